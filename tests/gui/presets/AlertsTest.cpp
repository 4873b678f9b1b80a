/*
 * Shows the preset alerts in a real message loop, answers them and checks both what the callbacks
 * receive and what the windows say. The answer tests pass a lambda that shows an alert to
 * answerOf, which finds the modal window, has give act on it and pumps messages until the callback
 * has run and the window is gone. The callback gets 0 for yes or OK and 1 for no. The texts are
 * tested apart from the answers, by reading each window and then ending its modal state.
 */
#include "gui/presets/Alerts.h"
#include "resources/BuildSettings.h"
#include "tests/gui/PresetTestTools.h"

namespace
{
using klavortest::findModalAlert;
using klavortest::GuiTest;
using klavortest::pumpUntil;

// Every way an alert can go away, as the user or the editor causes it.
enum class Answer
{
    yesButton,
    noButton,
    okButton,
    yKey,
    nKey,
    returnKey,
    escapeKey,
    closeWindow,
    ownerLeavesModalState
};

// Only starts the answer: a button click is posted as a message, so the callback may not have run
// when this returns. The caller has to pump messages afterwards, as answerOf does.
void give (juce::AlertWindow& alert, Answer answer)
{
    // Keys and the window's close request come in as a Component's.
    auto& window = static_cast<juce::Component&> (alert);

    switch (answer)
    {
        case Answer::yesButton:
            // Buttons are looked up by their exact text, so these strings have to match the ones
            // the alert was built with.
            alert.triggerButtonClick ("YES");
            break;
        case Answer::noButton:
            alert.triggerButtonClick ("NO");
            break;
        case Answer::okButton:
            alert.triggerButtonClick ("OK");
            break;
        case Answer::yKey:
            window.keyPressed (juce::KeyPress ('y'));
            break;
        case Answer::nKey:
            window.keyPressed (juce::KeyPress ('n'));
            break;
        case Answer::returnKey:
            window.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
            break;
        case Answer::escapeKey:
            window.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
            break;
        case Answer::closeWindow:
            window.userTriedToCloseWindow();
            break;
        case Answer::ownerLeavesModalState:
            // Ends the modal state with no button involved. The 0 is also the number a yes is
            // reported as, so the yes/no test can tell whether a bare modal result is taken for a
            // yes.
            alert.exitModalState (0);
            break;
    }
}

struct AnswerCase
{
    // Names the row in a failure message, through SCOPED_TRACE.
    const char* name;
    Answer answer;
    // What the callback has to receive, not the window's own modal result: exitModalState (0) on a
    // yes/no alert is expected to give 1.
    int expected;
};

// Shows an alert through `show`, answers it and gives what the callback
// received (-1 when it was never called); fails when it was called twice.
int answerOf (const std::function<void (AlertCallback)>& show, Answer answer)
{
    // Neither 0 nor 1, so a callback that never ran can't match an expected answer.
    int received = -1;
    int calls = 0;
    // The callback writes to the two locals by reference, so it has to run before this function
    // returns.
    show (
        [&] (int result)
        {
            received = result;
            ++calls;
        });

    auto* alert = findModalAlert();

    if (alert == nullptr)
    {
        // ADD_FAILURE and a return, as the ASSERT macros only work in functions that return void.
        ADD_FAILURE() << "no alert is showing";
        return -1;
    }

    give (*alert, answer);
    // Waits for both, as neither the callback nor the window's going alone shows that the alert is
    // finished. An alert left modal could be found in place of the next case's.
    EXPECT_TRUE (pumpUntil ([&] { return calls > 0 && findModalAlert() == nullptr; }));
    EXPECT_EQ (calls, 1);
    return received;
}

// Anything but a clear yes counts as a no, so that closing the question can't overwrite a preset.
// Return stands with YES, Escape with NO.
TEST_F (GuiTest, YesNoAlertCallsBackYesOnlyForYes)
{
    const AnswerCase cases[] = {
        { "YES button", Answer::yesButton, 0 },
        { "Y key", Answer::yKey, 0 },
        { "Return", Answer::returnKey, 0 },
        { "NO button", Answer::noButton, 1 },
        { "N key", Answer::nKey, 1 },
        { "Escape", Answer::escapeKey, 1 },
        { "window closed", Answer::closeWindow, 1 },
        { "exitModalState (0)", Answer::ownerLeavesModalState, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (
            answerOf ([] (AlertCallback callback)
                      { showYesNoAlert ("Lead is already exist.", "Overwrite?", nullptr, std::move (callback)); },
                      c.answer),
            c.expected);
    }
}

// With one button there is nothing to decide, so even Escape and a closed window report the same 0
// as OK.
TEST_F (GuiTest, OkAlertCallsBackZeroHoweverItGoesAway)
{
    const AnswerCase cases[] = {
        { "OK button", Answer::okButton, 0 },
        { "Return", Answer::returnKey, 0 },
        { "Escape", Answer::escapeKey, 0 },
        { "window closed", Answer::closeWindow, 0 },
        { "exitModalState (0)", Answer::ownerLeavesModalState, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (answerOf (
                       [] (AlertCallback callback) {
                           showOkAlert ("Title", "Message", nullptr, std::move (callback),
                                        juce::MessageBoxIconType::InfoIcon);
                       },
                       c.answer),
                   c.expected);
    }
}

// An alert over a component, and one without a callback, still show and go away.
TEST_F (GuiTest, AlertsWithOwnerOrWithoutCallbackShowAndClose)
{
    // Declared before the alerts are shown, as both get its address and it has to outlive them.
    juce::Component owner;
    owner.setSize (650, 530);
    owner.addToDesktop (0);
    owner.setVisible (true);

    EXPECT_EQ (answerOf ([&] (AlertCallback callback)
                         { confirmOverwritePreset ("Lead", &owner, std::move (callback)); },
                         Answer::yesButton),
               0);

    // Takes no callback, so answerOf, which counts calls, can't be used here; the alert is looked
    // up and answered directly.
    showUserManualNotFound (&owner);
    ASSERT_NE (findModalAlert(), nullptr);
    EXPECT_TRUE (klavortest::answerAlert ("OK"));
}

// Compares whole strings, so a changed space or line break in a notice fails here. The callbacks
// passed are empty, which also shows that an alert can do without one.
TEST_F (GuiTest, NoticesShowTheirTextsExactly)
{
    struct Case
    {
        const char* name;
        std::function<void()> show;
        juce::String title;
        juce::String message;
        juce::MessageBoxIconType icon;
        juce::StringArray buttons;
    };

    // Compared as whole arrays: the order of the buttons and their capitals count too.
    const juce::StringArray yesNo{ "YES", "NO" };
    const juce::StringArray ok{ "OK" };

    const Case cases[] = {
        { "overwrite question", [] { confirmOverwritePreset ("Lead", nullptr, {}); }, "Lead is already exist.",
          "Are you sure you want to overwrite this preset?", juce::MessageBoxIconType::QuestionIcon, yesNo },
        { "newer version", [] { showNewerVersionNotice ("Lead 2.vdrnp", nullptr, {}); }, "Lead 2.vdrnp",
          "was made using a newer version of Klavor Drovia\nTo use this preset correctly, please install the newest "
          "version from: \n"
              + juce::String (downloadPageAddress),
          juce::MessageBoxIconType::WarningIcon, ok },
        { "manual missing", [] { showUserManualNotFound (nullptr); }, "Klavor Drovia", "User Manual not found",
          juce::MessageBoxIconType::WarningIcon, ok },
        { "impulse response path", [] { showIrPathTooLong (nullptr); },
          "Impulse Response file name or location is too long",
          "Please choose another location with shorter name or location.", juce::MessageBoxIconType::WarningIcon, ok },
        { "impulse response format", [] { showIrFormatNotRecognised (nullptr); },
          "Impulse Response file format not recognised", "Please choose another file.",
          juce::MessageBoxIconType::WarningIcon, ok },
        { "preset not saved", [] { showPresetNotSaved ("/presets/Lead.vdrnp", nullptr); }, "Klavor Drovia",
          "The preset could not be saved to:\n/presets/Lead.vdrnp", juce::MessageBoxIconType::WarningIcon, ok },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.show();

        auto* alert = findModalAlert();
        // Stops the test, as the lines below dereference the pointer.
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (alert->getName(), c.title);
        // The window describes itself as its title and message.
        EXPECT_EQ (alert->getDescription(), c.title + ". " + c.message);
        EXPECT_EQ (alert->getAlertType(), c.icon);
        EXPECT_EQ (klavortest::buttonTextsOf (*alert), c.buttons);

        // No callback is listening, so the result is of no matter; this only clears the window
        // away before the next case looks for its own.
        alert->exitModalState (0);
        EXPECT_TRUE (pumpUntil ([] { return findModalAlert() == nullptr; }));
    }
}
} // namespace
