// Stand-in until the preset step's opener lands.

#include "gui/Opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <thread>

extern char** environ;

namespace Varnek
{
namespace
{
// Returned by reference so that ScopedOpener can swap the pointer; null means no replacement is in
// place.
Opener*& currentOpener()
{
    static Opener* opener = nullptr;
    return opener;
}
} // namespace

juce::Result XdgOpener::open (const juce::String& fileOrAddress)
{
    // With a leading '-', xdg-open would take the target for an option.
    if (fileOrAddress.isEmpty() || fileOrAddress.startsWithChar ('-'))
        return juce::Result::fail ("Could not open " + fileOrAddress.quoted());

    std::string name = "xdg-open";
    std::string argument = fileOrAddress.toStdString();
    char* const arguments[] = { name.data(), argument.data(), nullptr };
    pid_t child = 0;

    if (::posix_spawnp (&child, name.c_str(), nullptr, nullptr, arguments, environ) != 0)
        return juce::Result::fail ("Could not open " + fileOrAddress.quoted()
                                   + "\nNo program to open it was found (xdg-open is not installed).");

    // Waiting here would block the caller, and never waiting would leave a zombie. The exit status
    // is dropped, so ok means only that the child was started.
    std::thread ([child] { ::waitpid (child, nullptr, 0); }).detach();
    return juce::Result::ok();
}

Opener& getOpener()
{
    static XdgOpener xdgOpener;

    if (auto* opener = currentOpener())
        return *opener;

    return xdgOpener;
}

// Only a pointer is kept: the opener must outlive this object, and nested scopes must end in
// reverse order.
ScopedOpener::ScopedOpener (Opener& opener)
    : previous_ (currentOpener())
{
    currentOpener() = &opener;
}

ScopedOpener::~ScopedOpener() { currentOpener() = previous_; }
} // namespace Varnek
