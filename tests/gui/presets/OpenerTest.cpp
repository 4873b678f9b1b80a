/*
 * Checks that a target reaches xdg-open unchanged, or is refused with a useful message, without
 * starting the desktop's real opener. FakeXdgOpen writes a script of that name, ScopedPath makes
 * its folder the whole of PATH, and the script's arguments come back through a named pipe. The
 * fake has to exist before PATH is pointed at it. The last test swaps the opener in use for a
 * recording one and checks that the default returns.
 */
#include "gui/presets/Opener.h"
#include "tests/gui/PresetTestTools.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using klavortest::GuiTest;

// Points PATH at one folder for its lifetime.
class ScopedPath
{
public:
    // PATH belongs to the whole process, so the old value is read in the initialiser, before
    // setenv replaces it, and nested scopes have to end in reverse order.
    explicit ScopedPath (const juce::File& folder)
        : previous_ (juce::SystemStats::getEnvironmentVariable ("PATH", {}))
    {
        ::setenv ("PATH", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedPath() { ::setenv ("PATH", previous_.toRawUTF8(), 1); }

private:
    juce::String previous_;
};

// A stand-in xdg-open in a folder of its own that writes its arguments, one
// per line and then an end mark, into a named pipe the test reads.
class FakeXdgOpen
{
public:
    explicit FakeXdgOpen (const juce::File& home)
        : folder_ (home.getChildFile ("bin"))
        , pipe_ (home.getChildFile ("opened.fifo"))
    {
        folder_.createDirectory();
        const auto script = folder_.getChildFile ("xdg-open");
        // "$@" in quotes keeps each argument whole, so "a b" gives one line, not two. The braces
        // let one redirection cover all the output, and opening the pipe blocks the script until
        // the test opens its end. Line ends are plain "\n", as a carriage return would become part
        // of the interpreter's name.
        script.replaceWithText ("#!/bin/sh\n{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done; echo '" + endMark
                                    + "'; } > '" + pipe_.getFullPathName() + "'\n",
                                false, false, "\n");
        script.setExecutePermission (true);
        ::mkfifo (pipe_.getFullPathName().toRawUTF8(), 0600);
    }

    const juce::File& getFolder() const { return folder_; }

    // The arguments the opener was started with; waits for them until the
    // tests' deadline.
    juce::StringArray readArguments() const
    {
        // Read and write: the pipe then never reports a hang-up while no
        // writer has opened it yet.
        const int fd = ::open (pipe_.getFullPathName().toRawUTF8(), O_RDWR | O_NONBLOCK);
        juce::String text;
        pollfd poll{ fd, POLLIN, 0 };
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) klavortest::waitDeadlineMilliseconds;
        // Clamped at 0, as a negative timeout makes poll wait for ever: 200 ms past the deadline
        // gives 0, not -200.
        const auto left = [deadline]
        { return (int) juce::jmax ((juce::int64) 0, (juce::int64) deadline - juce::Time::getMillisecondCounter()); };

        // The text may come in several pieces, so the end mark is looked for in all that was
        // collected. A timeout ends the loop too.
        while (fd >= 0 && !text.endsWith (endMark + "\n") && ::poll (&poll, 1, left()) > 0)
        {
            char buffer[256];
            const auto n = ::read (fd, buffer, sizeof (buffer));

            if (n > 0)
                text += juce::String::fromUTF8 (buffer, (int) n);
        }

        if (fd >= 0)
            ::close (fd);

        // The mark and the last line break are cut off, so "x\n<end of arguments>\n" gives the one
        // entry "x". If the mark never came, whatever did arrive is returned.
        return juce::StringArray::fromLines (text.upToLastOccurrenceOf (endMark, false, false).trimEnd());
    }

private:
    // Stands in single quotes in the script, so it can't hold one itself.
    static inline const juce::String endMark{ "<end of arguments>" };
    juce::File folder_, pipe_;
};

// With WNOHANG, waitpid gives 0 for a child still running and a process id for one that has ended,
// which it reaps; only -1 with ECHILD means there are none.
bool hasChildProcesses()
{
    errno = 0;
    return !(::waitpid (-1, nullptr, WNOHANG) < 0 && errno == ECHILD);
}

TEST_F (GuiTest, XdgOpenerHandsTheTargetOverAsOneArgumentWithoutAShell)
{
    const auto& home = home_.getFolder();
    FakeXdgOpen fake (home);
    ScopedPath path (fake.getFolder());

    // Made only if a shell expands one of the targets below and runs the touch in it.
    const auto marker = home.getChildFile ("shell-ran");
    const juce::String targets[] = {
        home.getChildFile ("Presets $(touch " + marker.getFullPathName() + ")").getFullPathName(),
        home.getChildFile ("Presets `touch " + marker.getFullPathName() + "`; \"quoted\" 'single' *").getFullPathName(),
        "https://www.varnek.example/?a=1&b=$HOME",
    };

    for (const auto& target : targets)
    {
        SCOPED_TRACE (target);
        Varnek::XdgOpener opener;
        EXPECT_TRUE (opener.open (target).wasOk());
        // Read before the marker is checked: the end mark shows that the script got through its
        // arguments.
        EXPECT_EQ (fake.readArguments(), juce::StringArray (target));
        EXPECT_FALSE (marker.exists());

        // The opener runs detached: nothing is left for this process to reap.
        EXPECT_FALSE (hasChildProcesses());
    }
}

TEST_F (GuiTest, XdgOpenerReportsWhatItCannotOpen)
{
    struct Case
    {
        const char* name;
        bool openerInstalled;
        juce::String target;
        juce::String reason;
    };

    const Case cases[] = {
        { "no opener on this machine", false, "/home/user/Presets", "xdg-open is not installed" },
        { "an option, not a target", true, "--help", "not a file, a folder or a web address" },
        { "nothing", true, "", "not a file, a folder or a web address" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto home = home_.getFolder().getChildFile (c.name);
        home.createDirectory();
        FakeXdgOpen fake (home);
        // The folder "empty" is never created, so a search of PATH finds no xdg-open although the
        // fake exists.
        ScopedPath path (c.openerInstalled ? fake.getFolder() : home.getChildFile ("empty"));

        const auto result = Varnek::XdgOpener().open (c.target);
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (c.reason)) << result.getErrorMessage();
        // The message has to quote the target as well, even an empty one.
        EXPECT_TRUE (result.getErrorMessage().contains (c.target.quoted())) << result.getErrorMessage();
        EXPECT_FALSE (hasChildProcesses());
    }
}

TEST_F (GuiTest, OpenerInUseCanBeReplacedForAScope)
{
    EXPECT_NE (dynamic_cast<Varnek::XdgOpener*> (&Varnek::getOpener()), nullptr);
    {
        // Declared before the scope that refers to it, so it is destroyed after the scope has
        // ended.
        klavortest::RecordingOpener recorder;
        Varnek::ScopedOpener scope (recorder);
        EXPECT_TRUE (Varnek::getOpener().open (juce::File ("/opt/Varnek")).wasOk());
        EXPECT_TRUE (Varnek::getOpener().open (juce::URL ("https://www.varnek.example/")).wasOk());
        EXPECT_EQ (recorder.opened, juce::StringArray ({ "/opt/Varnek", "https://www.varnek.example/" }));
    }
    EXPECT_NE (dynamic_cast<Varnek::XdgOpener*> (&Varnek::getOpener()), nullptr);
}
} // namespace
