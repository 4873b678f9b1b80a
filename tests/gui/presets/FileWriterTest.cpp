// The product's one file writer (settings files, preset saves, the factory
// copy) on a disk that fills up, through links, over files the user may not
// write, and beside names that must stay.

#include "gui/presets/FileWriter.h"
#include "tests/gui/PresetTestTools.h"
#include "tests/support/ChildProcess.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace
{
using klavortest::GuiTest;
using klavortest::writeFile;

juce::MemoryBlock textOfSize (std::size_t size, char fill)
{
    juce::MemoryBlock block (size, false);
    block.fillWith ((juce::uint8) fill);
    return block;
}

juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

mode_t modeOf (const juce::File& file)
{
    struct stat info;
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? info.st_mode : 0;
}

// Every name in the folder, hidden ones too: a temporary file left behind would be one.
juce::String namesIn (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& entry : std::filesystem::directory_iterator (folder.getFullPathName().toStdString()))
        names.add (juce::String (entry.path().filename().string()));

    names.sort (false);
    return names.joinIntoString ("|");
}

class FileWriterTest : public GuiTest
{
protected:
    FileWriterTest() { folder_.createDirectory(); }

    const juce::File folder_ = home_.getFolder().getChildFile ("written");
};

// Writes that stop short at every point (the file size limit of a child
// process, as a disk that fills up): the file is replaced whole or stays as it
// was, to the inode, and nothing is left beside it.
TEST_F (FileWriterTest, AFileIsReplacedWholeOrNotAtAll)
{
    const auto file = folder_.getChildFile ("Lead.vdrnp");
    const auto before = textOfSize (24 * 1024, 'a');
    const auto after = textOfSize (30 * 1024, 'b');

    for (const rlim_t limit :
         { (rlim_t) 0, (rlim_t) 1, (rlim_t) 16384, (rlim_t) 24 * 1024, (rlim_t) 30 * 1024 - 1, (rlim_t) 30 * 1024 })
    {
        SCOPED_TRACE ((int) limit);
        ASSERT_TRUE (file.replaceWithData (before.getData(), before.getSize()));
        const auto stamp = Varnek::fileStampOf (file);

        const int written = klavortest::runInChild (
            { limit, std::nullopt },
            [&] { return Varnek::writeFileChecked (file, after.getData(), after.getSize()).wasOk() ? 1 : 0; });

        ASSERT_GE (written, 0);
        EXPECT_EQ (written == 1, limit >= after.getSize());
        EXPECT_TRUE (contentOf (file) == (written == 1 ? after : before));

        if (written == 0)
        {
            EXPECT_TRUE (Varnek::fileStampOf (file) == stamp);
        }

        EXPECT_EQ (namesIn (folder_), "Lead.vdrnp");
    }
}

// A link is written through, to the file it leads to, which keeps its
// permission bits; a file the user may not write is not replaced.
TEST_F (FileWriterTest, LinksAndPermissionsAreKept)
{
    const auto elsewhere = home_.getFolder().getChildFile ("elsewhere");
    const auto target = elsewhere.getChildFile ("KlavorDrovia.setting");
    writeFile (target, "old");
    ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0640), 0);

    struct Case
    {
        const char* name;
        juce::String linkText;
    };

    const Case cases[] = {
        { "absolute link", target.getFullPathName() },
        { "relative link", "../elsewhere/KlavorDrovia.setting" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto link = folder_.getChildFile ("KlavorDrovia.setting");
        link.deleteFile();
        ASSERT_EQ (::symlink (c.linkText.toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

        ASSERT_TRUE (Varnek::writeFileChecked (link, c.name, std::strlen (c.name)).wasOk());
        EXPECT_TRUE (link.isSymbolicLink());
        EXPECT_EQ (link.getLinkedTarget(), target);
        EXPECT_EQ (target.loadFileAsString(), c.name);
        EXPECT_EQ (modeOf (target) & 07777, 0640u);
        EXPECT_EQ (namesIn (folder_), "KlavorDrovia.setting");
        EXPECT_EQ (namesIn (elsewhere), "KlavorDrovia.setting");
    }

    // A link that leads nowhere yet: the file is made where it leads.
    ASSERT_TRUE (target.deleteFile());
    const auto link = folder_.getChildFile ("KlavorDrovia.setting");
    ASSERT_TRUE (Varnek::writeFileChecked (link, "new", 3).wasOk());
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (target.loadFileAsString(), "new");

    // Read-only, for an ordinary user (root may write anything).
    ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0444), 0);
    const int replaced =
        klavortest::runInChild ({ std::nullopt, home_.getFolder() },
                                [&] { return Varnek::writeFileChecked (link, "newer", 5).wasOk() ? 1 : 0; });
    EXPECT_EQ (replaced, 0);
    EXPECT_EQ (target.loadFileAsString(), "new");
    EXPECT_EQ (modeOf (target) & 07777, 0444u);
}

// Where names must stay (the factory copy): anything of that name is left
// alone, a link that leads nowhere (to a drive that is not mounted) too.
TEST_F (FileWriterTest, KeepingWritesOnlyWhereNothingIs)
{
    const auto file = folder_.getChildFile ("Mine.vdrnp");
    const auto dangling = folder_.getChildFile ("Init.vdrnp");
    const auto linked = folder_.getChildFile ("Linked.vdrnp");
    writeFile (file, "mine");
    ASSERT_EQ (::symlink ("/media/unmounted/Init.vdrnp", dangling.getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink (file.getFullPathName().toRawUTF8(), linked.getFullPathName().toRawUTF8()), 0);

    for (const auto& taken : { file, dangling, linked })
    {
        SCOPED_TRACE (taken.getFileName());
        EXPECT_TRUE (Varnek::writeFileChecked (taken, "factory", 7, Varnek::ExistingFile::keep).failed());
    }

    EXPECT_EQ (file.loadFileAsString(), "mine");
    EXPECT_EQ (dangling.getLinkedTarget().getFullPathName(), "/media/unmounted/Init.vdrnp");
    EXPECT_EQ (linked.getLinkedTarget(), file);
    EXPECT_EQ (namesIn (folder_), "Init.vdrnp|Linked.vdrnp|Mine.vdrnp");

    const auto fresh = folder_.getChildFile ("Fresh.vdrnp");
    ASSERT_TRUE (Varnek::writeFileChecked (fresh, "factory", 7, Varnek::ExistingFile::keep).wasOk());
    EXPECT_EQ (fresh.loadFileAsString(), "factory");
}

// A file set aside keeps its name and content beside it, never over one set
// aside before.
TEST_F (FileWriterTest, FilesSetAsideNeverReplaceEachOther)
{
    const auto file = folder_.getChildFile ("KlavorDrovia.setting");

    for (const char* text : { "first", "second", "third" })
    {
        writeFile (file, text);
        ASSERT_TRUE (Varnek::moveFileAside (file, ".unreadable").wasOk());
        EXPECT_FALSE (file.exists());
    }

    juce::StringArray texts;

    for (const auto& aside : folder_.findChildFiles (juce::File::findFiles, false, "*.unreadable"))
        texts.add (aside.loadFileAsString());

    texts.sort (false);
    EXPECT_EQ (texts.joinIntoString ("|"), "first|second|third");
    EXPECT_EQ (folder_.getChildFile ("KlavorDrovia.setting.unreadable").loadFileAsString(), "first");
    EXPECT_TRUE (Varnek::moveFileAside (file, ".unreadable").failed());
}
} // namespace
