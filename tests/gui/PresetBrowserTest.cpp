/*
 * Drives the preset browser through a real editor and checks what a user would see and hear: the
 * menu, the shown name, the arrow buttons and the gain that a loaded preset sets. A test first
 * fills the preset folder, then opens the editor, then picks an item or presses an arrow and lets
 * the posted messages run before it compares. The processor and its stored preset path outlive the
 * editor, so a test can set them, open an editor, close it and go round again.
 */
#include "tests/gui/PresetEditorFixture.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

namespace
{
using klavortest::findModalAlert;
using klavortest::PresetEditorTest;
using klavortest::pumpUntil;
using klavortest::writeFile;

// The helpers reach the browser through the open editor, so they work only between openEditor()
// and editor_.reset(). gain() is the exception, as it reads the processor.
class PresetBrowserTest : public PresetEditorTest
{
protected:
    using Browser = Varnek::List::Preset<Processor, Editor>;

    Browser& browser() { return *editor_->topPanel_->presetList_; }
    juce::ComboBox& combo() { return *browser().comboBox_; }
    bool prevEnabled() { return browser().buttons_[0]->isEnabled(); }
    bool nextEnabled() { return browser().buttons_[1]->isEnabled(); }
    float gain() { return processor_.gainParam_->get(); }

    // The namespace has to be spelled out, because inside the class the plain name finds this
    // member instead.
    juce::StringArray menuLines() { return klavortest::menuLines (*combo().getRootMenu()); }

    // Paths relative to the preset folder keep files of the same name in different folders apart.
    // The order is the browser's own.
    juce::StringArray listedNames()
    {
        juce::StringArray names;
        for (const auto& file : browser().presetFiles_)
            names.add (file.getRelativePathFrom (presetFolder()));
        return names;
    }

    // Chooses an item as the menu does, and waits until the asynchronous
    // change it posts has run.
    void choose (int index)
    {
        // The index counts from 0 while the item IDs start at 1. A failed ASSERT below leaves only
        // this helper, and the calling test goes on.
        combo().setSelectedItemIndex (index, juce::sendNotificationAsync);
        ASSERT_TRUE (klavortest::deliverPendingMessages());
    }

    void clickAndWait (juce::Button& button)
    {
        // Calling the handler directly skips the button's own click handling, so it runs whether
        // or not the button is enabled.
        button.onClick();
        ASSERT_TRUE (klavortest::deliverPendingMessages());
    }
};

// The files hold just "x", so the listing cannot depend on their content. Of the ten, the two with
// a dot at the start of the file or folder name and the .txt are left out. IDs run on through the
// sub-menus: Z is 1, a and B are 2 and 3, Init is 4. Plain text order would put "Lead 10" before
// "Lead 2".
TEST_F (PresetBrowserTest, FoldersComeFirstInNaturalCaseInsensitiveOrder)
{
    for (const auto* name : { "Factory/B.vdrnp", "Factory/a.vdrnp", "Init.vdrnp", "Lead 10.vdrnp", "Lead 2.vdrnp",
                              "lead 3.vdrnp", ".Hidden.vdrnp", ".Secret/X.vdrnp", "Notes.txt", "Amp/Deep/Z.vdrnp" })
        writeFile (presetFolder().getChildFile (name), "x");
    presetFolder().getChildFile ("Empty").createDirectory();

    openEditor();

    const juce::StringArray expected{ "0 Amp", "  0 Deep", "    1 Z",  "0 Empty (disabled)", "0 Factory", "  2 a",
                                      "  3 B", "4 Init",   "5 Lead 2", "6 lead 3",           "7 Lead 10" };
    EXPECT_EQ (menuLines(), expected);

    const juce::StringArray files{ "Amp/Deep/Z.vdrnp", "Factory/a.vdrnp", "Factory/B.vdrnp", "Init.vdrnp",
                                   "Lead 2.vdrnp",     "lead 3.vdrnp",    "Lead 10.vdrnp" };
    EXPECT_EQ (listedNames(), files);

    // Item index i is list entry i: the combo box walks the menu the same way.
    for (int i = 0; i < files.size(); ++i)
        EXPECT_EQ (combo().getItemId (i), i + 1);
}

// A link back to a parent folder is listed once as an empty sub-menu; the
// scan ends, and folders deeper than the limit are left out.
TEST_F (PresetBrowserTest, LinkLoopsEndAndDepthIsLimited)
{
    writeFile (presetFolder().getChildFile ("Sub/In Sub.vdrnp"), "x");
    // The link leads to the preset folder itself, so following it would reach Sub/Loop again
    // without end.
    ASSERT_EQ (::symlink (presetFolder().getFullPathName().toRawUTF8(),
                          presetFolder().getChildFile ("Sub/Loop").getFullPathName().toRawUTF8()),
               0);

    auto deep = presetFolder().getChildFile ("Deep");
    // Goes past the limit so that something is left out. P3 lies in Deep/L1/L2/L3, which is folder
    // level 4: with a limit of 4 it would be the last one listed, and P4 to P6 would be missing.
    for (int level = 1; level <= Varnek::List::Preset<Processor, Editor>::maxFolderDepth + 2; ++level)
    {
        deep = deep.getChildFile ("L" + juce::String (level));
        writeFile (deep.getChildFile ("P" + juce::String (level) + ".vdrnp"), "x");
    }

    openEditor();

    // Sub holds the link, listed without items, then its own preset.
    const auto lines = menuLines();
    const int sub = lines.indexOf ("0 Sub");
    ASSERT_GE (sub, 0);
    EXPECT_EQ (lines[sub + 1], "  0 Loop (disabled)"); // JUCE disables an empty sub-menu
    // The ID is not compared, because the presets under Deep are numbered first and their count
    // depends on maxFolderDepth.
    EXPECT_TRUE (lines[sub + 2].startsWith ("  ") && lines[sub + 2].endsWith (" In Sub"));
    const auto names = listedNames();
    EXPECT_EQ (std::count (names.begin(), names.end(), "Sub/In Sub.vdrnp"), 1);

    // "Deep" is level 1 below the preset folder, "L1" level 2, ...
    const auto maxDepth = Varnek::List::Preset<Processor, Editor>::maxFolderDepth;
    int deepest = 0;
    // "Deep/L1/L2/P2.vdrnp" is cut to "2.vdrnp", which reads as 2.
    for (const auto& name : names)
        if (name.startsWith ("Deep/"))
            deepest = std::max (deepest, name.fromLastOccurrenceOf ("/P", false, false).getIntValue());
    EXPECT_EQ (deepest, maxDepth - 1);
}

// Loading by index, and the arrows at both ends of the list.
TEST_F (PresetBrowserTest, LoadsByIndexAndStepsWithTheArrows)
{
    // These values are exact in binary and differ from each other, so an exact comparison tells
    // which preset was loaded.
    const float gains[] = { 0.125f, 0.25f, 0.375f };
    const char* names[] = { "A.vdrnp", "B.vdrnp", "C.vdrnp" };
    for (int i = 0; i < 3; ++i)
        writePreset (presetFolder().getChildFile (names[i]), gains[i]);

    openEditor();

    choose (1);
    EXPECT_EQ (gain(), gains[1]);
    EXPECT_EQ (activePresetPath(), presetFolder().getChildFile ("B.vdrnp").getFullPathName());
    EXPECT_EQ (combo().getText(), "B");
    EXPECT_TRUE (prevEnabled() && nextEnabled());

    struct Step
    {
        const char* name;
        int button; // 0 Prev, 1 Next
        int index;
        bool prev, next;
    };

    // The steps depend on each other: from index 1 they go to 2, 1, 0 and 1 again. A button is
    // expected to be disabled when no entry lies in its direction.
    const Step steps[] = {
        { "next to the last", 1, 2, true, false },
        { "back to the middle", 0, 1, true, true },
        { "back to the first", 0, 0, false, true },
        { "next again", 1, 1, true, true },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        clickAndWait (*browser().buttons_[step.button]);
        EXPECT_EQ (gain(), gains[step.index]);
        EXPECT_EQ (activePresetPath(), presetFolder().getChildFile (names[step.index]).getFullPathName());
        EXPECT_EQ (prevEnabled(), step.prev);
        EXPECT_EQ (nextEnabled(), step.next);
    }
}

// A path that is not listed and no init preset: Next loads the first entry;
// Prev selects nothing and loads nothing.
TEST_F (PresetBrowserTest, UnlistedPathStepsFromBeforeTheFirst)
{
    writePreset (presetFolder().getChildFile ("A.vdrnp"), 0.125f);
    writePreset (presetFolder().getChildFile ("B.vdrnp"), 0.25f);

    for (const int button : { 0, 1 })
    {
        SCOPED_TRACE (button == 0 ? "Prev" : "Next");
        // Path and gain are set anew each round, since the processor keeps what the round before
        // left. 0.5 matches neither preset, so an unwanted load would show.
        activePresetPath() = "Distortion.vdrnp";
        *processor_.gainParam_ = 0.5f;
        openEditor();
        EXPECT_EQ (combo().getText(), "");

        clickAndWait (*browser().buttons_[button]);
        EXPECT_EQ (gain(), button == 0 ? 0.5f : 0.125f);
        EXPECT_EQ (activePresetPath(), button == 0 ? juce::String ("Distortion.vdrnp")
                                                   : presetFolder().getChildFile ("A.vdrnp").getFullPathName());
        editor_.reset();
    }
}

TEST_F (PresetBrowserTest, ShownNameFallsBackToInitThenToNothing)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> files;
        const char* shown;
    };

    const Case cases[] = {
        { "in the root", { "Distortion.vdrnp", "Init.vdrnp" }, "Distortion" },
        { "only in a sub-folder", { "Sub/Distortion.vdrnp", "Init.vdrnp" }, "Init" },
        { "neither", { "Other.vdrnp" }, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Without this, the Distortion.vdrnp of the first case would still be there for the later
        // ones.
        presetFolder().deleteRecursively();
        // The presets are written with the current gain, so the timer callback finds no difference
        // and adds no asterisk to the name.
        for (const auto* file : c.files)
            writePreset (presetFolder().getChildFile (file), processor_.gainParam_->get());

        activePresetPath() = "Distortion.vdrnp";
        openEditor();
        editor_->timerCallback();
        EXPECT_EQ (combo().getText(), c.shown);
        editor_.reset();
    }
}

TEST_F (PresetBrowserTest, ModifiedMarkFollowsTheSmallestChange)
{
    // One step of the knobs' 0.00001 grid; at 0.5 a float holds it with room to spare.
    writePreset (presetFolder().getChildFile ("Lead 2.vdrnp"), 0.5f);
    openEditor();
    choose (0);
    // Called by hand so that the comparison happens now and the test need not wait for the timer.
    editor_->timerCallback();
    ASSERT_EQ (combo().getText(), "Lead 2");

    struct Case
    {
        float gain;
        const char* shown;
    };

    // Goes both up and down, and back to 0.5 each time to see the mark vanish. Floats just above
    // 0.5 are about 0.00000006 apart, so the step spans well over a hundred of them.
    const Case cases[] = {
        { 0.5f + 0.00001f, "Lead 2*" },
        { 0.5f, "Lead 2" },
        { 0.5f - 0.00001f, "Lead 2*" },
        { 0.5f, "Lead 2" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shown);
        *processor_.gainParam_ = c.gain;
        editor_->timerCallback();
        EXPECT_EQ (combo().getText(), c.shown);
        // The entry in the menu carries the mark as well as the text of the closed box.
        EXPECT_EQ (combo().getItemText (0), c.shown);
    }
}

// Neither a file that is no preset nor another product's preset is recorded
// as loaded: the values, the stored path and the shown name stay.
TEST_F (PresetBrowserTest, AFailedLoadChangesNothing)
{
    writePreset (presetFolder().getChildFile ("Good.vdrnp"), 0.25f);
    writeFile (presetFolder().getChildFile ("Broken.vdrnp"), "<varnekPatch><oops");

    KlavorDroviaAudioProcessor other;
    auto foreign = other.createStateXml (true);
    // Only the product ID differs, so this file is well-formed XML, unlike Broken.vdrnp, which
    // breaks off inside a tag.
    foreign.getChildByName ("Properties")->setAttribute ("deviceProductID", "com.example.other");
    ASSERT_TRUE (foreign.writeTo (presetFolder().getChildFile ("Foreign.vdrnp")));

    openEditor();
    const juce::StringArray expected{ "1 Broken", "2 Foreign", "3 Good" };
    ASSERT_EQ (menuLines(), expected);

    // Good has ID 3 but index 2. It is loaded first so that the failed loads have a gain, a path
    // and a name to leave alone.
    choose (2);
    const auto good = presetFolder().getChildFile ("Good.vdrnp").getFullPathName();
    ASSERT_EQ (activePresetPath(), good);

    for (const int index : { 0, 1 })
    {
        SCOPED_TRACE (expected[index]);
        choose (index);
        EXPECT_EQ (gain(), 0.25f);
        EXPECT_EQ (activePresetPath(), good);
        EXPECT_EQ (combo().getText(), "Good");
        EXPECT_EQ (findModalAlert(), nullptr);
    }
}

TEST_F (PresetBrowserTest, NewerVersionLoadsAndNamesTheFile)
{
    // A second processor writes the file, so the tested one can get 0.75 only by loading it.
    KlavorDroviaAudioProcessor writer;
    *writer.gainParam_ = 0.75f;
    auto xml = writer.createStateXml (true);
    xml.getChildByName ("Properties")->setAttribute ("presetVersion", "1.1");
    const auto file = presetFolder().getChildFile ("Future.vdrnp");
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (xml.writeTo (file));

    openEditor();
    choose (0);

    EXPECT_EQ (gain(), 0.75f);
    EXPECT_EQ (activePresetPath(), file.getFullPathName());

    // The values above are checked while the alert is still open, so the load does not wait for
    // the answer.
    auto* alert = findModalAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Future.vdrnp");
    EXPECT_TRUE (klavortest::alertMessage (*alert).startsWith ("was made using a newer version of Klavor Drovia\n"));
    // Closes the alert, so that no modal window is left when the test ends.
    EXPECT_TRUE (klavortest::answerAlert ("OK"));
}
} // namespace
