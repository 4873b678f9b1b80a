/*
 * Drives the preset menu of the plug-in's editor and checks what each choice leaves on disk, in
 * the processor and on screen. A test picks an item by its number through choose, which runs it
 * and delivers the messages it posted; the test then looks for a modal alert, answers it, and
 * compares files, the active preset path and the browser combo. For the life of a PresetMenuTest,
 * scoped replacements record what would be opened and answer the save dialog, so a test sets the
 * dialog's answer before choosing the item. The final test leaves the save dialog unreplaced to
 * measure JUCE's own.
 */
#include "resources/About.h"
#include "tests/gui/Driving.h"
#include "tests/gui/presets/PresetEditorFixture.h"

#include <unistd.h>

namespace
{
using klavortest::answerAlert;
using klavortest::deliverPendingMessages;
using klavortest::findModalAlert;
using klavortest::PresetEditorTest;
using klavortest::RecordingOpener;
using klavortest::ScriptedSaveDialog;
using klavortest::writeFile;

// Adds the two scoped replacements and the menu helpers to the editor fixture. Its tests start
// with an open editor, and with an opener and a save dialog that they can script and inspect.
class PresetMenuTest : public PresetEditorTest
{
protected:
    // The body runs after the members below are built, so both replacements are already in force
    // when the editor is created.
    PresetMenuTest() { openEditor(); }

    // Goes through editor_ on every call, so it must not be used once a test has reset the editor.
    Varnek::Klavor::Menu::Preset<Processor, Editor>& menu() { return *editor_->topPanel_->presetMenu_; }
    juce::ComboBox& browserCombo() { return *editor_->topPanel_->presetList_->comboBox_; }

    // Which preset files lie anywhere in the test's HOME, by path below it.
    juce::StringArray presetFilesInHome()
    {
        // Links are neither followed nor listed: a preset reachable through a link inside the
        // preset folder shows up once, at the place where the real file lies. Searching the whole
        // HOME, not just the preset folder, also catches a file written to the wrong place.
        juce::StringArray paths;
        for (const auto& file :
             home_.getFolder().findChildFiles (juce::File::findFiles, true, "*.vdrnp", juce::File::FollowSymlinks::no))
            if (!file.isSymbolicLink())
                paths.add (file.getRelativePathFrom (home_.getFolder()));
        // The order in which a folder is searched is not fixed, so the paths are sorted to let
        // callers compare them with a literal list.
        paths.sort (false);
        return paths;
    }

    // Runs an item and what it posts; its question, if any, is left showing.
    void choose (int id)
    {
        menu().menuItemChosen (id);
        // A failed ASSERT returns from this helper only and the calling test goes on, which is one
        // reason the tests check an alert for null before they use it.
        ASSERT_TRUE (deliverPendingMessages());
    }

    // The order of these four members matters. Each scope refers to the object declared before it,
    // and members are destroyed in reverse, so a scope is gone before its recorder or dialog.
    RecordingOpener opener_;
    Varnek::ScopedOpener openerScope_{ opener_ };
    ScriptedSaveDialog dialog_;
    Varnek::ScopedSaveDialog dialogScope_{ dialog_ };
};

TEST_F (PresetMenuTest, ItemsIdsAndTexts)
{
    // menuLines turns the menu into text, one line per entry: the id and the label, "-" for a
    // separator, and two spaces of indent for what lies in a submenu.
    const auto lines = klavortest::menuLines (menu().buildPresetMenu());

    // The ids are the contract with menuItemChosen, and the other tests pass them as bare numbers.
    // They don't follow the order on screen: 9 and 10 stand above the resize items 4 to 8.
    const juce::StringArray expected{ "1 Save Preset",
                                      "2 Save Preset As...",
                                      "-",
                                      "3 Go to Preset Folder...",
                                      "-",
                                      "9 User Manual",
                                      "-",
                                      "10 Visit Varnek",
                                      "-",
                                      "0 User Interface Size",
                                      "  4 Resize to Small",
                                      "  5 Resize to Medium",
                                      "  6 Resize to Large",
                                      "  7 Resize to X-Large",
                                      "  -",
                                      "  8 Set current as default",
                                      "-" };
    EXPECT_EQ (lines, expected);
    // The submenu's title is stored under 13 in menuItems_, although its line in the menu shows id
    // 0.
    EXPECT_EQ (menu().menuItems_.at (13), "User Interface Size");
}

// "Save Preset" on a fresh program asks about "Distortion"; only "YES" writes.
TEST_F (PresetMenuTest, SaveWritesOnlyAfterYes)
{
    // The ways in which the question can end. Besides the two buttons there are three dismissals,
    // and all of those must count as "NO".
    enum class Answer
    {
        yes,
        no,
        escape,
        ownerLeaves,
        editorResized
    };

    struct Case
    {
        const char* name;
        Answer answer;
        // Whether the preset file must exist once the question has gone.
        bool written;
    };

    const Case cases[] = {
        { "YES", Answer::yes, true },
        { "NO", Answer::no, false },
        { "Escape", Answer::escape, false },
        { "exitModalState(0)", Answer::ownerLeaves, false },
        { "editor resized", Answer::editorResized, false },
    };

    const auto file = presetFolder().getChildFile ("Distortion.vdrnp");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Puts back the starting state for each round. "YES" comes first and leaves both a file
        // and a full path behind; without these two lines the later answers would find that file
        // and seem to have written it.
        file.deleteFile();
        activePresetPath() = "Distortion.vdrnp";

        choose (1);
        // The question is expected even though the file was deleted a moment ago: "Save Preset"
        // asks whenever the stored path names a preset inside the folder, and the title says
        // "already exist" regardless.
        auto* alert = findModalAlert();
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (alert->getName(), "Distortion is already exist.");
        EXPECT_EQ (klavortest::alertMessage (*alert), "Are you sure you want to overwrite this preset?");

        switch (c.answer)
        {
            case Answer::yes:
                alert->triggerButtonClick ("YES");
                break;
            case Answer::no:
                alert->triggerButtonClick ("NO");
                break;
            case Answer::escape:
                // Called through Component, but keyPressed is virtual, so the alert's own key
                // handling runs.
                static_cast<juce::Component*> (alert)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
                break;
            case Answer::ownerLeaves:
                alert->exitModalState (0);
                break;
            case Answer::editorResized:
                // Nobody answers here. A change of the editor's size alone has to take the
                // question down, and without saving.
                editor_->setSize (919, 750);
                break;
        }

        // First wait until the alert is gone, then deliver what its end posted. Checking earlier
        // could pass the "not written" cases merely because the write had not happened yet.
        ASSERT_TRUE (klavortest::pumpUntil ([] { return findModalAlert() == nullptr; }));
        ASSERT_TRUE (deliverPendingMessages());

        EXPECT_EQ (file.existsAsFile(), c.written);
        // Counts presets in the whole HOME, so a "NO" that wrote to some other place, or a "YES"
        // that wrote a second copy, fails as well.
        EXPECT_EQ (presetFilesInHome().size(), c.written ? 1 : 0);

        if (c.written)
        {
            // Existence is not enough: a fresh processor must accept the file as a preset. The
            // stored path also changes from the bare "Distortion.vdrnp" to the file's full path.
            const auto xml = Varnek::readXmlFile (file);
            KlavorDroviaAudioProcessor reader;
            EXPECT_EQ (reader.loadStateXml (xml.get(), true), KlavorDroviaAudioProcessor::presetLoaded);
            EXPECT_EQ (activePresetPath().get(), file.getFullPathName());
            EXPECT_EQ (browserCombo().getText(), "Distortion");
        }
    }
}

// The file is the one named when the question was asked, even if the channel
// changed before the answer.
TEST_F (PresetMenuTest, SaveTakesThePathWhenAsking)
{
    // A bare name is taken relative to the preset folder. The question is asked for First, the
    // path then changes to Second, and "YES" must still write First.
    activePresetPath() = "First.vdrnp";
    choose (1);
    activePresetPath() = "Second.vdrnp";
    ASSERT_TRUE (answerAlert ("YES"));

    EXPECT_TRUE (presetFolder().getChildFile ("First.vdrnp").existsAsFile());
    EXPECT_FALSE (presetFolder().getChildFile ("Second.vdrnp").exists());
}

// A stored path from outside input that leads out of the preset folder is
// never written: "Save Preset" asks for a name instead.
TEST_F (PresetMenuTest, HostileStoredPathFallsBackToSaveAs)
{
    const auto outside = home_.getFolder().getChildFile ("Outside");
    outside.createDirectory();
    presetFolder().createDirectory();
    // A folder link inside the preset folder that leads out of it. "Link/Escaped.vdrnp" looks
    // harmless as text and leaves the folder only once the link is resolved.
    ASSERT_EQ (::symlink (outside.getFullPathName().toRawUTF8(),
                          presetFolder().getChildFile ("Link").getFullPathName().toRawUTF8()),
               0);
    // The same with a single file: Linked.vdrnp has a proper name directly in the preset folder,
    // but its contents lie outside.
    writePreset (outside.getChildFile ("Target.vdrnp"), 0.3f);
    ASSERT_EQ (::symlink (outside.getChildFile ("Target.vdrnp").getFullPathName().toRawUTF8(),
                          presetFolder().getChildFile ("Linked.vdrnp").getFullPathName().toRawUTF8()),
               0);
    const auto before = outside.getChildFile ("Target.vdrnp").loadFileAsString();

    // Several ways out of the folder, plus a name with the wrong extension.
    // "Sub/../../Escaped.vdrnp", for example, goes down one level and up two, so it ends beside
    // the preset folder, not in it.
    const juce::String paths[] = {
        "../Escaped.vdrnp",
        "Sub/../../Escaped.vdrnp",
        "~/Escaped.vdrnp",
        outside.getChildFile ("Escaped.vdrnp").getFullPathName(),
        "C:\\Users\\Someone\\Documents\\Varnek\\Presets\\KlavorDrovia\\Lead.vdrnp",
        "C:/Presets/Lead.vdrnp",
        "Link/Escaped.vdrnp",
        "Linked.vdrnp",
        "Notes.txt",
        "",
    };

    dialog_.answer = juce::File(); // the user cancels the dialog

    for (const auto& path : paths)
    {
        SCOPED_TRACE (path);
        // Cleared for each path so that the size check below means one dialog for this path, not a
        // running total.
        dialog_.requests.clear();
        activePresetPath() = path;

        choose (1);
        EXPECT_EQ (findModalAlert(), nullptr);
        // Fatal on purpose, since the next lines read requests[0].
        ASSERT_EQ (dialog_.requests.size(), 1u);
        EXPECT_EQ (dialog_.requests[0].startingFolder, presetFolder());
        EXPECT_EQ (dialog_.requests[0].pattern, "*.vdrnp");
        EXPECT_EQ (dialog_.requests[0].title, "Save");
        // Cancelling the dialog leaves the stored path exactly as it was, even though it could not
        // be used for saving.
        EXPECT_EQ (activePresetPath().get(), path);
    }

    // Linked.vdrnp is absent from this list because presetFilesInHome skips links; the one real
    // preset is the target that the test wrote itself.
    const juce::StringArray onlyTheTarget{ "Outside/Target.vdrnp" };
    EXPECT_EQ (presetFilesInHome(), onlyTheTarget);
    // The file list alone would not notice a write through Linked.vdrnp, which would change the
    // target's contents but not its name.
    EXPECT_EQ (outside.getChildFile ("Target.vdrnp").loadFileAsString(), before);
    EXPECT_FALSE (home_.getFolder().getChildFile ("Escaped.vdrnp").exists());
}

// Paths that do name a preset file inside the folder are asked about.
TEST_F (PresetMenuTest, StoredPathsInsideTheFolderAreSaved)
{
    // Sub exists beforehand, so the nested path tests how the path is judged and not whether a
    // folder gets created.
    presetFolder().getChildFile ("Sub").createDirectory();
    const juce::String paths[] = { "Plain.vdrnp", "Sub/Nested.vdrnp",
                                   presetFolder().getChildFile ("Full.vdrnp").getFullPathName() };

    for (const auto& path : paths)
    {
        SCOPED_TRACE (path);
        activePresetPath() = path;
        choose (1);
        ASSERT_TRUE (answerAlert ("YES"));
        // getChildFile returns an absolute path as it is, so this line serves the full path in the
        // list as well as the two relative ones.
        EXPECT_TRUE (presetFolder().getChildFile (path).existsAsFile());
    }

    EXPECT_TRUE (dialog_.requests.empty());
}

TEST_F (PresetMenuTest, SaveAsAddsTheExtensionAndAsksBeforeOverwriting)
{
    // This text is no preset. It marks the file as untouched: as long as it can be read back,
    // nothing has replaced Lead.vdrnp.
    writeFile (presetFolder().getChildFile ("Lead.vdrnp"), "my lead");

    struct Case
    {
        // The name typed into the dialog, relative to the preset folder, with or without the
        // extension.
        const char* chosen;
        const char* answer; // nullptr: no question expected
        const char* file;
        // Whether the item must write: true for a new file as well as for a confirmed overwrite.
        bool replaced;
    };

    // The order counts. Both "NO" rounds need the original "my lead", so the "YES" that replaces
    // it comes last. "Lead" without an extension must ask too, because the check for an existing
    // file applies to Lead.vdrnp, the name that is really written.
    const Case cases[] = {
        { "Fresh", nullptr, "Fresh.vdrnp", true }, { "Sub/Deeper.vdrnp", nullptr, "Sub/Deeper.vdrnp", true },
        { "Lead", "NO", "Lead.vdrnp", false },     { "Lead.vdrnp", "NO", "Lead.vdrnp", false },
        { "Lead", "YES", "Lead.vdrnp", true },
    };

    presetFolder().getChildFile ("Sub").createDirectory();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.chosen) + " " + (c.answer != nullptr ? c.answer : ""));
        const auto file = presetFolder().getChildFile (c.file);
        // Remembered because a "NO" must leave the path from the previous round in place.
        const auto previousPath = activePresetPath().get();
        dialog_.answer = presetFolder().getChildFile (c.chosen);

        choose (2);

        if (c.answer != nullptr)
        {
            auto* alert = findModalAlert();
            ASSERT_NE (alert, nullptr);
            EXPECT_EQ (alert->getName(), file.getFileNameWithoutExtension() + " is already exist.");
            ASSERT_TRUE (answerAlert (c.answer));
        }
        else
        {
            EXPECT_EQ (findModalAlert(), nullptr);
        }

        EXPECT_EQ (file.existsAsFile(), true);
        // A new file passes here too, since its contents are not "my lead"; only a refused
        // overwrite still holds that text.
        EXPECT_EQ (file.loadFileAsString() != "my lead", c.replaced);
        EXPECT_EQ (activePresetPath().get(), c.replaced ? file.getFullPathName() : previousPath);

        if (c.replaced)
        {
            const auto& list = editor_->topPanel_->presetList_->presetFiles_;
            // The combo's items and presetFiles_ run in parallel, so the index of the file in one
            // is the index of its entry in the other. The list must therefore have been refreshed
            // after the save, before the entry was selected.
            EXPECT_EQ (browserCombo().getSelectedItemIndex(), list.indexOf (file));
            EXPECT_EQ (browserCombo().getText(), file.getFileNameWithoutExtension());
        }
    }

    // The bare name must not exist beside Fresh.vdrnp, which would mean that the file was written
    // before the extension was added.
    EXPECT_FALSE (presetFolder().getChildFile ("Fresh").exists());
}

// A preset the user keeps elsewhere, linked into the preset folder: replacing
// it writes the file the link leads to, and the link stays.
TEST_F (PresetMenuTest, ReplacingALinkedPresetWritesThroughTheLink)
{
    // "Save Preset" refuses a stored path that leads through such a link, as
    // HostileStoredPathFallsBackToSaveAs shows. Here the user picks the link in the dialog, and
    // that is allowed.
    const auto kept = home_.getFolder().getChildFile ("Synced/Lead.vdrnp");
    writeFile (kept, "my lead");
    const auto link = presetFolder().getChildFile ("Lead.vdrnp");
    // symlink creates no folders, so the preset folder has to exist before the next call.
    presetFolder().createDirectory();
    ASSERT_EQ (::symlink (kept.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

    dialog_.answer = presetFolder().getChildFile ("Lead");
    choose (2);
    ASSERT_NE (findModalAlert(), nullptr);
    ASSERT_TRUE (answerAlert ("YES"));

    // Moving a new file over the link would leave an ordinary file here and the old text in
    // Synced. Hence three checks: still a link, same target, and preset XML in the target.
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (link.getLinkedTarget(), kept);
    EXPECT_TRUE (kept.loadFileAsString().contains ("<varnekPatch"));
    EXPECT_EQ (activePresetPath(), link.getFullPathName());
}

// A write that fails says so and keeps the stored path.
TEST_F (PresetMenuTest, AFailedWriteIsReported)
{
    // An ordinary file where the second target needs a folder, so its parent can never be created.
    writeFile (presetFolder().getChildFile ("NotAFolder"), "a file in the way");

    const juce::File targets[] = {
        juce::File ("/proc/Unwritable.vdrnp"), // a read-only folder, even for root
        presetFolder().getChildFile ("NotAFolder/Lead.vdrnp"),
    };

    for (const auto& target : targets)
    {
        SCOPED_TRACE (target.getFullPathName());
        // Set again for each target, so that the check at the end shows that this failure, not an
        // earlier one, kept the path.
        activePresetPath() = "Before.vdrnp";
        dialog_.answer = target;

        choose (2);
        // Neither target exists, so no overwrite question comes first and this alert is already
        // the report.
        auto* alert = findModalAlert();
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (alert->getName(), "Klavor Drovia");
        EXPECT_TRUE (klavortest::alertMessage (*alert).startsWith ("The preset could not be saved to:\n"));
        ASSERT_TRUE (answerAlert ("OK"));
        EXPECT_EQ (activePresetPath().get(), "Before.vdrnp");
    }
}

// "Set current as default" into a settings folder that cannot be made (a
// file stands in its place) is reported; the size is written once it can be.
TEST_F (PresetMenuTest, AFailedSettingsWriteIsReported)
{
    // The folder is replaced by a file of the same name. Writing the settings then fails because
    // their parent is not a folder.
    const auto settingsFolder = settingsFile().getParentDirectory();
    settingsFolder.deleteRecursively();
    writeFile (settingsFolder, "a file in the way");
    editor_->setSize (919, 750);

    choose (8);
    auto* alert = findModalAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (klavortest::alertMessage (*alert),
               "The default size could not be saved to:\n" + settingsFile().getFullPathName());
    ASSERT_TRUE (answerAlert ("OK"));

    // With the file out of the way the same item must succeed, creating the folder itself. No
    // alert then means success, which the values read back confirm.
    ASSERT_TRUE (settingsFolder.deleteFile());
    choose (8);
    EXPECT_EQ (findModalAlert(), nullptr);
    Varnek::EditorSettingsValues values;
    ASSERT_TRUE (Varnek::readSettingsValues (settingsFile(), values));
    EXPECT_EQ (values.defaultWidth, 919);
}

TEST_F (PresetMenuTest, UserManualOpensOrIsReportedMissing)
{
    // No manual exists yet. The item has to notice that by itself, before it calls the opener.
    choose (9);
    auto* alert = findModalAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Klavor Drovia");
    EXPECT_EQ (klavortest::alertMessage (*alert), "User Manual not found");
    EXPECT_TRUE (opener_.opened.isEmpty());
    ASSERT_TRUE (answerAlert ("OK"));

    const auto manual = folders().userManual();
    // The contents hardly matter, as the opener only records the path it is given.
    writeFile (manual, "%PDF");
    choose (9);
    EXPECT_EQ (findModalAlert(), nullptr);
    EXPECT_EQ (opener_.opened, juce::StringArray (manual.getFullPathName()));
}

TEST_F (PresetMenuTest, FolderAndWebSiteGoToTheOpener)
{
    struct Case
    {
        int id;
        juce::String target;
    };

    const Case cases[] = {
        { 3, presetFolder().getFullPathName() },
        { 10, juce::URL (makerWebAddress).toString (true) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);

        // The previous round ended with a failing opener, so both the list and the result are set
        // back before each target.
        opener_.opened.clear();
        opener_.result = juce::Result::ok();
        choose (c.id);
        EXPECT_EQ (opener_.opened, juce::StringArray (c.target));
        EXPECT_EQ (findModalAlert(), nullptr);

        // No opener on the machine: the user is told.
        opener_.result = juce::Result::fail ("No program to open it with");
        choose (c.id);
        auto* alert = findModalAlert();
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (klavortest::alertMessage (*alert), "No program to open it with");
        ASSERT_TRUE (answerAlert ("OK"));
    }
}

// The sizes come from the base size; the default is the editor's own size,
// not its window's, which in the standalone app includes the title bar.
TEST_F (PresetMenuTest, ResizesAndStoresTheEditorsOwnSize)
{
    struct Case
    {
        int id;
        int width, height;
    };

    // Each size has about twice the area of the one before: 460 x 375 is 172500 pixels, 650 x 530
    // is 344500, 919 x 750 is 689250 and 1300 x 1060 is 1378000.
    const Case cases[] = { { 4, 460, 375 }, { 5, 650, 530 }, { 6, 919, 750 }, { 7, 1300, 1060 } };

    // Larger than the largest editor, with the editor 24 pixels down as under a title bar. If the
    // window's size were stored by mistake, 1400 x 1200 would appear below.
    juce::Component window;
    window.setSize (1400, 1200);
    window.addAndMakeVisible (*editor_);
    editor_->setTopLeftPosition (0, 24);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        choose (c.id);
        EXPECT_EQ (editor_->getWidth(), c.width);
        EXPECT_EQ (editor_->getHeight(), c.height);
    }

    // The loop ended at X-Large, so Large is chosen again to have a known size for "Set current as
    // default".
    choose (6);
    choose (8);
    window.removeChildComponent (editor_.get());

    Varnek::EditorSettingsValues values;
    ASSERT_TRUE (Varnek::readSettingsValues (settingsFile(), values));
    EXPECT_EQ (values.defaultWidth, 919);
    EXPECT_EQ (values.defaultHeight, 750);
    // The running editor must hold the new default too, not just the settings file.
    EXPECT_EQ (editor_->defaultWidth_, 919);
}

// The menu the button opens: a dismissal runs nothing, and an editor closed
// under an open menu takes the menu with it.
TEST_F (PresetMenuTest, OpenMenuIsDismissedAndClosesWithTheEditor)
{
    // Closing must be the second round: it destroys the editor, and menu() could not be called
    // afterwards.
    for (const bool closeEditor : { false, true })
    {
        SCOPED_TRACE (closeEditor ? "editor closed" : "menu dismissed");
        menu().hamburger_->onClick();
        ASSERT_TRUE (klavortest::pumpUntil ([] { return klavortest::modalCount() == 1; }));

        if (closeEditor)
            editor_.reset();
        else
            juce::Component::getCurrentlyModalComponent()->exitModalState (0);

        EXPECT_TRUE (klavortest::pumpUntil ([] { return klavortest::modalCount() == 0; }));
        // Gives a late callback from the menu the chance to run, with the editor already gone in
        // the second round, before the checks that nothing was opened or asked.
        ASSERT_TRUE (deliverPendingMessages());
        EXPECT_TRUE (opener_.opened.isEmpty());
        EXPECT_TRUE (dialog_.requests.empty());
    }
}

// A save writes what was asked about: the values of the program and channel
// shown when the question (or the dialog) opened, and points that channel at
// the file. A host's program change before the answer changes neither.
TEST_F (PresetMenuTest, SaveWritesWhatWasAskedAboutAfterAProgramChange)
{
    const auto lead = presetFolder().getChildFile ("Lead.vdrnp");

    struct Case
    {
        const char* name;
        int item; // 1 "Save Preset", 2 "Save Preset As..."
    };

    for (const auto& c : { Case{ "Save Preset", 1 }, Case{ "Save Preset As onto the file", 2 } })
    {
        SCOPED_TRACE (c.name);
        writeFile (lead, "an older Lead");
        // Sets the programs back for the second round, which expects program 3 to have its initial
        // path again.
        processor_.initialisePrograms();
        // gainParam_ shows the current program's value, so each program is selected before its
        // gain is set: 0.9 in program 3, 0.2 in program 0. Program 0 stays selected and is the one
        // being saved.
        processor_.setCurrentProgram (3);
        *processor_.gainParam_ = 0.9f;
        processor_.setCurrentProgram (0);
        *processor_.gainParam_ = 0.2f;
        activePresetPath() = "Lead.vdrnp";
        dialog_.answer = lead;

        choose (c.item);
        ASSERT_NE (findModalAlert(), nullptr);
        // The change comes while the question is open. From here on gainParam_ reads 0.9, so a
        // save that took its values at the answer would store 0.9 and not 0.2.
        processor_.setCurrentProgram (3);
        ASSERT_TRUE (answerAlert ("YES"));

        KlavorDroviaAudioProcessor reader;
        const auto xml = Varnek::readXmlFile (lead);
        ASSERT_EQ (reader.loadStateXml (xml.get(), true), KlavorDroviaAudioProcessor::presetLoaded);
        EXPECT_FLOAT_EQ (reader.gainParam_->get(), 0.2f);
        // Program 0, which was asked about, gets the file; program 3, current at the answer, keeps
        // its path and its gain.
        EXPECT_EQ (processor_.programs_[0].presetPath[0].get(), lead.getFullPathName());
        EXPECT_EQ (processor_.programs_[3].presetPath[0].get(), "Distortion.vdrnp");
        EXPECT_FLOAT_EQ (processor_.gainParam_->get(), 0.9f);
    }
}

// "Save Preset As..." outside the preset folder writes the file, and the
// browser names it, without "*" until a knob moves; never the init preset.
TEST_F (PresetMenuTest, SaveAsOutsideTheFolderShowsTheFilesName)
{
    // Gives the browser an init preset that it could wrongly fall back to when the saved file is
    // not in its list.
    writeFile (presetFolder().getChildFile ("Init.vdrnp"), "init");
    editor_->topPanel_->presetList_->refreshPresetList();
    const auto outside = home_.getFolder().getChildFile ("Elsewhere/Mine.vdrnp");
    outside.getParentDirectory().createDirectory();
    // The extension is stripped, so the dialog answers "Elsewhere/Mine" and the menu has to add
    // it.
    dialog_.answer = outside.withFileExtension ({});

    choose (2);
    ASSERT_TRUE (outside.existsAsFile());
    EXPECT_EQ (activePresetPath().get(), outside.getFullPathName());

    // Called directly instead of waiting for the timer; the browser's text is brought up to date
    // there.
    editor_->timerCallback();
    EXPECT_EQ (browserCombo().getText(), "Mine");

    *processor_.gainParam_ = 0.1f;
    editor_->timerCallback();
    EXPECT_EQ (browserCombo().getText(), "Mine*");

    // The arrows step from before the list's first entry: the file is not in it.
    EXPECT_EQ (editor_->topPanel_->presetList_->indexOfPreset (activePresetPath().get()), -1);
}

// Every window the editor opens is centred on the editor, wherever it lies.
TEST_F (PresetMenuTest, WindowsOpenCentredOnTheEditor)
{
    editor_->setTopLeftPosition (40, 30);
    editor_->addToDesktop (0);
    editor_->setVisible (true);
    const auto centre = editor_->getScreenBounds().getCentre();

    // Allows one pixel of difference, because halving an odd width or height to whole pixels can
    // put two centres one apart.
    const auto expectCentred = [&centre] (juce::Component& window)
    {
        const auto offset = window.getScreenBounds().getCentre() - centre;
        EXPECT_LE (std::abs (offset.x), 1) << window.getScreenBounds().toString() << " editor " << centre.toString();
        EXPECT_LE (std::abs (offset.y), 1) << window.getScreenBounds().toString();
    };

    struct Case
    {
        const char* name;
        std::function<void()> open;
    };

    const Case cases[] = {
        { "newer version notice",
          [this]
          {
              KlavorDroviaAudioProcessor writer;
              auto xml = writer.createStateXml (true);
              // A version newer than the processor's own makes loading this otherwise valid preset
              // raise the notice.
              xml.getChildByName ("Properties")->setAttribute ("presetVersion", "1.1");
              const auto file = presetFolder().getChildFile ("Future.vdrnp");
              presetFolder().createDirectory();
              ASSERT_TRUE (xml.writeTo (file));
              auto& browser = *editor_->topPanel_->presetList_;
              // The file was written behind the browser's back; without a refresh indexOf would
              // not find it.
              browser.refreshPresetList();
              browser.loadPresetAtIndex (browser.presetFiles_.indexOf (file));
          } },
        { "User Manual not found", [this] { choose (9); } },
        { "cannot open",
          [this]
          {
              opener_.result = juce::Result::fail ("No program to open it with");
              choose (3);
          } },
        { "overwrite question",
          [this]
          {
              activePresetPath() = "Distortion.vdrnp";
              choose (1);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.open();
        auto* alert = findModalAlert();
        ASSERT_NE (alert, nullptr);
        expectCentred (*alert);
        // Closes the alert without choosing a button, so the overwrite question saves nothing.
        alert->exitModalState (0);

        // Until the alert's window is gone: JUCE centres a window without an
        // owner on the active window, which would hide a missing owner.
        ASSERT_TRUE (klavortest::pumpUntil ([] { return juce::TopLevelWindow::getNumTopLevelWindows() == 0; }));
    }

    // The save dialog asks to be centred on the editor.
    choose (2);
    ASSERT_FALSE (dialog_.requests.empty());
    EXPECT_EQ (dialog_.requests.back().centreOn, editor_.get());

    editor_->removeFromDesktop();
}

// JUCE's own save dialog, centred on the editor rather than on the screen.
TEST_F (PresetEditorTest, JucesSaveDialogIsCentredOnTheEditor)
{
    // This test uses the plain fixture, so it opens the editor itself and no scripted dialog
    // stands in for JUCE's.
    openEditor();
    editor_->setTopLeftPosition (40, 30);
    editor_->addToDesktop (0);
    editor_->setVisible (true);

    std::unique_ptr<juce::FileChooser> chooser;
    // The chooser belongs to the test and is filled in by the call. It has to live as long as its
    // box is open, so the box is closed first and the chooser reset after it.
    Varnek::launchSaveDialog (chooser, { "Save", presetFolder(), "*.vdrnp", editor_.get() }, [] (const juce::File&) {});
    auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (box, nullptr);

    const auto offset = box->getScreenBounds().getCentre() - editor_->getScreenBounds().getCentre();
    EXPECT_LE (std::abs (offset.x), 1) << box->getScreenBounds().toString();
    EXPECT_LE (std::abs (offset.y), 1) << box->getScreenBounds().toString();

    box->exitModalState (0);
    chooser.reset();
    editor_->removeFromDesktop();
}
} // namespace
