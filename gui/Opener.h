#pragma once

// Stand-in until the preset step's opener lands.

#include <juce_core/juce_core.h>

namespace Varnek
{
// Hands a file, a folder or a web address to the desktop.
class Opener
{
public:
    virtual ~Opener() = default;

    virtual juce::Result open (const juce::String& fileOrAddress) = 0;

    juce::Result open (const juce::URL& address) { return open (address.toString (true)); }
};

// Starts xdg-open with the target as its one argument (no shell) and reaps it.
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
