/*
 * Tests the standalone app's audio settings against a real JUCE device manager that knows only
 * fake devices. Tests usually build a FakeAudioSystem, open it and put a selector on its manager;
 * they then find controls by caption or button text, operate them and read the result from the
 * manager, the device or the controls. Changes are delivered synchronously through choose, or by
 * dispatching the manager's pending messages, so no message loop has to run for them. As a change
 * of device can rebuild the panel, controls are looked up again after it. Some tests check layout
 * in pixels or the pixels of a snapshot.
 */
#include "gui/standalone/DeviceSettings.h"
#include "gui/standalone/DeviceControls.h"
#include "gui/standalone/DeviceSelector.h"
#include "gui/standalone/StandaloneAudioSettings.h"
#include "resources/SharedResources.h"
#include "tests/gui/PanelTestHelpers.h"
#include "tests/gui/PresetTestTools.h"
#include "tests/gui/standalone/FakeAudioDevice.h"
#include "tests/support/GuiTestEnvironment.h"

namespace
{
using klavortest::FakeDevice;
using klavortest::FakeDeviceSpec;
using klavortest::FakeDeviceType;
using klavortest::GuiTest;
using Varnek::AudioDeviceSelectorComponent;
using Channels = Varnek::AudioDeviceSettingsPanel::ChannelSelectorListBox;

// Four inputs and six outputs, hence two and three rows when shown as stereo pairs. It is returned
// by value, so a test can change its copy without affecting others.
FakeDeviceSpec studioInterface()
{
    FakeDeviceSpec spec;
    spec.name = "Studio Interface";
    spec.inputs = { "In 1", "In 2", "In 3", "In 4" };
    spec.outputs = { "Out 1", "Out 2", "Out 3", "Out 4", "Out 5", "Out 6" };
    return spec;
}

// A real device manager whose only device types are fakes; it opens the
// first device of the first type with the given numbers of channels.
struct FakeAudioSystem
{
    // With separateInputsAndOutputs the panel has an "Output" and an "Input" combo; without it, a
    // single "Device" combo sets both.
    explicit FakeAudioSystem (std::vector<FakeDeviceSpec> devices, bool separateInputsAndOutputs = true)
    {
        auto fake = std::make_unique<FakeDeviceType> ("Fake Audio", std::move (devices), separateInputsAndOutputs);
        // The pointer is taken before the type is moved into the manager. From then on the manager
        // owns it, so type is valid just as long as manager.
        type = fake.get();
        manager.addAudioDeviceType (std::move (fake));
    }

    void open (int inputsNeeded = 2, int outputsNeeded = 2)
    {
        // There are no saved settings, and the last argument lets the manager pick a default
        // device. The returned text is the error; empty means that the device opened.
        const auto error = manager.initialise (inputsNeeded, outputsNeeded, nullptr, true);
        ASSERT_TRUE (error.isEmpty()) << error;
    }

    // Null while no device is open, so callers use it only after a successful open.
    FakeDevice* device() { return dynamic_cast<FakeDevice*> (manager.getCurrentAudioDevice()); }

    juce::AudioDeviceManager manager;
    FakeDeviceType* type = nullptr;
};

// Limits and switches handed to the selector, named so that a test states just what differs from a
// common stereo setup.
struct SelectorOptions
{
    int minInputs = 0;
    int maxInputs = 2;
    int minOutputs = 0;
    int maxOutputs = 2;
    bool midiInputs = true;
    bool midiOutput = true;
    bool stereoPairs = true;
    bool hideAdvanced = false;
};

// The selector works on the manager it is given, which must outlive it. Tests therefore declare
// the audio system before the selector, so that it is destroyed later.
std::unique_ptr<AudioDeviceSelectorComponent> makeSelector (juce::AudioDeviceManager& manager,
                                                            const SelectorOptions& o = {}, int width = 500)
{
    auto selector =
        std::make_unique<AudioDeviceSelectorComponent> (manager, o.minInputs, o.maxInputs, o.minOutputs, o.maxOutputs,
                                                        o.midiInputs, o.midiOutput, o.stereoPairs, o.hideAdvanced);
    // Without a size there would be no layout to test. The width matters most, as the controls'
    // places are fractions of it.
    selector->setSize (width, 600);
    return selector;
}

// Searches depth first and returns the first match, or null. The root itself is not tested, and
// hidden components are found like visible ones, which AdvancedSettingsBehindAButton relies on.
template <typename T>
T* findChild (juce::Component& root, const std::function<bool (T&)>& wanted)
{
    for (auto* child : root.getChildren())
    {
        if (auto* typed = dynamic_cast<T*> (child); typed != nullptr && wanted (*typed))
            return typed;

        if (auto* found = findChild<T> (*child, wanted))
            return found;
    }

    return nullptr;
}

// The text must match completely, so looking for "Output" does not stop at "Output Channels".
juce::Label* findLabel (juce::Component& root, const juce::String& text)
{
    return findChild<juce::Label> (root, [&] (juce::Label& l) { return l.getText() == text; });
}

// The control a caption is attached to.
template <typename T>
T* controlOf (juce::Component& root, const juce::String& caption)
{
    // Null in three cases: no such caption, a caption attached to nothing, or one attached to a
    // control of another type. Passing juce::Component as T accepts any control.
    if (auto* label = findLabel (root, caption))
        return dynamic_cast<T*> (label->getAttachedComponent());

    return nullptr;
}

juce::TextButton* findButton (juce::Component& root, const juce::String& text)
{
    return findChild<juce::TextButton> (root, [&] (juce::TextButton& b) { return b.getButtonText() == text; });
}

// Texts in the order shown, so that a comparison covers the order as well as the contents.
juce::StringArray itemTexts (const juce::ComboBox& combo)
{
    juce::StringArray texts;

    for (int i = 0; i < combo.getNumItems(); ++i)
        texts.add (combo.getItemText (i));

    return texts;
}

// The sample rate and buffer size combos use the value itself as the id, which this makes visible.
juce::Array<int> itemIds (const juce::ComboBox& combo)
{
    juce::Array<int> ids;

    for (int i = 0; i < combo.getNumItems(); ++i)
        ids.add (combo.getItemId (i));

    return ids;
}

// Chooses an item as a user does; the change handler runs at once, and so
// does the manager's change message that the message loop would deliver.
void choose (juce::ComboBox& combo, const juce::String& text, juce::AudioDeviceManager& manager)
{
    for (int i = 0; i < combo.getNumItems(); ++i)
        if (combo.getItemText (i) == text)
        {
            // A synchronous notification runs the combo's handler inside this call, and the next
            // line lets the panel react to the manager. By then the panel may have been rebuilt,
            // so the function returns without touching the combo again.
            combo.setSelectedId (combo.getItemId (i), juce::sendNotificationSync);
            manager.dispatchPendingMessages();
            return;
        }

    // Not fatal: the test records the missing item and goes on to its next checks.
    ADD_FAILURE() << "no item " << text;
}

// Presses a button as a click does.
void press (juce::Button& button)
{
    // A toggling button takes the first way, where the new state itself triggers the handlers; a
    // plain button has its onClick called, if there is one.
    if (button.getClickingTogglesState())
        button.setToggleState (!button.getToggleState(), juce::sendNotificationSync);
    else if (button.onClick != nullptr)
        button.onClick();
}

// Base 2 with the highest channel on the left and no leading zeros: channels 2 and 3 alone (bits 1
// and 2) give "110".
juce::String activeBits (const juce::BigInteger& bits) { return bits.toString (2); }

//==============================================================================
TEST_F (GuiTest, DevicePanelCaptionsAndButtons)
{
    auto spec = studioInterface();
    // Brings in the "CONTROL PANEL" and "RESET DEVICE" buttons, so that all three device buttons
    // can be checked at once.
    spec.hasControlPanel = true;
    FakeAudioSystem audio ({ spec });
    audio.open();
    const auto selector = makeSelector (audio.manager);

    // Captions are short and carry no colon; each labels its own control.
    for (const auto* caption : { "Output", "Input", "Output Channels", "Input Channels", "Sample rate",
                                 "Audio buffer size", "MIDI inputs", "MIDI Output" })
    {
        const auto* label = findLabel (*selector, caption);
        ASSERT_NE (label, nullptr) << caption;
        EXPECT_NE (label->getAttachedComponent(), nullptr) << caption;
        EXPECT_TRUE (label->isAttachedOnLeft()) << caption;
    }

    EXPECT_EQ (findLabel (*selector, "MIDI Output")->getName(), "lm");
    // A caption beside a channel list is centred on the list, while the one for the MIDI inputs
    // starts level with the top of its list.
    EXPECT_EQ (findLabel (*selector, "Output Channels")->getJustificationType(), juce::Justification::centredRight);
    EXPECT_EQ (findLabel (*selector, "MIDI inputs")->getJustificationType(), juce::Justification::topRight);

    struct ButtonCase
    {
        const char* text;
        const char* tooltip;
    };

    const ButtonCase buttons[] = {
        { "TEST", "Plays a test tone" },
        { "CONTROL PANEL", "Opens the device's own control panel" },
        { "RESET DEVICE",
          "Resets the audio interface - sometimes needed after changing a device's properties in its custom "
          "control panel" },
    };

    for (const auto& b : buttons)
    {
        auto* button = findButton (*selector, b.text);
        ASSERT_NE (button, nullptr) << b.text;
        EXPECT_EQ (button->getTooltip(), juce::String (b.tooltip));
        // The cast tests the type of the look and feel in use, so it fails if a button falls back
        // to the one it would inherit.
        EXPECT_TRUE (dynamic_cast<Varnek::AudioDeviceSettingsPanel::TextButtonLookAndFeel*> (&button->getLookAndFeel())
                     != nullptr)
            << b.text;
    }

    auto* output = controlOf<juce::ComboBox> (*selector, "Output");
    ASSERT_NE (output, nullptr);
    // For the audio devices "<< none >>" comes last; in the MIDI output combo below it comes
    // first.
    EXPECT_EQ (itemTexts (*output), juce::StringArray ({ "Studio Interface", "<< none >>" }));
    EXPECT_EQ (output->getText(), "Studio Interface");

    auto* midiOutput = controlOf<juce::ComboBox> (*selector, "MIDI Output");
    ASSERT_NE (midiOutput, nullptr);
    EXPECT_EQ (midiOutput->getItemText (0), "<< none >>");
    // A combo box reserves id 0 for "nothing selected", so "<< none >>" needs some other id to be
    // selectable.
    EXPECT_EQ (midiOutput->getItemId (0), -1);
}

TEST_F (GuiTest, DevicePanelWithoutControlPanelHasNoDeviceButtons)
{
    FakeAudioSystem audio ({ studioInterface() });
    audio.open();
    const auto selector = makeSelector (audio.manager);

    // The test tone needs just an output, so "TEST" stays; the other two buttons depend on the
    // device having a control panel.
    EXPECT_NE (findButton (*selector, "TEST"), nullptr);
    EXPECT_EQ (findButton (*selector, "CONTROL PANEL"), nullptr);
    EXPECT_EQ (findButton (*selector, "RESET DEVICE"), nullptr);
}

TEST_F (GuiTest, DeviceTypeComboOnlyWithSeveralTypes)
{
    FakeDeviceSpec second;
    second.name = "Other Card";
    second.outputs = { "Left", "Right" };

    // Built by hand because FakeAudioSystem registers a single type, and the combo appears only
    // from two types on.
    juce::AudioDeviceManager manager;
    manager.addAudioDeviceType (
        std::make_unique<FakeDeviceType> ("Fake Audio", std::vector<FakeDeviceSpec>{ studioInterface() }));
    manager.addAudioDeviceType (
        std::make_unique<FakeDeviceType> ("Other Audio", std::vector<FakeDeviceSpec>{ second }));
    // Opens a device of the first type added, which is why "Fake Audio" is selected below.
    ASSERT_TRUE (manager.initialise (2, 2, nullptr, true).isEmpty());

    const auto selector = makeSelector (manager);
    auto* typeCombo = controlOf<juce::ComboBox> (*selector, "Audio device type");
    ASSERT_NE (typeCombo, nullptr);
    EXPECT_EQ (itemTexts (*typeCombo), juce::StringArray ({ "Fake Audio", "Other Audio" }));
    EXPECT_EQ (typeCombo->getText(), "Fake Audio");

    // Choosing the other type rebuilds the panel for it. (With a device open,
    // JUCE's manager would wait 1.5 s for the system after closing it.)
    manager.closeAudioDevice();
    choose (*typeCombo, "Other Audio", manager);
    EXPECT_EQ (manager.getCurrentAudioDeviceType(), "Other Audio");
    // Looked up after the change, as the output combo now belongs to the panel built for the
    // second type.
    auto* output = controlOf<juce::ComboBox> (*selector, "Output");
    ASSERT_NE (output, nullptr);
    EXPECT_EQ (itemTexts (*output), juce::StringArray ({ "Other Card", "<< none >>" }));

    // A single type gets no combo, and the panel is built for it.
    FakeAudioSystem single ({ studioInterface() });
    single.open();
    const auto plain = makeSelector (single.manager);
    EXPECT_EQ (findLabel (*plain, "Audio device type"), nullptr);
    EXPECT_NE (controlOf<juce::ComboBox> (*plain, "Output"), nullptr);
}

// Checks how two neighbouring channels are joined into one row and when they are not.
TEST_F (GuiTest, ChannelListNames)
{
    struct Case
    {
        juce::StringArray outputs;
        bool stereoPairs;
        juce::StringArray rows;
    };

    // What both names begin with is written once, so "Out 1" and "Out 2" give "Out 1 + 2". The
    // shared part ends at a whole word: "input 11" and "input 12" give "11 + 12", not "11 + 2".
    // Case is ignored, as in "Main L + R". The leading space of " Spaced 1 " leaves nothing in
    // common, though it is trimmed from the row. An odd last channel stands alone.
    const Case cases[] = {
        { { "Out 1", "Out 2", "Out 3", "Out 4", "Out 5" }, true, { "Out 1 + 2", "Out 3 + 4", "Out 5" } },
        { { "input 11", "input 12" }, true, { "input 11 + 12" } },
        { { "Left", "Right" }, true, { "Left + Right" } },
        { { "Main L", "main R" }, true, { "Main L + R" } },
        { { " Spaced 1 ", "Spaced 2" }, true, { "Spaced 1 + Spaced 2" } },
        { { "Out 1", "Out 2", "Out 3" }, false, { "Out 1", "Out 2", "Out 3" } },
    };

    for (const auto& c : cases)
    {
        FakeDeviceSpec spec;
        spec.name = "Card";
        spec.outputs = c.outputs;
        FakeAudioSystem audio ({ spec });
        // Opened without inputs, since these cards have outputs only.
        audio.open (0, 2);

        SelectorOptions options;
        options.maxOutputs = 8;
        options.stereoPairs = c.stereoPairs;
        const auto selector = makeSelector (audio.manager, options);

        auto* list = controlOf<Channels> (*selector, "Output Channels");
        ASSERT_NE (list, nullptr) << c.outputs.joinIntoString (",");
        EXPECT_EQ (list->getItems(), c.rows) << list->getItems().joinIntoString ("|");
    }
}

TEST_F (GuiTest, ChannelListsEnableAndDisableChannels)
{
    // The ways to act on a row. Three of them toggle it; a click on the text beside the tick
    // changes nothing.
    enum Gesture
    {
        tickClick,
        textClick,
        doubleClick,
        returnKey
    };

    // Steps build on one another: each starts from the channels that the step before it left
    // active.
    struct Step
    {
        Gesture gesture;
        int row;
        const char* activeAfter; // output channel bits, highest first
    };

    struct Case
    {
        const char* what;
        int minOutputs;
        int maxOutputs;
        bool stereoPairs;
        // How many outputs are on when the device opens, and so the state before the first step.
        int outputsNeeded;
        std::vector<Step> steps;
    };

    // Traced for pairs: eight channels start as "11111111". Row 4 is channels 9 and 10; with the
    // limit of eight reached, they come on and channels 1 and 2 go off, giving "1111111100". Row 0
    // then brings those two back and drops 9 and 10. Row 2, channels 5 and 6, is simply switched
    // off: "11001111".
    const Case cases[] = {
        { "pairs, at most four",
          0,
          8,
          true,
          8,
          {
              // A fifth pair above the lowest active one pushes that one out...
              { tickClick, 4, "1111111100" },
              // ...one below it pushes out the highest.
              { tickClick, 0, "11111111" },
              { tickClick, 2, "11001111" },
              { doubleClick, 2, "11111111" },
              { returnKey, 1, "11110011" },
              { textClick, 1, "11110011" },
          } },
        { "single channels, at least one",
          1,
          2,
          false,
          2,
          {
              { tickClick, 0, "10" },
              // The last active channel stays on.
              { tickClick, 1, "10" },
              { tickClick, 0, "11" },
              // At the maximum, a new channel pushes out the lowest one below it.
              { tickClick, 2, "110" },
          } },
    };

    for (const auto& c : cases)
    {
        auto spec = studioInterface();
        // Ten outputs are more than either limit allows, so there are always channels left to push
        // others out with.
        spec.outputs = { "Out 1", "Out 2", "Out 3", "Out 4", "Out 5", "Out 6", "Out 7", "Out 8", "Out 9", "Out 10" };
        FakeAudioSystem audio ({ spec });
        audio.open (0, c.outputsNeeded);

        SelectorOptions options;
        options.minOutputs = c.minOutputs;
        options.maxOutputs = c.maxOutputs;
        options.stereoPairs = c.stereoPairs;
        const auto selector = makeSelector (audio.manager, options);

        auto* list = controlOf<Channels> (*selector, "Output Channels");
        ASSERT_NE (list, nullptr) << c.what;
        // Gestures go straight to the list's model with the row number, so no row needs to be
        // scrolled into view.
        auto* model = list->getModel();

        for (const auto& step : c.steps)
        {
            // The tick takes up a square at the left of the row, as wide as the row is high. Half
            // the height lies inside it, the height plus 10 lies on the text: 11 and 32 for a row
            // of 22.
            const auto tickX = static_cast<float> (list->getRowHeight()) * 0.5f;
            const auto textX = static_cast<float> (list->getRowHeight()) + 10.0f;

            switch (step.gesture)
            {
                case tickClick:
                    model->listBoxItemClicked (step.row,
                                               klavortest::mouseEvent (*list, { tickX, 5.0f }, { tickX, 5.0f }));
                    break;
                case textClick:
                    model->listBoxItemClicked (step.row,
                                               klavortest::mouseEvent (*list, { textX, 5.0f }, { textX, 5.0f }));
                    break;
                case doubleClick:
                    model->listBoxItemDoubleClicked (step.row,
                                                     klavortest::mouseEvent (*list, { textX, 5.0f }, { textX, 5.0f }));
                    break;
                case returnKey:
                    model->returnKeyPressed (step.row);
                    break;
            }

            // Fetched anew after every step, as it is a copy of the manager's setup.
            const auto setup = audio.manager.getAudioDeviceSetup();
            EXPECT_EQ (activeBits (setup.outputChannels), juce::String (step.activeAfter))
                << c.what << ", row " << step.row;
            // A choice made by hand must not be marked as the default, or the manager could put
            // its own channels in place of it.
            EXPECT_FALSE (setup.useDefaultOutputChannels) << c.what;
        }
    }
}

TEST_F (GuiTest, SampleRateAndBufferSizeLists)
{
    FakeAudioSystem audio ({ studioInterface() });
    audio.open();
    const auto selector = makeSelector (audio.manager);

    auto* rates = controlOf<juce::ComboBox> (*selector, "Sample rate");
    auto* sizes = controlOf<juce::ComboBox> (*selector, "Audio buffer size");
    ASSERT_NE (rates, nullptr);
    ASSERT_NE (sizes, nullptr);

    EXPECT_EQ (itemTexts (*rates), juce::StringArray ({ "44100 Hz", "48000 Hz", "96000 Hz" }));
    EXPECT_EQ (itemIds (*rates), juce::Array<int> ({ 44100, 48000, 96000 }));
    // The combo must show the rate the device really runs at, whichever one the manager picked on
    // opening.
    EXPECT_EQ (rates->getText(), juce::String (juce::roundToInt (audio.device()->getCurrentSampleRate())) + " Hz");

    struct Case
    {
        const char* rate;
        const char* size;
        juce::StringArray sizeTexts;
    };

    // The times are samples divided by rate: 480 / 48000 is 10.0 ms, and 512 / 44100 is 11.6 ms.
    // The sizes stay the same in all three cases while their texts change with the rate.
    const Case cases[] = {
        { "48000 Hz",
          "480 samples (10.0 ms)",
          { "64 samples (1.3 ms)", "128 samples (2.7 ms)", "480 samples (10.0 ms)", "512 samples (10.7 ms)" } },
        { "96000 Hz",
          "128 samples (1.3 ms)",
          { "64 samples (0.7 ms)", "128 samples (1.3 ms)", "480 samples (5.0 ms)", "512 samples (5.3 ms)" } },
        { "44100 Hz",
          "512 samples (11.6 ms)",
          { "64 samples (1.5 ms)", "128 samples (2.9 ms)", "480 samples (10.9 ms)", "512 samples (11.6 ms)" } },
    };

    for (const auto& c : cases)
    {
        // Both combos are fetched afresh for every use in this loop, because the preceding choice
        // may have replaced them.
        choose (*controlOf<juce::ComboBox> (*selector, "Sample rate"), c.rate, audio.manager);
        // getDoubleValue reads the leading number and stops at " Hz"; getIntValue does the same
        // below, taking 480 from "480 samples (10.0 ms)".
        EXPECT_EQ (audio.device()->getCurrentSampleRate(), juce::String (c.rate).getDoubleValue());

        choose (*controlOf<juce::ComboBox> (*selector, "Audio buffer size"), c.size, audio.manager);
        EXPECT_EQ (audio.device()->getCurrentBufferSizeSamples(), juce::String (c.size).getIntValue());

        auto* sizeCombo = controlOf<juce::ComboBox> (*selector, "Audio buffer size");
        EXPECT_EQ (itemTexts (*sizeCombo), c.sizeTexts) << c.rate;
        EXPECT_EQ (itemIds (*sizeCombo), juce::Array<int> ({ 64, 128, 480, 512 }));
        EXPECT_EQ (sizeCombo->getText(), juce::String (c.size));
        EXPECT_EQ (controlOf<juce::ComboBox> (*selector, "Sample rate")->getText(), juce::String (c.rate));
    }
}

TEST_F (GuiTest, BufferSizesOfADeviceWithoutARateAreTimedAt48k)
{
    auto spec = studioInterface();
    // Dividing by a rate of zero gives no usable time, so the list falls back to 48000: 480
    // samples show as 10.0 ms. The rate combo still shows what the device reports, 0 Hz.
    spec.reportsZeroRate = true;
    FakeAudioSystem audio ({ spec });
    audio.open();
    const auto selector = makeSelector (audio.manager);

    auto* sizes = controlOf<juce::ComboBox> (*selector, "Audio buffer size");
    ASSERT_NE (sizes, nullptr);
    EXPECT_EQ (sizes->getItemText (2), "480 samples (10.0 ms)");
    EXPECT_EQ (controlOf<juce::ComboBox> (*selector, "Sample rate")->getText(), "0 Hz");
}

// The input section stands above the output section, with a gap of its own.
TEST_F (GuiTest, DevicePanelLayout)
{
    using R = juce::Rectangle<int>;

    FakeAudioSystem audio ({ studioInterface() });
    // All channels are wanted and the limits below allow them, so both channel lists have their
    // full number of rows.
    audio.open (4, 6);

    SelectorOptions options;
    options.maxInputs = 4;
    options.maxOutputs = 6;
    options.midiOutput = false;
    const auto selector = makeSelector (audio.manager, options, 500);

    auto* panel = findChild<Varnek::AudioDeviceSettingsPanel> (*selector, [] (auto&) { return true; });
    ASSERT_NE (panel, nullptr);

    auto* test = findButton (*selector, "TEST");
    ASSERT_NE (test, nullptr);
    // Read from the button and not written as a number, since it depends on the text and the font.
    // The widths of the combos and the meter follow from it.
    const auto testWidth = test->getWidth();
    ASSERT_GT (testWidth, 0);

    // x = 0.35 x 500, width 0.6 x 500; rows of 24, gaps of 6.
    struct Case
    {
        const char* what;
        juce::Component* component;
        R bounds;
    };

    // Has no caption to find it by, so it is looked up by type.
    auto* meter = findChild<Varnek::SimpleDeviceManagerInputLevelMeter> (*panel, [] (auto&) { return true; });

    // From top to bottom: the input list ends at 30 + 46 = 76, and the output row starts 18 lower,
    // at 94. Its list ends at 124 + 68 = 192, and again 18 lower the sample rate starts at 210. A
    // list's label is centred on it: 30 + 23 and 41 + 12 are both 53.
    const Case cases[] = {
        { "input combo", controlOf<juce::Component> (*panel, "Input"), R (175, 0, 300 - testWidth - 6, 24) },
        { "input meter", meter, R (475 - testWidth, 0, testWidth, 24) },
        // Two pairs of inputs: two rows of 22 and the outline.
        { "input channels", controlOf<juce::Component> (*panel, "Input Channels"), R (175, 30, 300, 46) },
        { "input channels label", findLabel (*panel, "Input Channels"), R (0, 41, 175, 24) },
        { "output combo", controlOf<juce::Component> (*panel, "Output"), R (175, 94, 300 - testWidth - 6, 24) },
        { "test button", test, R (475 - testWidth, 94, testWidth, 24) },
        // Three pairs of outputs.
        { "output channels", controlOf<juce::Component> (*panel, "Output Channels"), R (175, 124, 300, 68) },
        { "output channels label", findLabel (*panel, "Output Channels"), R (0, 146, 175, 24) },
        { "sample rate", controlOf<juce::Component> (*panel, "Sample rate"), R (175, 210, 300, 24) },
        { "buffer size", controlOf<juce::Component> (*panel, "Audio buffer size"), R (175, 240, 300, 24) },
    };

    for (const auto& c : cases)
    {
        ASSERT_NE (c.component, nullptr) << c.what;
        EXPECT_EQ (c.component->getBounds(), c.bounds) << c.what;
    }

    // The panel ends below its last control, and the MIDI inputs follow it.
    EXPECT_EQ (panel->getBounds(), R (0, 15, 500, 276));
    // The buffer size combo ends at 264, and 12 more make the panel's height of 276. It starts at
    // 15, so the list of MIDI inputs begins at 297.
    EXPECT_EQ (selector->getMidiInputSelectorListBox()->getY(), 15 + 276 + 6);
}

TEST_F (GuiTest, AdvancedSettingsBehindAButton)
{
    struct Case
    {
        bool hasControlPanel;
        int belowToggle; // what the hidden panel holds below the toggle
    };

    // The row of device buttons keeps its place while the buttons are hidden.
    const Case cases[] = { { false, 6 + 6 }, { true, 6 + 6 + 24 + 6 } };

    for (const auto& c : cases)
    {
        auto spec = studioInterface();
        spec.hasControlPanel = c.hasControlPanel;
        FakeAudioSystem audio ({ spec });
        audio.open();

        SelectorOptions options;
        options.hideAdvanced = true;
        const auto selector = makeSelector (audio.manager, options);
        auto* panel = findChild<Varnek::AudioDeviceSettingsPanel> (*selector, [] (auto&) { return true; });

        auto* toggle = findButton (*selector, "Show advanced settings...");
        ASSERT_NE (toggle, nullptr);
        auto* rates = controlOf<juce::ComboBox> (*selector, "Sample rate");
        auto* sizes = controlOf<juce::ComboBox> (*selector, "Audio buffer size");
        // Found whether visible or not: the advanced controls exist from the start and are merely
        // hidden.
        auto* controlPanel = findButton (*selector, "CONTROL PANEL");
        EXPECT_EQ (controlPanel != nullptr, c.hasControlPanel);

        // The reference for the height after the press, which must grow by 2 x 30 = 60 in both
        // cases, because the space for the device buttons is already counted here.
        const auto hiddenHeight = panel->getHeight();
        EXPECT_FALSE (rates->isVisible());
        EXPECT_FALSE (sizes->isVisible());
        EXPECT_EQ (hiddenHeight, toggle->getBottom() + c.belowToggle) << "control panel " << c.hasControlPanel;

        if (controlPanel != nullptr)
        {
            EXPECT_FALSE (controlPanel->isVisible());
        }

        // The pointers fetched above stay in use after this press: the toggle shows and hides the
        // controls and does not rebuild them.
        press (*toggle);
        EXPECT_EQ (toggle->getButtonText(), "Hide advanced settings...");
        EXPECT_TRUE (rates->isVisible());
        EXPECT_TRUE (sizes->isVisible());
        EXPECT_EQ (sizes->getY(), rates->getBottom() + 6);
        // The two combos with their gaps, at once.
        EXPECT_EQ (panel->getHeight(), hiddenHeight + 2 * (24 + 6)) << "control panel " << c.hasControlPanel;

        if (controlPanel != nullptr)
        {
            EXPECT_TRUE (controlPanel->isVisible());
        }

        // A second press has to lead back to the starting text and hide the controls again.
        press (*toggle);
        EXPECT_EQ (toggle->getButtonText(), "Show advanced settings...");
        EXPECT_FALSE (rates->isVisible());
    }
}

TEST_F (GuiTest, DeviceTypeWithoutSeparateInputsHasOneDeviceCombo)
{
    FakeDeviceSpec second = studioInterface();
    second.name = "Second Card";
    // The false makes this a type whose devices serve as input and output together, so the panel
    // offers one combo and no input meter.
    FakeAudioSystem audio ({ studioInterface(), second }, false);
    audio.open();
    const auto selector = makeSelector (audio.manager);

    auto* device = controlOf<juce::ComboBox> (*selector, "Device");
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (findLabel (*selector, "Output"), nullptr);
    EXPECT_EQ (findLabel (*selector, "Input"), nullptr);
    EXPECT_EQ (findChild<Varnek::SimpleDeviceManagerInputLevelMeter> (*selector, [] (auto&) { return true; }), nullptr);

    choose (*device, "Second Card", audio.manager);
    // One choice has to set both names; changing just the output would leave the input on the
    // first card.
    const auto setup = audio.manager.getAudioDeviceSetup();
    EXPECT_EQ (setup.outputDeviceName, "Second Card");
    EXPECT_EQ (setup.inputDeviceName, "Second Card");
}

TEST_F (GuiTest, FailedOpenShowsAnErrorAlert)
{
    FakeDeviceSpec broken = studioInterface();
    broken.name = "Broken Card";
    // Makes this one card refuse to open with the given message, while the first still opens
    // normally.
    broken.openError = "The card is unplugged";
    FakeAudioSystem audio ({ studioInterface(), broken });
    audio.open();
    const auto selector = makeSelector (audio.manager);

    auto* output = controlOf<juce::ComboBox> (*selector, "Output");
    choose (*output, "Broken Card", audio.manager);

    // The open fails inside choose, so the alert is already showing here without any wait.
    auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Error when trying to open audio device!");
    EXPECT_EQ (alert->getAlertType(), juce::MessageBoxIconType::WarningIcon);

    // The combos show what is open: nothing.
    EXPECT_EQ (audio.manager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (controlOf<juce::ComboBox> (*selector, "Output")->getText(), "<< none >>");
    EXPECT_EQ (controlOf<juce::ComboBox> (*selector, "Input")->getText(), "<< none >>");
    // Without a device there are no rates to offer, so the combo is missing altogether, whereas
    // "TEST" stays in place and is disabled.
    EXPECT_EQ (controlOf<juce::ComboBox> (*selector, "Sample rate"), nullptr);
    EXPECT_FALSE (findButton (*selector, "TEST")->isEnabled());

    // Also closes the alert, so that no modal window is left behind for the next test.
    EXPECT_TRUE (klavortest::answerAlert ("OK"));
}

TEST_F (GuiTest, ResetDeviceReopensIt)
{
    auto spec = studioInterface();
    spec.hasControlPanel = true;
    FakeAudioSystem audio ({ spec });
    audio.open();
    const auto selector = makeSelector (audio.manager);

    // Taken after the first open, which is counted as well; the reset must add exactly one more.
    const auto opensBefore = audio.type->opens;
    press (*findButton (*selector, "RESET DEVICE"));
    audio.manager.dispatchPendingMessages();
    EXPECT_EQ (audio.type->opens, opensBefore + 1);
    EXPECT_NE (audio.manager.getCurrentAudioDevice(), nullptr);
}

TEST_F (GuiTest, DeviceButtonsAreFilledAndRounded)
{
    struct Case
    {
        bool deviceOpen;
        juce::Colour fill;
    };

    // With no device the button is disabled and its fill has half the alpha: 0.2 becomes 0.1, in
    // the same colour.
    const auto base = foregroundGrey.withAlpha (0.2f).withMultipliedSaturation (0.9f);
    const Case cases[] = { { true, base }, { false, base.withMultipliedAlpha (0.5f) } };

    for (const auto& c : cases)
    {
        FakeAudioSystem audio ({ studioInterface() });
        audio.open();

        // Closed before the selector is made, so that the button is built in the disabled state.
        if (!c.deviceOpen)
            audio.manager.closeAudioDevice();

        const auto selector = makeSelector (audio.manager);
        auto* test = findButton (*selector, "TEST");
        ASSERT_NE (test, nullptr);
        EXPECT_EQ (test->isEnabled(), c.deviceOpen);

        const auto image = test->createComponentSnapshot (test->getLocalBounds());
        // The pixel two from the left edge at half height lies inside the fill but clear of both
        // the rounded corners and the text.
        const auto midY = image.getHeight() / 2;
        EXPECT_TRUE (klavortest::samePixel (image.getPixelAt (2, midY), c.fill)) << "open " << c.deviceOpen;
        // Rounded: the very corner stays empty.
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    }
}

TEST_F (GuiTest, InputMeterFollowsTheInputWhileShowing)
{
    FakeAudioSystem audio ({ studioInterface() });
    audio.open();
    auto selector = makeSelector (audio.manager);

    auto* meter = findChild<Varnek::SimpleDeviceManagerInputLevelMeter> (*selector, [] (auto&) { return true; });
    ASSERT_NE (meter, nullptr);
    // In milliseconds, so the meter looks at the level 20 times a second. The test calls
    // timerCallback itself and doesn't wait for that.
    EXPECT_EQ (meter->getTimerInterval(), 50);

    // There is input, but the selector is not on the desktop yet, so the meter has to stay at
    // zero.
    audio.device()->feedInput (0.5f);
    meter->timerCallback();
    EXPECT_EQ (meter->getCurrentLevel(), 0.0f) << "not on screen";

    selector->addToDesktop (0);
    selector->setVisible (true);

    struct Step
    {
        float input;
        float shown;
    };

    // Changes of 0.005 or less are not worth a repaint.
    const Step steps[] = { { 0.5f, 0.5f }, { 0.504f, 0.5f }, { 0.25f, 0.25f }, { 0.0f, 0.0f } };

    // The level that the manager measures, which the meter reads. It outlives the loop, as the
    // manager holds on to it.
    auto& managerLevel = *audio.manager.getInputLevelGetter();

    for (const auto& step : steps)
    {
        // The manager's own meter falls slowly: let it fall below the next input first.
        while (managerLevel.getCurrentLevel() > step.input)
            audio.device()->feedInput (0.0f);

        audio.device()->feedInput (step.input);
        meter->timerCallback();
        // The tolerance of 0.002 is smaller than the step of 0.004, so a meter that had wrongly
        // moved to 0.504 would fail here.
        EXPECT_NEAR (meter->getCurrentLevel(), step.shown, 0.002f) << "input " << step.input;
    }

    // A hidden meter drops to zero at its next tick and does not keep its last value.
    selector->setVisible (false);
    meter->timerCallback();
    EXPECT_EQ (meter->getCurrentLevel(), 0.0f);
}

// The message shows over an opaque background as over the family's see-through one.
TEST_F (GuiTest, EmptyMidiInputListSaysSo)
{
    // The fakes cover audio only. The MIDI list comes from the machine itself, so the message for
    // an empty list can't be tested where there are inputs.
    if (!juce::MidiInput::getAvailableDevices().isEmpty())
        GTEST_SKIP() << "this machine has MIDI inputs";

    // Both are declared outside the loop, so they outlive the selectors that use them.
    Varnek::LookAndFeel family;
    juce::LookAndFeel_V4 opaque;

    for (auto* lookAndFeel : std::initializer_list<juce::LookAndFeel*>{ &opaque, &family })
    {
        FakeAudioSystem audio ({ studioInterface() });
        audio.open();
        const auto selector = makeSelector (audio.manager);
        selector->setLookAndFeel (lookAndFeel);

        {
            auto* list = selector->getMidiInputSelectorListBox();
            ASSERT_NE (list, nullptr);
            const auto image = list->createComponentSnapshot (list->getLocalBounds());

            // Rows holding a pixel of the grey text (nothing else there is as light),
            // inside the outline.
            const auto isText = [] (juce::Colour c)
            {
                // Accepts nearly opaque, fairly light pixels whose red, green and blue lie within
                // 16 of one another: (120, 118, 125) counts as text, (120, 90, 120) does not.
                return c.getAlpha() >= 0xc0 && c.getRed() >= 0x68 && std::abs (c.getRed() - c.getGreen()) <= 16
                       && std::abs (c.getRed() - c.getBlue()) <= 16;
            };

            // Counts rows, not pixels: the break ends the search of a row at its first hit. The
            // first and last columns are left out here, and the top and bottom rows by the
            // callers, to keep the outline from counting.
            const auto greyRows = [&] (int fromY, int toY)
            {
                auto rows = 0;

                for (int y = fromY; y < toY; ++y)
                    for (int x = 1; x < image.getWidth() - 1; ++x)
                        if (isText (image.getPixelAt (x, y)))
                        {
                            ++rows;
                            break;
                        }

                return rows;
            };

            // The message has to be in the upper half, and more than three rows high so that a
            // stray pixel or line is not taken for text. The lower half must be empty.
            EXPECT_GT (greyRows (1, image.getHeight() / 2), 3);
            EXPECT_EQ (greyRows (image.getHeight() / 2, image.getHeight() - 1), 0);
        }

        selector->setLookAndFeel (nullptr);
    }
}

TEST_F (GuiTest, StandaloneSettingsHoldTheSelectorAndTheMuteSwitch)
{
    FakeAudioSystem audio ({ studioInterface() });
    audio.open();

    // Passed by pointer and shared with the switch. It starts as true to show that the switch
    // takes over the value, and after the press it has to read false here.
    juce::Value muted (true);
    Varnek::StandaloneAudioSettings withSwitch (audio.manager, 2, 2, false, &muted);
    // The first call fixes the width and does a layout; the second then fits the height to what
    // the settings contain.
    withSwitch.setSize (500, 550);
    withSwitch.setToRecommendedSize();

    auto* toggle = findChild<juce::ToggleButton> (withSwitch, [] (auto&) { return true; });
    ASSERT_NE (toggle, nullptr);
    EXPECT_EQ (toggle->getButtonText(), "Mute audio input");
    EXPECT_TRUE (toggle->getToggleState());
    press (*toggle);
    EXPECT_FALSE (static_cast<bool> (muted.getValue()));

    // The selector sits below the switch, and the settings are as tall as both.
    EXPECT_EQ (withSwitch.getSelector().getY(), 24 + 12);
    EXPECT_EQ (withSwitch.getHeight(), withSwitch.getSelector().getHeight() + 24 + 12);
    EXPECT_NE (controlOf<juce::ComboBox> (withSwitch, "Output"), nullptr);

    // A null pointer means no mute switch: none is created, and no space is kept for it, so the
    // selector starts at the top.
    Varnek::StandaloneAudioSettings withoutSwitch (audio.manager, 2, 2, false, nullptr);
    withoutSwitch.setSize (500, 550);
    withoutSwitch.setToRecommendedSize();
    EXPECT_EQ (findChild<juce::ToggleButton> (withoutSwitch, [] (auto&) { return true; }), nullptr);
    EXPECT_EQ (withoutSwitch.getSelector().getY(), 0);
    EXPECT_EQ (withoutSwitch.getHeight(), withoutSwitch.getSelector().getHeight());
}
} // namespace
