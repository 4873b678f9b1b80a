#include "tests/support/GuiTestEnvironment.h"

#include "tests/support/WindowManagerAtoms.h"

namespace klavortest
{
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
