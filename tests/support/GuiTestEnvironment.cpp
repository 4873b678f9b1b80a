#include "tests/support/GuiTestEnvironment.h"

#include <X11/Xlib.h>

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
        createWindowManagerAtoms();
        juce_ = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }

    void TearDown() override
    {
        juce_.reset();

        if (display_ != nullptr)
            XCloseDisplay (display_);
    }

private:
    // A bare virtual display has no window manager, so the atoms that one
    // would create do not exist, and JUCE sets window properties with a null
    // atom, which the server refuses fatally. Creating them here stands in for
    // the window manager; the connection stays open so the server keeps them.
    void createWindowManagerAtoms()
    {
        display_ = XOpenDisplay (nullptr);

        if (display_ == nullptr)
            return;

        for (const auto* name :
             { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
               "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN",
               "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO" })
            XInternAtom (display_, name, False);

        XSync (display_, False);
    }

    Display* display_ = nullptr;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce_;
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment (new GuiEnvironment);
} // namespace
} // namespace klavortest
