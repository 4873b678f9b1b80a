#pragma once

#include <juce_core/juce_core.h>

namespace Varnek
{
// Hands a file, a folder or a web address to the desktop, which opens it in
// the user's chosen application. A failed result says what could not be
// opened and why, in words for the user.
class Opener
{
public:
    virtual ~Opener() = default;

    virtual juce::Result open (const juce::String& fileOrAddress) = 0;

    juce::Result open (const juce::File& fileOrFolder) { return open (fileOrFolder.getFullPathName()); }
    juce::Result open (const juce::URL& address) { return open (address.toString (true)); }
};

// Starts xdg-open found on PATH with the target as its one argument: no shell
// reads the target, so a "$" or a backtick in a folder name is just a
// character. The opener is detached and reaped at once, so it neither blocks
// the caller nor stays behind as a zombie.
class XdgOpener : public Opener
{
public:
    using Opener::open;
    juce::Result open (const juce::String& fileOrAddress) override;
};

// The opener in use: an XdgOpener, unless a ScopedOpener replaced it.
Opener& getOpener();

// Replaces the opener in use for its lifetime (tests install a recorder).
class ScopedOpener
{
public:
    explicit ScopedOpener (Opener& opener);
    ~ScopedOpener();

private:
    Opener* previous_;

    JUCE_DECLARE_NON_COPYABLE (ScopedOpener)
};
} // namespace Varnek
