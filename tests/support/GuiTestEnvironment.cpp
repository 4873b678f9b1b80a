#include "tests/support/GuiTestEnvironment.h"

#include "tests/support/WindowManagerAtoms.h"

#include <cstdlib>

namespace klavortest
{
TemporaryHome::TemporaryHome()
{
    folder_ =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("klavor-home", {}, false);
    folder_.createDirectory();

    if (const auto* home = std::getenv ("HOME"))
    {
        hadHome_ = true;
        previousHome_ = home;
    }

    ::setenv ("HOME", folder_.getFullPathName().toRawUTF8(), 1);

    for (const auto* name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR" })
        ::unsetenv (name);
}

TemporaryHome::~TemporaryHome()
{
    if (hadHome_)
        ::setenv ("HOME", previousHome_.toRawUTF8(), 1);
    else
        ::unsetenv ("HOME");

    folder_.deleteRecursively();
}

void pumpMessages (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

namespace
{
// JUCE's GUI for the whole run; the test's main thread is the message thread.
class GuiEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        atoms_ = std::make_unique<WindowManagerAtoms>();
        juce_ = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }

    void TearDown() override
    {
        juce_.reset();
        atoms_.reset();
    }

private:
    std::unique_ptr<WindowManagerAtoms> atoms_;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce_;
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment (new GuiEnvironment);
} // namespace
} // namespace klavortest
