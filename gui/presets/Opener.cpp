#include "gui/presets/Opener.h"

#include <cerrno>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Varnek
{
namespace
{
Opener*& currentOpener()
{
    static Opener* opener = nullptr;
    return opener;
}

// Only absolute folders of PATH are searched: a relative entry would make the
// program depend on the host's working folder.
juce::File findProgramOnPath (const juce::String& name)
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/local/bin:/usr/bin:/bin");

    for (const auto& folder : juce::StringArray::fromTokens (path, ":", {}))
    {
        if (!folder.startsWithChar ('/'))
            continue;

        const auto program = juce::File (folder).getChildFile (name);

        if (program.existsAsFile() && ::access (program.getFullPathName().toRawUTF8(), X_OK) == 0)
            return program;
    }

    return {};
}

juce::Result cannotOpen (const juce::String& target, const juce::String& reason)
{
    return juce::Result::fail ("Could not open " + target.quoted() + "\n" + reason);
}
} // namespace

juce::Result XdgOpener::open (const juce::String& fileOrAddress)
{
    // The opener would read a leading "-" as one of its options.
    if (fileOrAddress.isEmpty() || fileOrAddress.startsWithChar ('-'))
        return cannotOpen (fileOrAddress, "It is not a file, a folder or a web address.");

    const auto program = findProgramOnPath ("xdg-open");

    if (program == juce::File())
        return cannotOpen (fileOrAddress, "No program to open it was found (xdg-open is not installed).");

    // Everything the children use is made before forking: the host may run
    // other threads, so between fork and exec only async-signal-safe calls.
    const std::string programPath = program.getFullPathName().toStdString();
    std::string name = "xdg-open";
    std::string argument = fileOrAddress.toStdString();
    char* const arguments[] = { name.data(), argument.data(), nullptr };

    const pid_t child = ::fork();

    if (child < 0)
        return cannotOpen (fileOrAddress, "No process could be started.");

    if (child == 0)
    {
        // The grandchild runs the opener in a session of its own; the child
        // exits at once, so the opener is adopted and reaped by the system
        // and this process waits only for the child.
        const pid_t grandchild = ::fork();

        if (grandchild == 0)
        {
            ::setsid();
            ::execve (programPath.c_str(), arguments, environ);
            ::_exit (127);
        }

        ::_exit (grandchild < 0 ? 1 : 0);
    }

    int status = 0;
    pid_t waited;

    do
        waited = ::waitpid (child, &status, 0);
    while (waited < 0 && errno == EINTR);

    // A host that ignores SIGCHLD has its children reaped for it.
    if (waited < 0)
        return juce::Result::ok();

    if (!WIFEXITED (status) || WEXITSTATUS (status) != 0)
        return cannotOpen (fileOrAddress, "No process could be started.");

    return juce::Result::ok();
}

Opener& getOpener()
{
    static XdgOpener xdgOpener;

    if (auto* opener = currentOpener())
        return *opener;

    return xdgOpener;
}

ScopedOpener::ScopedOpener (Opener& opener)
    : previous_ (currentOpener())
{
    currentOpener() = &opener;
}

ScopedOpener::~ScopedOpener() { currentOpener() = previous_; }
} // namespace Varnek
