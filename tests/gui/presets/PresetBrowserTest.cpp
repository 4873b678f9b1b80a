#include "plugin/FileNames.h"
#include "tests/gui/Driving.h"
#include "tests/gui/presets/PresetEditorFixture.h"
#include "tests/support/FileNameCases.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
using klavortest::findModalAlert;
using klavortest::PresetEditorTest;
using klavortest::pumpUntil;
using klavortest::writeFile;

class PresetBrowserTest : public PresetEditorTest
{
protected:
    using Browser = Varnek::List::Preset<Processor, Editor>;

    Browser& browser() { return *editor_->topPanel_->presetList_; }
    juce::ComboBox& combo() { return *browser().comboBox_; }
    bool prevEnabled() { return browser().buttons_[0]->isEnabled(); }
    bool nextEnabled() { return browser().buttons_[1]->isEnabled(); }
    float gain() { return processor_.gainParam_->get(); }

    juce::StringArray menuLines() { return klavortest::menuLines (*combo().getRootMenu()); }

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
        combo().setSelectedItemIndex (index, juce::sendNotificationAsync);
        ASSERT_TRUE (klavortest::deliverPendingMessages());
    }

    void clickAndWait (juce::Button& button)
    {
        button.onClick();
        ASSERT_TRUE (klavortest::deliverPendingMessages());
    }

    // Three presets A, B and C in the preset folder, with gains 0.125, 0.25, 0.375.
    void writeThreePresets()
    {
        for (int i = 0; i < 3; ++i)
            writePreset (presetFile (i), threeGains[i]);
    }

    juce::File presetFile (int i) const
    {
        return presetFolder().getChildFile (juce::String::charToString ('A' + i) + ".vdrnp");
    }

    SharedPresetPath& pathOf (int program, int channel) { return processor_.programs_[program].presetPath[channel]; }

    // Opens the menu as a press on the combo box does and chooses an item
    // the way the menu's window hands it back (0: dismissed).
    void chooseFromMenu (int itemId)
    {
        combo().showPopup();
        ASSERT_TRUE (pumpUntil ([] { return klavortest::modalCount() == 1; }));
        juce::Component::SafePointer<juce::Component> window (juce::Component::getCurrentlyModalComponent());
        window->exitModalState (itemId);

        // The menu's window goes once its callbacks, the combo box's among them, have run.
        ASSERT_TRUE (pumpUntil ([&window] { return window == nullptr; }));
    }

    static constexpr float threeGains[] = { 0.125f, 0.25f, 0.375f };
};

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
    ASSERT_EQ (::symlink (presetFolder().getFullPathName().toRawUTF8(),
                          presetFolder().getChildFile ("Sub/Loop").getFullPathName().toRawUTF8()),
               0);

    auto deep = presetFolder().getChildFile ("Deep");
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
    EXPECT_TRUE (lines[sub + 2].startsWith ("  ") && lines[sub + 2].endsWith (" In Sub"));
    const auto names = listedNames();
    EXPECT_EQ (std::count (names.begin(), names.end(), "Sub/In Sub.vdrnp"), 1);

    // "Deep" is level 1 below the preset folder, "L1" level 2, ...
    const auto maxDepth = Varnek::List::Preset<Processor, Editor>::maxFolderDepth;
    int deepest = 0;
    for (const auto& name : names)
        if (name.startsWith ("Deep/"))
            deepest = std::max (deepest, name.fromLastOccurrenceOf ("/P", false, false).getIntValue());
    EXPECT_EQ (deepest, maxDepth - 1);
}

// Loading by index, and the arrows at both ends of the list.
TEST_F (PresetBrowserTest, LoadsByIndexAndStepsWithTheArrows)
{
    const float gains[] = { 0.125f, 0.25f, 0.375f };
    const char* names[] = { "A.vdrnp", "B.vdrnp", "C.vdrnp" };
    for (int i = 0; i < 3; ++i)
        writePreset (presetFolder().getChildFile (names[i]), gains[i]);

    openEditor();

    choose (1);
    EXPECT_EQ (gain(), gains[1]);
    EXPECT_EQ (activePresetPath().get(), presetFolder().getChildFile ("B.vdrnp").getFullPathName());
    EXPECT_EQ (combo().getText(), "B");
    EXPECT_TRUE (prevEnabled() && nextEnabled());

    struct Step
    {
        const char* name;
        int button; // 0 Prev, 1 Next
        int index;
        bool prev, next;
    };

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
        EXPECT_EQ (activePresetPath().get(), presetFolder().getChildFile (names[step.index]).getFullPathName());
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
        activePresetPath() = "Distortion.vdrnp";
        *processor_.gainParam_ = 0.5f;
        openEditor();
        EXPECT_EQ (combo().getText(), "");

        clickAndWait (*browser().buttons_[button]);
        EXPECT_EQ (gain(), button == 0 ? 0.5f : 0.125f);
        EXPECT_EQ (activePresetPath().get(), button == 0 ? juce::String ("Distortion.vdrnp")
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
        presetFolder().deleteRecursively();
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
    editor_->timerCallback();
    ASSERT_EQ (combo().getText(), "Lead 2");

    struct Case
    {
        float gain;
        const char* shown;
    };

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
    foreign.getChildByName ("Properties")->setAttribute ("deviceProductID", "com.example.other");
    ASSERT_TRUE (foreign.writeTo (presetFolder().getChildFile ("Foreign.vdrnp")));

    openEditor();
    const juce::StringArray expected{ "1 Broken", "2 Foreign", "3 Good" };
    ASSERT_EQ (menuLines(), expected);

    choose (2);
    const auto good = presetFolder().getChildFile ("Good.vdrnp").getFullPathName();
    ASSERT_EQ (activePresetPath().get(), good);

    for (const int index : { 0, 1 })
    {
        SCOPED_TRACE (expected[index]);
        choose (index);
        EXPECT_EQ (gain(), 0.25f);
        EXPECT_EQ (activePresetPath().get(), good);
        EXPECT_EQ (combo().getText(), "Good");
        EXPECT_EQ (findModalAlert(), nullptr);
    }
}

TEST_F (PresetBrowserTest, NewerVersionLoadsAndNamesTheFile)
{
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
    EXPECT_EQ (activePresetPath().get(), file.getFullPathName());

    auto* alert = findModalAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Future.vdrnp");
    EXPECT_TRUE (klavortest::alertMessage (*alert).startsWith ("was made using a newer version of Klavor Drovia\n"));
    EXPECT_TRUE (klavortest::answerAlert ("OK"));
}

// Every path that changes the active channel or its preset shows that
// channel's preset: its name, its place in the list and its arrows. Program 1
// plays B, whose preset is the middle one; A's is the last.
TEST_F (PresetBrowserTest, TheActiveChannelsPresetIsShownOnEveryPath)
{
    writeThreePresets();

    enum class Path
    {
        opening,
        programChange,
        channelClicked,
        stateRestored
    };

    struct Case
    {
        const char* name;
        Path path;
    };

    const Case cases[] = {
        { "editor opened", Path::opening },
        { "host program change", Path::programChange },
        { "B clicked", Path::channelClicked },
        { "state restored", Path::stateRestored },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor_.initialisePrograms();
        pathOf (1, 0) = presetFile (2).getFullPathName();
        pathOf (1, 1) = presetFile (1).getFullPathName();
        processor_.programs_[1].activeChannel = c.path == Path::channelClicked ? 0 : 1;

        juce::MemoryBlock state;
        if (c.path == Path::stateRestored)
        {
            processor_.setCurrentProgram (1);
            processor_.getStateInformation (state);
            processor_.setCurrentProgram (0);
        }

        if (c.path == Path::opening)
            processor_.setCurrentProgram (1);

        openEditor();

        switch (c.path)
        {
            case Path::opening:
                break;
            case Path::programChange:
                processor_.setCurrentProgram (1);
                editor_->timerCallback();
                break;
            case Path::channelClicked:
                processor_.setCurrentProgram (1);
                editor_->timerCallback();
                ASSERT_FALSE (nextEnabled()); // A's preset is the last
                editor_->topPanel_->channelPage_->channelButtons_[1]->triggerClick();
                ASSERT_TRUE (pumpUntil ([this] { return processor_.programs_[1].activeChannel.load() == 1; }));
                break;
            case Path::stateRestored:
                processor_.setStateInformation (state.getData(), (int) state.getSize());
                editor_->timerCallback();
                break;
        }

        EXPECT_EQ (combo().getText(), "B*"); // the program's values are not B's
        EXPECT_EQ (combo().getSelectedItemIndex(), 1);
        EXPECT_TRUE (prevEnabled());
        EXPECT_TRUE (nextEnabled());

        // Next steps from B's preset and loads into B.
        clickAndWait (*browser().buttons_[1]);
        EXPECT_EQ (gain(), threeGains[2]);
        EXPECT_EQ (pathOf (1, 1).get(), presetFile (2).getFullPathName());
        EXPECT_EQ (pathOf (1, 0).get(), presetFile (2).getFullPathName());
        editor_.reset();
    }
}

// The reverse: from B in the middle to A at the end greys Next out.
TEST_F (PresetBrowserTest, SwitchingToAChannelAtTheEndGreysNext)
{
    writeThreePresets();
    pathOf (0, 0) = presetFile (2).getFullPathName();
    pathOf (0, 1) = presetFile (1).getFullPathName();
    processor_.programs_[0].activeChannel = 1;
    openEditor();
    ASSERT_TRUE (nextEnabled());

    editor_->topPanel_->channelPage_->channelButtons_[0]->triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return processor_.programs_[0].activeChannel.load() == 0; }));

    EXPECT_EQ (combo().getText(), "C*");
    EXPECT_FALSE (nextEnabled());
    EXPECT_TRUE (prevEnabled());
}

// The arrows step from the stored path, which a host's program change or
// state sets before the browser shows it, not from the list's selection.
TEST_F (PresetBrowserTest, ArrowsStepFromTheStoredPath)
{
    writeThreePresets();
    openEditor();
    choose (2);
    ASSERT_EQ (combo().getSelectedItemIndex(), 2);

    activePresetPath() = presetFile (1).getFullPathName();
    clickAndWait (*browser().buttons_[0]);

    EXPECT_EQ (gain(), threeGains[0]);
    EXPECT_EQ (activePresetPath().get(), presetFile (0).getFullPathName());
}

// Choosing the preset that is shown loads it again: after a knob change
// ("B*") the user gets the preset's sound back.
TEST_F (PresetBrowserTest, ChoosingTheShownPresetLoadsItAgain)
{
    writeThreePresets();
    openEditor();
    chooseFromMenu (2);
    ASSERT_EQ (gain(), threeGains[1]);
    editor_->timerCallback();
    ASSERT_EQ (combo().getText(), "B");

    *processor_.gainParam_ = 0.9f;
    editor_->timerCallback();
    ASSERT_EQ (combo().getText(), "B*");

    chooseFromMenu (2);
    EXPECT_EQ (gain(), threeGains[1]);
    editor_->timerCallback();
    EXPECT_EQ (combo().getText(), "B");

    // Dismissing the menu loads nothing.
    *processor_.gainParam_ = 0.9f;
    chooseFromMenu (0);
    EXPECT_EQ (gain(), 0.9f);
}

// The "*" compares with the loaded preset's values in memory: a file whose
// content changes while its stamp (inode, size, time) stays is not read again
// on a knob change; a file saved anew is.
TEST_F (PresetBrowserTest, ModifiedMarkComparesWithTheValuesInMemory)
{
    const auto file = presetFolder().getChildFile ("Lead.vdrnp");
    writePreset (file, 0.25f);
    openEditor();
    choose (0);
    editor_->timerCallback();
    ASSERT_EQ (combo().getText(), "Lead");

    // The same bytes but for the gain, written in place, the time set back.
    const auto before = file.loadFileAsString();
    const auto gainLine = "property=\"" + processor_.getParameterIdAt (gainIndex) + "\" type=\"number\">";
    const auto changed = before.replace (gainLine + "0.25000<", gainLine + "0.75000<");
    ASSERT_NE (changed, before);
    struct stat info;
    ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &info), 0);
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        out.setPosition (0);
        out.writeText (changed, false, false, nullptr);
    }
    const struct timespec times[2] = { info.st_atim, info.st_mtim };
    ASSERT_EQ (::utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0), 0);
    ASSERT_EQ (file.getSize(), (juce::int64) info.st_size);

    *processor_.gainParam_ = 0.75f;
    editor_->timerCallback();
    EXPECT_EQ (combo().getText(), "Lead*");

    // Saved anew (a new file in its place): read again.
    ASSERT_TRUE (file.replaceWithText (changed));
    processor_.presetCheckPending_ = true;
    editor_->timerCallback();
    EXPECT_EQ (combo().getText(), "Lead");
}
} // namespace

// Names as users' disks hold them (Latin-1 bytes unpacked from an archive made
// on another system, one just before the extension, control characters,
// U+FFFE, markup) are all listed, shown as the user reads them, and load; a
// state that stores such a path reloads whole, the path kept to the byte.
TEST_F (PresetBrowserTest, NamesOfAnyBytesAreListedLoadedAndReloaded)
{
    const auto cases = klavortest::fileNameCases();
    const auto folder = nativePath (presetFolder());
    const auto gainOf = [] (std::size_t i) { return 0.05f + 0.05f * (float) i; };
    ASSERT_TRUE (presetFolder().createDirectory());

    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        Processor writer;
        *writer.gainParam_ = gainOf (i);
        const auto text = writer.createStateXml (true).toString().toStdString();
        auto* file = std::fopen ((folder + "/" + cases[i].bytes + ".vdrnp").c_str(), "wb");
        ASSERT_NE (file, nullptr) << cases[i].description;
        std::fwrite (text.data(), 1, text.size(), file);
        std::fclose (file);
    }

    openEditor();
    ASSERT_EQ (browser().presetFiles_.size(), (int) cases.size());

    for (int index = 0; index < (int) cases.size(); ++index)
    {
        const auto name = bytesOfFileName (browser().presetFiles_[index].getFileNameWithoutExtension());
        const auto c = std::find_if (cases.begin(), cases.end(), [&name] (const auto& n) { return n.bytes == name; });
        ASSERT_NE (c, cases.end()) << index;
        SCOPED_TRACE (c->description);

        // As the menu hands back the item chosen.
        browser().presetChosen (index);
        EXPECT_FLOAT_EQ (gain(), gainOf ((std::size_t) (c - cases.begin())));
        EXPECT_EQ (bytesOfFileName (activePresetPath().get()), folder + "/" + c->bytes + ".vdrnp");
        EXPECT_EQ (combo().getText(), fileNameForDisplay (fileNameFromBytes (c->bytes)));

        juce::MemoryBlock chunk;
        processor_.getStateInformation (chunk);
        Processor reloaded;
        ASSERT_TRUE (reloaded.readStateChunk (chunk.getData(), (int) chunk.getSize(), false));
        EXPECT_EQ (reloaded.createStateXml (false).toString(), processor_.createStateXml (false).toString());
        EXPECT_EQ (reloaded.getProgramName (0), processor_.getProgramName (0));
    }
}
