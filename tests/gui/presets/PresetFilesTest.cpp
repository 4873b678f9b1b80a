/*
 * Checks on real files where the product's folders lie, how factory presets reach the user's
 * preset folder, and how the settings file is read, written and recovered. The tests set up files
 * below GuiTest's temporary HOME, call the code and compare the result with what is on disk
 * afterwards. FactoryPresetsTest adds shorthand for the preset folders, and its install() returns
 * whether the copy may be recorded as done. The settings tests pass in a values struct that
 * reading fills in place, so its starting values show which fields a read left alone. Folder roots
 * are looked up from the environment when asked for, so a test must set its variables and files
 * before it asks.
 */
#include "gui/presets/PresetFiles.h"
#include "tests/gui/PresetTestTools.h"
#include "tests/support/ChildProcess.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <functional>
#include <optional>

namespace
{
using klavortest::GuiTest;
using klavortest::writeFile;

// The second argument is whichever root the test expects, HOME or the product root. A file outside
// that root gives a path with "../" or a full path, so it cannot match an expected relative path
// by accident.
juce::String relativeToHome (const juce::File& file, const juce::File& home) { return file.getRelativePathFrom (home); }

// Without KLAVOR_FOLDERS the product's folders follow JUCE's user documents
// folder (the XDG documents folder when the user set one, else ~/Documents)
// and the machine-wide folder, asked when needed: a test's HOME counts.
TEST_F (GuiTest, FoldersLieUnderTheUsersDocumentsAndTheMachineFolder)
{
    const auto& home = home_.getFolder();

    // Unset, empty and relative values must all lead to the same folders: a value that is not an
    // absolute path is ignored, not resolved against the working directory.
    for (const auto& variable : { std::optional<juce::String>(), std::optional<juce::String> (""),
                                  std::optional<juce::String> ("relative/folders") })
    {
        // Has to be in force before fromSystem() runs below, as the roots are read from the
        // environment at that moment.
        const klavortest::ScopedEnvironmentVariable unset ("KLAVOR_FOLDERS", variable);

        for (const bool userDirsFile : { false, true })
        {
            SCOPED_TRACE (juce::String (userDirsFile ? "with user-dirs.dirs, " : "without, ")
                          + (variable ? "KLAVOR_FOLDERS=\"" + *variable + "\"" : "no KLAVOR_FOLDERS"));

            const auto userDirs = home.getChildFile (".config/user-dirs.dirs");
            // The pass with user-dirs.dirs leaves its file behind, and the next variable value
            // starts with the pass without it. Left in place, the file would still lead to Papers
            // where Documents is expected.
            userDirs.deleteFile();

            if (userDirsFile)
            {
                // JUCE follows an entry in user-dirs.dirs only when it names an existing folder.
                // Without this one the documents folder would fall back to ~/Documents.
                home.getChildFile ("Papers").createDirectory();
                writeFile (userDirs, "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
            }

            const juce::String documents = userDirsFile ? "Papers" : "Documents";
            const auto folders = Varnek::Folders::fromSystem();

            EXPECT_EQ (relativeToHome (folders.userPresetFolder(), home), documents + "/Varnek/Presets/KlavorDrovia");
            // The flag makes no difference to the path here.
            EXPECT_EQ (folders.userPresetFolder (true), folders.userPresetFolder (false));
            EXPECT_EQ (relativeToHome (folders.settingsFile(), home),
                       documents + "/Varnek/Settings/KlavorDrovia.setting");
            // Stays below .config in both passes: unlike the presets and the other settings file,
            // it does not follow the documents folder.
            EXPECT_EQ (relativeToHome (folders.appSettingsFile(), home), ".config/KlavorDrovia/KlavorDrovia.settings");
            EXPECT_EQ (folders.factoryPresetFolder ("Ver.1.0.0").getFullPathName(),
                       "/opt/Varnek/Default Presets/KlavorDrovia/Ver.1.0.0");
            EXPECT_EQ (folders.userManual().getFullPathName(), "/opt/Varnek/User Manuals/KlavorDrovia Manual.pdf");

            // The free functions look the folders up for themselves, so they must agree with the
            // object built above under the same environment.
            EXPECT_EQ (getPresetFolder(), folders.userPresetFolder());
            EXPECT_EQ (getInitPresetFile ("vdrnp"), folders.userPresetFolder().getChildFile ("Init.vdrnp"));
        }
    }
}

// KLAVOR_FOLDERS (an absolute path) moves every root of the product below it,
// whatever HOME and the XDG folders say; every test runs that way.
TEST_F (GuiTest, FolderRootsVariableMovesEveryFolder)
{
    const auto& home = home_.getFolder();
    // A HOME and an XDG entry that would give other folders, so the expectations below hold only
    // if the variable wins over both.
    home.getChildFile ("Papers").createDirectory();
    writeFile (home.getChildFile (".config/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");

    const auto root = home_.getProductFolders();
    const auto folders = Varnek::getFolders();

    // Below the root, "Documents" stands in for the user's documents folder, "Application Data"
    // for ~/.config and "Common Application Data" for /opt. The rest of each path is the same as
    // without the variable.
    EXPECT_EQ (relativeToHome (folders.userPresetFolder(), root), "Documents/Varnek/Presets/KlavorDrovia");
    EXPECT_EQ (relativeToHome (folders.settingsFile(), root), "Documents/Varnek/Settings/KlavorDrovia.setting");
    EXPECT_EQ (relativeToHome (folders.appSettingsFile(), root), "Application Data/KlavorDrovia/KlavorDrovia.settings");
    EXPECT_EQ (relativeToHome (folders.factoryPresetFolder ("Ver.1.0.0"), root),
               "Common Application Data/Varnek/Default Presets/KlavorDrovia/Ver.1.0.0");
    EXPECT_EQ (relativeToHome (folders.userManual(), root),
               "Common Application Data/Varnek/User Manuals/KlavorDrovia Manual.pdf");
    EXPECT_EQ (getPresetFolder(), folders.userPresetFolder());

    // Read when asked: another value takes effect at once.
    const klavortest::TemporaryProductFolders other;
    EXPECT_TRUE (Varnek::getFolders().userManual().isAChildOf (other.getFolder()));
}

TEST_F (GuiTest, CreateUserPresetFolderMakesTheFolderOnce)
{
    const auto folder = getPresetFolder();
    // Without this check a folder that was already there would make the first call look as if it
    // had worked.
    ASSERT_FALSE (folder.exists());

    createUserPresetFolder();
    ASSERT_TRUE (folder.isDirectory());

    writeFile (folder.getChildFile ("Mine.vdrnp"), "mine");
    // The second call finds the folder with a file in it and must leave both alone.
    createUserPresetFolder();
    EXPECT_EQ (folder.getChildFile ("Mine.vdrnp").loadFileAsString(), "mine");
}

TEST_F (GuiTest, AppSettingsAreWrittenOnlyWhenMissing)
{

    juce::ValueTree tree ("settings");
    tree.setProperty ("size", 3, nullptr);

    // Filled in by the call: it comes back as the path of the settings file, whether or not
    // anything was written.
    juce::File file;
    writeAppSettingsIfMissing (tree, file);
    EXPECT_EQ (file, Varnek::getFolders().appSettingsFile());
    ASSERT_TRUE (file.existsAsFile());
    // The false makes the order of attributes count as well.
    EXPECT_TRUE (juce::parseXML (file)->isEquivalentTo (tree.createXml().get(), false));

    // 4 now differs from the 3 on disk, so a second call that wrote the file would be seen as 4
    // below.
    tree.setProperty ("size", 4, nullptr);
    writeAppSettingsIfMissing (tree, file);
    EXPECT_EQ (juce::parseXML (file)->getIntAttribute ("size"), 3);
}

//==============================================================================
// The factory folders and the user preset folder in the test's temporary folders.
class FactoryPresetsTest : public GuiTest
{
protected:
    juce::File versioned() const { return folders_.factoryPresetFolder ("Ver.1.0.0"); }
    // Used when the folder for this version has no presets to give.
    juce::File fallback() const { return folders_.factoryPresetFolder ("All"); }
    juce::File user() const { return folders_.userPresetFolder(); }

    // True means the caller may record the copy as done. That covers presets kept because the user
    // already had them and a copy recorded earlier, but neither a copy from the fallback nor a
    // failed one.
    bool install (bool force, bool alreadyCopied)
    {
        return Varnek::installFactoryPresets (folders_, force, alreadyCopied);
    }

    // Read once, when the fixture object is built and after its GuiTest base. A test that changed
    // the roots later would still work with these.
    const Varnek::Folders folders_ = Varnek::getFolders();
};

TEST_F (FactoryPresetsTest, FirstCopyTakesThisVersionsPresetsNotTheFallback)
{
    writeFile (versioned().getChildFile ("Crunch.vdrnp"), "crunch");
    // Lies in a sub-folder, to show that the copy goes down the tree and keeps its layout.
    writeFile (versioned().getChildFile ("Leads/Lead 2.vdrnp"), "lead");
    writeFile (fallback().getChildFile ("Old.vdrnp"), "old");

    EXPECT_TRUE (install (false, false));

    EXPECT_EQ (user().getChildFile ("Crunch.vdrnp").loadFileAsString(), "crunch");
    EXPECT_EQ (user().getChildFile ("Leads/Lead 2.vdrnp").loadFileAsString(), "lead");
    EXPECT_FALSE (user().getChildFile ("Old.vdrnp").exists());
}

TEST_F (FactoryPresetsTest, FallbackFillsOnlyAMissingFolderAndIsNotRecorded)
{
    writeFile (fallback().getChildFile ("Old.vdrnp"), "old");

    // False although the file was copied: presets from the fallback do not count as this
    // version's, so a later opening may still take the real ones.
    EXPECT_FALSE (install (false, false));
    EXPECT_EQ (user().getChildFile ("Old.vdrnp").loadFileAsString(), "old");

    // The folder exists now: the next opening copies nothing from the fallback.
    writeFile (fallback().getChildFile ("Older.vdrnp"), "older");
    EXPECT_FALSE (install (false, false));
    EXPECT_FALSE (user().getChildFile ("Older.vdrnp").exists());

    // Forced, the fallback fills in what is missing.
    EXPECT_FALSE (install (true, false));
    EXPECT_TRUE (user().getChildFile ("Older.vdrnp").exists());
}

TEST_F (FactoryPresetsTest, AUsersFileOfTheSameNameIsKept)
{
    writeFile (versioned().getChildFile ("Crunch.vdrnp"), "factory crunch");
    writeFile (versioned().getChildFile ("Clean.vdrnp"), "factory clean");
    writeFile (user().getChildFile ("Crunch.vdrnp"), "my crunch");

    // The passes build on each other. The first keeps Crunch and adds Clean; the second, forced,
    // finds both in place, replaces neither and still reports success.
    for (const bool force : { false, true })
    {
        EXPECT_TRUE (install (force, false));
        EXPECT_EQ (user().getChildFile ("Crunch.vdrnp").loadFileAsString(), "my crunch");
        EXPECT_EQ (user().getChildFile ("Clean.vdrnp").loadFileAsString(), "factory clean");
    }
}

TEST_F (FactoryPresetsTest, OnceRecordedNothingIsCopiedUnlessForced)
{
    writeFile (versioned().getChildFile ("Crunch.vdrnp"), "crunch");

    // True here only repeats that the copy is done. The user folder is not even created, so
    // presets a user has deleted do not come back.
    EXPECT_TRUE (install (false, true));
    EXPECT_FALSE (user().exists());

    EXPECT_TRUE (install (true, true));
    EXPECT_TRUE (user().getChildFile ("Crunch.vdrnp").existsAsFile());
}

TEST_F (FactoryPresetsTest, AFailedCopyIsNotRecorded)
{
    writeFile (versioned().getChildFile ("Crunch.vdrnp"), "crunch");
    writeFile (fallback().getChildFile ("Old.vdrnp"), "old");

    // A file where the user preset folder belongs: nothing can be copied.
    writeFile (user(), "in the way");

    // Both sources have presets to offer, yet the result is false, so the next opening tries
    // again. The file in the way is not removed to make room.
    EXPECT_FALSE (install (false, false));
    EXPECT_TRUE (user().existsAsFile());
}

// A link in the user's folder named like a factory preset (one that leads to
// a drive that is not mounted, or to a file) is the user's: never deleted nor
// replaced, and the copy counts as done.
TEST_F (FactoryPresetsTest, ALinkOfAPresetsNameIsKept)
{
    writeFile (versioned().getChildFile ("Init.vdrnp"), "factory init");
    writeFile (versioned().getChildFile ("Crunch.vdrnp"), "factory crunch");
    writeFile (versioned().getChildFile ("Clean.vdrnp"), "factory clean");
    const auto mine = home_.getFolder().getChildFile ("Mine.vdrnp");
    writeFile (mine, "mine");
    user().createDirectory();

    const auto init = user().getChildFile ("Init.vdrnp");
    const auto crunch = user().getChildFile ("Crunch.vdrnp");
    // The target does not exist, and a plain existence check follows links, so it would call this
    // name free. The copy has to look at the link itself.
    ASSERT_EQ (::symlink ("/media/unmounted/Init.vdrnp", init.getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink (mine.getFullPathName().toRawUTF8(), crunch.getFullPathName().toRawUTF8()), 0);
    // Confirms that the link resolves before the copy runs, so the same text afterwards means it
    // was left alone.
    ASSERT_EQ (crunch.loadFileAsString(), "mine");

    EXPECT_TRUE (install (false, false));
    EXPECT_TRUE (init.isSymbolicLink());
    EXPECT_EQ (init.getLinkedTarget().getFullPathName(), "/media/unmounted/Init.vdrnp");
    EXPECT_TRUE (crunch.isSymbolicLink());
    // Catches two mistakes at once: a link replaced by the factory file, and a copy written
    // through the link into Mine.vdrnp. Either would read "factory crunch".
    EXPECT_EQ (crunch.loadFileAsString(), "mine");
    EXPECT_EQ (user().getChildFile ("Clean.vdrnp").loadFileAsString(), "factory clean");
}

//==============================================================================
TEST_F (GuiTest, SettingsFileVariants)
{
    struct Case
    {
        const char* name;
        const char* text; // nullptr: no file
        // The expected result of the read; the fields after it are the expected values.
        bool readable;
        int width, height;
        bool copied;
    };

    // Reading starts from 919 x 750 and copied, so "kept" is told from "defaulted".
    const Case cases[] = {
        { "missing file", nullptr, false, 919, 750, true },
        { "not XML", "this is not a settings file", false, 919, 750, true },
        { "flag only", "<varnekPluginProperty><PresetProperties v100Copied=\"false\"/></varnekPluginProperty>", true,
          919, 750, false },
        { "size only",
          "<varnekPluginProperty><PluginProperties defaultWidth=\"1300\" defaultHeight=\"1060\"/>"
          "</varnekPluginProperty>",
          true, 1300, 1060, true },
        { "other root tag",
          "<somethingElse><PluginProperties defaultWidth=\"460\" defaultHeight=\"375\"/>"
          "<PresetProperties v100Copied=\"false\"/></somethingElse>",
          true, 460, 375, false },
        { "width missing", "<a><PluginProperties defaultHeight=\"600\"/></a>", true, 650, 600, true },
        { "flag element without the flag", "<a><PresetProperties/></a>", true, 919, 750, false },
        { "yes", "<a><PresetProperties v100Copied=\"yes\"/></a>", true, 919, 750, true },
        { "0", "<a><PresetProperties v100Copied=\"0\"/></a>", true, 919, 750, false },
        { "1 after white space", "<a><PresetProperties v100Copied=\" 1\"/></a>", true, 919, 750, true },
        { "huge numbers saturate",
          "<a><PluginProperties defaultWidth=\"99999999999\" defaultHeight=\"-99999999999\"/></a>", true, INT_MAX,
          INT_MIN, true },
        { "inline DTD refused", "<!DOCTYPE a [<!ENTITY x \"1\">]><a><PluginProperties defaultWidth=\"&x;\"/></a>",
          false, 919, 750, true },
    };

    const auto file = home_.getFolder().getChildFile ("settings.xml");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Lets a case without text find no file wherever it stands in the table.
        file.deleteFile();

        if (c.text != nullptr)
            writeFile (file, c.text);

        Varnek::EditorSettingsValues values{ 919, 750, true };
        EXPECT_EQ (Varnek::readSettingsValues (file, values), c.readable);
        EXPECT_EQ (values.defaultWidth, c.width);
        EXPECT_EQ (values.defaultHeight, c.height);
        EXPECT_EQ (values.defaultsCopied, c.copied);
    }
}

TEST_F (GuiTest, AnOversizedSettingsFileIsNotRead)
{
    const auto file = home_.getFolder().getChildFile ("settings.xml");
    const juce::String element = "<PluginProperties defaultWidth=\"1300\" defaultHeight=\"1060\"/>";
    // White space inside the root element keeps the XML valid with the same content, so size alone
    // decides. The padding by itself is 262144 bytes.
    const juce::String padding = juce::String::repeatedString (" ", 256 * 1024);

    for (const bool oversized : { false, true })
    {
        writeFile (file, "<a>" + element + (oversized ? padding : juce::String()) + "</a>");
        Varnek::EditorSettingsValues values;
        // Reading must succeed exactly when the file is not oversized, hence the comparison for
        // inequality.
        EXPECT_NE (Varnek::readSettingsValues (file, values), oversized);
        // 650 is the width a new values struct starts with, so it shows that the refused file set
        // nothing.
        EXPECT_EQ (values.defaultWidth, oversized ? 650 : 1300);
    }
}

TEST_F (GuiTest, SettingsFileIsWrittenInItsFormat)
{
    const auto file = home_.getFolder().getChildFile ("Documents/Varnek/Settings/KlavorDrovia.setting");

    // Nothing in this test creates the folders on the path; the update has to do it.
    ASSERT_TRUE (Varnek::updateSettingsFile (file, { 919, 750, true }, Varnek::allSettingsFields));

    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (file.loadFileAsString().startsWith ("<?xml"));
    EXPECT_EQ (xml->getTagName(), "varnekPluginProperty");
    // Ends the test on a mismatch, because getChildElement() gives null for a missing child and
    // the lines below dereference it.
    ASSERT_EQ (xml->getNumChildElements(), 2);

    const auto* plugin = xml->getChildElement (0);
    EXPECT_EQ (plugin->getTagName(), "PluginProperties");
    // The attributes are then compared by index, so their order, width before height, is part of
    // the format.
    ASSERT_EQ (plugin->getNumAttributes(), 2);
    EXPECT_EQ (plugin->getAttributeName (0), "defaultWidth");
    EXPECT_EQ (plugin->getAttributeValue (0), "919");
    EXPECT_EQ (plugin->getAttributeName (1), "defaultHeight");
    EXPECT_EQ (plugin->getAttributeValue (1), "750");

    const auto* presets = xml->getChildElement (1);
    EXPECT_EQ (presets->getTagName(), "PresetProperties");
    EXPECT_EQ (presets->getStringAttribute ("v100Copied"), "true");
}

// Two editors share one settings file: each writes back only what it changed.
TEST_F (GuiTest, SettingsUpdateKeepsTheFieldsNotGiven)
{
    struct Case
    {
        const char* name;
        // Names the parts of the given values to write, as flags; 0 writes none and is still a
        // success.
        int fields;
        Varnek::EditorSettingsValues expected;
    };

    const Varnek::EditorSettingsValues onDisk{ 919, 750, true };
    // Differs from onDisk in every value, so each one read back shows where it came from. With the
    // size field alone, 460 x 375 comes from here and the flag stays true from disk.
    const Varnek::EditorSettingsValues written{ 460, 375, false };

    const Case cases[] = {
        { "nothing", 0, onDisk },
        { "size", Varnek::defaultSizeField, { 460, 375, true } },
        { "copied flag", Varnek::defaultsCopiedField, { 919, 750, false } },
        { "both", Varnek::allSettingsFields, written },
    };

    const auto file = home_.getFolder().getChildFile ("settings.xml");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Puts the file back to the same start, as the case before may have changed it.
        ASSERT_TRUE (Varnek::updateSettingsFile (file, onDisk, Varnek::allSettingsFields));
        ASSERT_TRUE (Varnek::updateSettingsFile (file, written, c.fields));

        Varnek::EditorSettingsValues values;
        ASSERT_TRUE (Varnek::readSettingsValues (file, values));
        EXPECT_EQ (values.defaultWidth, c.expected.defaultWidth);
        EXPECT_EQ (values.defaultHeight, c.expected.defaultHeight);
        EXPECT_EQ (values.defaultsCopied, c.expected.defaultsCopied);
    }
}

// A settings file the reader refuses is never written over: its backup takes
// its place, and when the settings are next written it is set aside whole.
TEST_F (GuiTest, ARefusedSettingsFileIsSetAsideNotWrittenOver)
{
    const auto file = home_.getFolder().getChildFile ("Settings/KlavorDrovia.setting");
    const auto aside = file.getSiblingFile ("KlavorDrovia.setting.unreadable");

    struct Case
    {
        const char* name;
        // Takes the text of a well-formed settings file and returns the damaged text to put in its
        // place.
        std::function<juce::String (const juce::String&)> damage;
        bool backup;
    };

    const Case cases[] = {
        { "an undeclared entity", [] (const juce::String& t) { return t.replace ("750", "750&nbsp;"); }, true },
        { "cut short", [] (const juce::String& t) { return t.substring (0, t.length() / 2); }, true },
        { "empty", [] (const juce::String&) { return juce::String(); }, true },
        { "an undeclared entity, no backup", [] (const juce::String& t) { return t.replace ("750", "750&nbsp;"); },
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // This write also leaves a backup, and that backup holds the new values, not the earlier
        // ones. From the second case on the file still has the 1300 of the case before, yet the
        // backup must give 919.
        ASSERT_TRUE (Varnek::updateSettingsFile (file, { 919, 750, true }, Varnek::allSettingsFields));
        const auto damaged = c.damage (file.loadFileAsString());
        // The null line ending keeps the text as it is, so it can be compared exactly with what is
        // found later.
        ASSERT_TRUE (file.replaceWithText (damaged, false, false, nullptr));

        if (!c.backup)
        {
            ASSERT_TRUE (file.getSiblingFile ("KlavorDrovia.setting.backup").deleteFile());
        }

        // None of these equals what was written above. With a backup they become 919 and true;
        // without one they stay 460 and false.
        Varnek::EditorSettingsValues values{ 460, 375, false };
        EXPECT_EQ (Varnek::readSettingsFile (file, values),
                   c.backup ? Varnek::SettingsFileState::readFromBackup : Varnek::SettingsFileState::refused);
        EXPECT_EQ (values.defaultWidth, c.backup ? 919 : 460);
        EXPECT_EQ (values.defaultsCopied, c.backup);
        // Reading repairs nothing on disk; the damaged file is moved only by the next write.
        EXPECT_EQ (file.loadFileAsString(), damaged);

        // Only the size is written: the flag comes from what the editor read.
        ASSERT_TRUE (
            Varnek::updateSettingsFile (file, { 1300, 1060, values.defaultsCopied }, Varnek::defaultSizeField));
        EXPECT_EQ (aside.loadFileAsString(), damaged);

        Varnek::EditorSettingsValues written;
        // The file is readable again by itself, without help from the backup.
        EXPECT_EQ (Varnek::readSettingsFile (file, written), Varnek::SettingsFileState::read);
        EXPECT_EQ (written.defaultWidth, 1300);
        EXPECT_EQ (written.defaultsCopied, c.backup);
        // Removed so that the next case has to produce its own.
        ASSERT_TRUE (aside.deleteFile());
    }

    // One that cannot be set aside is not written over either.
    const auto folder = file.getParentDirectory();
    writeFile (file, "<damaged");
    // Runs in a child process, whose exit code brings the result back: 1 for written, 0 for
    // refused, 50 when the folder could not be prepared.
    const int written = klavortest::runInChild (
        { std::nullopt, home_.getFolder() },
        [&]
        {
            // Mode 0555 takes away write permission on the folder, so no entry in it can be
            // created, renamed or removed, and the damaged file cannot be moved aside.
            if (::chmod (folder.getFullPathName().toRawUTF8(), 0555) != 0)
                return 50;

            return Varnek::updateSettingsFile (file, { 1300, 1060, true }, Varnek::allSettingsFields) ? 1 : 0;
        });
    ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
    EXPECT_EQ (written, 0);
    EXPECT_EQ (file.loadFileAsString(), "<damaged");
}

// A settings file the user linked elsewhere, or made private, stays so.
TEST_F (GuiTest, SettingsFileKeepsItsLinkAndPermissions)
{
    const auto target = home_.getFolder().getChildFile ("Synced/KlavorDrovia.setting");
    const auto file = home_.getFolder().getChildFile ("Settings/KlavorDrovia.setting");
    // An empty root element is enough for the reader to accept the file, so the update treats it
    // as settings and does not set it aside.
    writeFile (target, "<varnekPluginProperty/>");
    // Narrower than a newly created file usually gets, so a replacement that did not carry the
    // mode over would show.
    ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0600), 0);
    file.getParentDirectory().createDirectory();
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()), 0);

    ASSERT_TRUE (Varnek::updateSettingsFile (file, { 919, 750, true }, Varnek::allSettingsFields));
    // Renaming a new file over this path would have turned the link into a regular file.
    EXPECT_TRUE (file.isSymbolicLink());
    struct stat info;
    ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &info), 0);
    // The mask drops the file type and keeps the permission bits along with setuid, setgid and
    // sticky.
    EXPECT_EQ (info.st_mode & 07777, 0600u);
    Varnek::EditorSettingsValues values;
    // Read by the target's own path, to prove that the new values arrived there.
    ASSERT_TRUE (Varnek::readSettingsValues (target, values));
    EXPECT_EQ (values.defaultWidth, 919);
}

TEST_F (GuiTest, UnwritableSettingsFileIsReported)
{
    // A file where the settings folder belongs.
    writeFile (home_.getFolder().getChildFile ("Settings"), "in the way");
    // The parent folder cannot be created because a regular file has its name. The values do not
    // matter here, so defaults are passed.
    EXPECT_FALSE (Varnek::updateSettingsFile (home_.getFolder().getChildFile ("Settings/KlavorDrovia.setting"), {},
                                              Varnek::allSettingsFields));
}
} // namespace
