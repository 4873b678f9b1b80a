#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace klavortest
{
// Points HOME at a fresh empty folder for its lifetime, so that JUCE's user
// folders (documents, settings) lie inside it; the XDG overrides are cleared
// so that nothing of the real user's set-up is read.
class TemporaryHome
{
public:
    TemporaryHome();
    ~TemporaryHome();

    const juce::File& getFolder() const { return folder_; }

private:
    juce::File folder_;
    juce::String previousHome_;
    bool hadHome_ = false;

    JUCE_DECLARE_NON_COPYABLE (TemporaryHome)
};

// Base fixture of the editor's tests: a temporary HOME for each test.
class GuiTest : public ::testing::Test
{
protected:
    TemporaryHome home_;
};

// Runs the message loop for the given time, so that asynchronous callbacks
// (modal callbacks, async updates, timers) get their turn.
void pumpMessages (int milliseconds);
} // namespace klavortest
