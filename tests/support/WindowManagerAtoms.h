#pragma once

#include <X11/Xlib.h>

namespace klavortest
{
// A bare virtual display has no window manager, so the atoms that one would
// create do not exist, and JUCE sets window properties with a null atom, which
// the server refuses fatally. Creating them stands in for the window manager;
// the connection stays open while this object lives, so the server keeps them.
class WindowManagerAtoms
{
public:
    WindowManagerAtoms()
        : display_ (XOpenDisplay (nullptr))
    {
        if (display_ == nullptr)
            return;

        for (const auto* name :
             { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
               "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN",
               "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO" })
            XInternAtom (display_, name, False);

        XSync (display_, False);
    }

    ~WindowManagerAtoms()
    {
        if (display_ != nullptr)
            XCloseDisplay (display_);
    }

    WindowManagerAtoms (const WindowManagerAtoms&) = delete;
    WindowManagerAtoms& operator= (const WindowManagerAtoms&) = delete;

private:
    Display* display_;
};
} // namespace klavortest
