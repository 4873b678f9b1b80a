// What a user's folders can hold besides presets: named pipes, links to large
// trees, folders nobody may read. None of it may stall the message thread or
// be taken for success.

#include "tests/gui/presets/PresetEditorFixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

namespace
{
using klavortest::PresetEditorTest;
using klavortest::writeFile;

// Named pipes for a test. Should a reader block on one, a watchdog opens it
// for writing after a deadline and closes it again, so the reader sees the end
// of the file and the test fails instead of hanging.
class Pipes
{
public:
    ~Pipes()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex_);
            done_ = true;
        }
        wake_.notify_all();

        if (watchdog_.joinable())
            watchdog_.join();
    }

    void make (const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0644), 0) << file.getFullPathName();
        paths_.push_back (file.getFullPathName().toStdString());
    }

    void arm()
    {
        watchdog_ = std::thread (
            [this]
            {
                std::unique_lock<std::mutex> lock (mutex_);

                while (!wake_.wait_for (lock, std::chrono::seconds (2), [this] { return done_; }))
                    for (const auto& path : paths_)
                        if (const int descriptor = ::open (path.c_str(), O_WRONLY | O_NONBLOCK); descriptor >= 0)
                        {
                            unblocked = true; // a reader was waiting on it
                            ::close (descriptor);
                        }
            });
    }

    std::atomic<bool> unblocked{ false };

private:
    std::vector<std::string> paths_;
    std::thread watchdog_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
};

// The reader takes regular files only, links resolved; pipes, devices and
// folders are refused unread, whatever their name.
TEST_F (PresetEditorTest, XmlReaderTakesRegularFilesOnly)
{
    const auto folder = home_.getFolder().getChildFile ("Files");
    const auto valid = folder.getChildFile ("Valid.vdrnp");
    writePreset (valid, 0.25f);

    Pipes pipes;
    pipes.make (folder.getChildFile ("Pipe.vdrnp"));
    ASSERT_EQ (::symlink (folder.getChildFile ("Pipe.vdrnp").getFullPathName().toRawUTF8(),
                          folder.getChildFile ("LinkToPipe.vdrnp").getFullPathName().toRawUTF8()),
               0);
    ASSERT_EQ (::symlink (valid.getFullPathName().toRawUTF8(),
                          folder.getChildFile ("LinkToValid.vdrnp").getFullPathName().toRawUTF8()),
               0);
    folder.getChildFile ("Folder.vdrnp").createDirectory();
    pipes.arm();

    struct Case
    {
        juce::File file;
        bool read;
    };

    const Case cases[] = {
        { valid, true },
        { folder.getChildFile ("LinkToValid.vdrnp"), true },
        { folder.getChildFile ("Pipe.vdrnp"), false },
        { folder.getChildFile ("LinkToPipe.vdrnp"), false },
        { juce::File ("/dev/zero"), false },
        { juce::File ("/dev/null"), false },
        { folder.getChildFile ("Folder.vdrnp"), false },
        { folder.getChildFile ("Missing.vdrnp"), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFullPathName());
        EXPECT_EQ (Varnek::isRegularFile (c.file), c.read);
        EXPECT_EQ (Varnek::readXmlFile (c.file) != nullptr, c.read);
    }

    EXPECT_FALSE (pipes.unblocked);
}

// A pipe in place of the init preset, of a listed preset or of the settings
// file: the editor opens, lists the pipes as names, and neither a browser
// press nor choosing one blocks.
TEST_F (PresetEditorTest, PipesInTheUsersFoldersBlockNothing)
{
    writePreset (presetFolder().getChildFile ("Lead.vdrnp"), 0.25f);

    Pipes pipes;
    pipes.make (presetFolder().getChildFile ("Init.vdrnp"));
    pipes.make (presetFolder().getChildFile ("Sub/Pipe.vdrnp"));
    pipes.make (settingsFile());
    pipes.arm();

    activePresetPath() = "Init.vdrnp";
    openEditor();
    editor_->timerCallback();

    auto& browser = *editor_->topPanel_->presetList_;
    EXPECT_EQ (browser.presetFiles_.size(), 3);

    for (int index = 0; index < browser.presetFiles_.size(); ++index)
    {
        SCOPED_TRACE (index);
        browser.comboBox_->setSelectedItemIndex (index, juce::sendNotificationSync);
        editor_->timerCallback();
    }

    EXPECT_EQ (processor_.gainParam_->get(), 0.25f);
    EXPECT_EQ (editor_->defaultWidth_, 650);
    EXPECT_FALSE (pipes.unblocked);
}

// A pipe among the factory presets is left out of the copy.
TEST_F (PresetEditorTest, APipeAmongTheFactoryPresetsIsNotCopied)
{
    writePreset (factoryFolder ("Ver.1.0.0").getChildFile ("Crunch.vdrnp"), 0.5f);
    Pipes pipes;
    pipes.make (factoryFolder ("Ver.1.0.0").getChildFile ("Pipe.vdrnp"));
    pipes.arm();

    openEditor();

    EXPECT_TRUE (presetFolder().getChildFile ("Crunch.vdrnp").existsAsFile());
    EXPECT_FALSE (presetFolder().getChildFile ("Pipe.vdrnp").exists());
    EXPECT_FALSE (pipes.unblocked);
}
} // namespace

namespace
{
using Browser = Varnek::List::Preset<KlavorDroviaAudioProcessor, KlavorDroviaAudioProcessorEditor>;

// A link to a large tree of the system is not followed: it leads out of the
// preset folder. It shows as an empty sub-menu, and nothing from the tree is
// listed.
TEST_F (PresetEditorTest, ALinkOutOfThePresetFolderIsNotFollowed)
{
    writePreset (presetFolder().getChildFile ("Lead.vdrnp"), 0.25f);
    const auto outside = home_.getFolder().getChildFile ("Elsewhere");
    writePreset (outside.getChildFile ("Stray.vdrnp"), 0.5f);

    for (const auto& [name, target] : { std::pair<const char*, juce::File>{ "System", juce::File ("/usr") },
                                        { "Root", juce::File ("/") },
                                        { "Elsewhere", outside } })
        ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(),
                              presetFolder().getChildFile (name).getFullPathName().toRawUTF8()),
                   0);

    openEditor();
    auto& browser = *editor_->topPanel_->presetList_;

    const juce::StringArray expected{ "0 Elsewhere (disabled)", "0 Root (disabled)", "0 System (disabled)", "1 Lead" };
    EXPECT_EQ (klavortest::menuLines (*browser.comboBox_->getRootMenu()), expected);
    ASSERT_EQ (browser.presetFiles_.size(), 1);
    EXPECT_EQ (browser.presetFiles_[0], presetFolder().getChildFile ("Lead.vdrnp"));
}

// A folder inside the preset folder with more entries than a scan reads: the
// list stops there and says so once, at its end.
TEST_F (PresetEditorTest, AScanStopsAtItsLimitAndSaysSoOnce)
{
    const int files = Browser::maxScanEntries + 100;
    const auto crowd = presetFolder().getChildFile ("Crowd");
    crowd.createDirectory();

    for (int i = 0; i < files; ++i)
        ASSERT_TRUE (crowd.getChildFile ("P" + juce::String (i) + ".vdrnp").create());

    writePreset (presetFolder().getChildFile ("Lead.vdrnp"), 0.25f);
    openEditor();

    auto& browser = *editor_->topPanel_->presetList_;
    const auto lines = klavortest::menuLines (*browser.comboBox_->getRootMenu());
    EXPECT_LT (browser.presetFiles_.size(), files);
    EXPECT_GT (browser.presetFiles_.size(), 0);
    EXPECT_EQ (lines[lines.size() - 1], "0 " + Browser::listCutShortText());
    EXPECT_EQ (std::count_if (lines.begin(), lines.end(),
                              [] (const juce::String& line) { return line.contains (Browser::listCutShortText()); }),
               1);

    // The combo box's items are still the list's entries.
    EXPECT_EQ (browser.comboBox_->getNumItems(), browser.presetFiles_.size());
}
} // namespace

namespace
{
// Runs `body` in a child process as an ordinary user (nobody, when the tests
// run as root, who may read any folder), with the test's HOME handed over to
// that user; gives the body's result, or -1 when the child failed.
int runAsOrdinaryUser (const juce::File& home, const std::function<int()>& body)
{
    const auto pid = ::fork();

    if (pid == 0)
    {
        if (::geteuid() == 0)
        {
            constexpr uid_t nobody = 65534;
            std::error_code error;
            (void) ::lchown (home.getFullPathName().toRawUTF8(), nobody, nobody);

            for (const auto& entry :
                 std::filesystem::recursive_directory_iterator (home.getFullPathName().toStdString(), error))
                (void) ::lchown (entry.path().c_str(), nobody, nobody);

            if (::setgid (nobody) != 0 || ::setuid (nobody) != 0)
                ::_exit (100);
        }

        ::_exit (body());
    }

    int status = 0;

    if (pid < 0 || ::waitpid (pid, &status, 0) != pid || !WIFEXITED (status) || WEXITSTATUS (status) >= 100)
        return -1;

    return WEXITSTATUS (status);
}

// A factory folder that exists but cannot be read gives no presets: the copy
// is not recorded as done, so a later opening, once the folder is readable,
// copies them. A readable one is recorded.
TEST_F (PresetEditorTest, AnUnreadableFactoryFolderIsNotRecordedAsCopied)
{
    const auto factory = factoryFolder ("Ver.1.0.0");
    writePreset (factory.getChildFile ("Crunch.vdrnp"), 0.5f);

    for (const bool readable : { false, true })
    {
        SCOPED_TRACE (readable ? "readable" : "mode 000");
        const auto folders = Varnek::getFolders();

        const int copied =
            runAsOrdinaryUser (home_.getFolder(),
                               [&]
                               {
                                   if (!readable && ::chmod (factory.getFullPathName().toRawUTF8(), 0) != 0)
                                       return 100;

                                   return Varnek::installFactoryPresets (folders, false, false) ? 1 : 0;
                               });

        ::chmod (factory.getFullPathName().toRawUTF8(), 0755);
        EXPECT_EQ (copied, readable ? 1 : 0);
        EXPECT_EQ (presetFolder().getChildFile ("Crunch.vdrnp").existsAsFile(), readable);
    }
}
} // namespace
