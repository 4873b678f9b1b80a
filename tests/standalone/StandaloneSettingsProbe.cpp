// Starts the Standalone app on the display given by DISPLAY with ALSA's null
// device as its audio device, opens its audio settings from the options menu
// with synthetic clicks, and checks that the window shows the product's own
// panel. Writes a picture of the settings window.
//
//   standalone_settings_probe <app> <picture.png>

#include "tests/support/TemporaryFolders.h"

#include <juce_graphics/juce_graphics.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace
{
using namespace std::chrono_literals;

// Far longer than any step takes, even on a machine loaded by parallel builds.
constexpr auto deadline = 60s;

struct WindowInfo
{
    Window window = 0;
    int x = 0, y = 0, width = 0, height = 0;
    bool overrideRedirect = false;
    std::string name;
};

int fail (const std::string& message)
{
    std::fprintf (stderr, "standalone probe: %s\n", message.c_str());
    return 1;
}

std::vector<WindowInfo> viewableTopLevelWindows (Display* display)
{
    std::vector<WindowInfo> windows;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;

    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
        return windows;

    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes;

        if (XGetWindowAttributes (display, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
            continue;

        WindowInfo info;
        info.window = children[i];
        info.x = attributes.x;
        info.y = attributes.y;
        info.width = attributes.width;
        info.height = attributes.height;
        info.overrideRedirect = attributes.override_redirect != 0;

        // The app writes its titles as UTF-8, which XFetchName does not read.
        XTextProperty name;

        if (XGetWMName (display, children[i], &name) != 0 && name.value != nullptr)
        {
            info.name.assign (reinterpret_cast<const char*> (name.value), name.nitems);
            XFree (name.value);
        }

        windows.push_back (info);
    }

    if (children != nullptr)
        XFree (children);

    return windows;
}

std::optional<WindowInfo> waitForWindow (Display* display, const std::function<bool (const WindowInfo&)>& wanted,
                                         std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;

    for (;;)
    {
        for (const auto& window : viewableTopLevelWindows (display))
            if (wanted (window))
                return window;

        if (std::chrono::steady_clock::now() >= end)
            return std::nullopt;

        std::this_thread::sleep_for (50ms);
    }
}

void moveAndClick (Display* display, int x, int y)
{
    XTestFakeMotionEvent (display, -1, x, y, CurrentTime);
    XFlush (display);
    std::this_thread::sleep_for (200ms);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XFlush (display);
    std::this_thread::sleep_for (100ms);
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XFlush (display);
}

juce::Image grab (Display* display, const WindowInfo& window)
{
    juce::Image image (juce::Image::RGB, window.width, window.height, true);
    auto* xImage = XGetImage (display, window.window, 0, 0, static_cast<unsigned> (window.width),
                              static_cast<unsigned> (window.height), AllPlanes, ZPixmap);

    if (xImage == nullptr)
        return {};

    for (int y = 0; y < window.height; ++y)
        for (int x = 0; x < window.width; ++x)
        {
            const auto pixel = XGetPixel (xImage, x, y);
            image.setPixelAt (x, y,
                              juce::Colour (static_cast<juce::uint8> ((pixel >> 16) & 0xff),
                                            static_cast<juce::uint8> ((pixel >> 8) & 0xff),
                                            static_cast<juce::uint8> (pixel & 0xff)));
        }

    XDestroyImage (xImage);
    return image;
}

// The device buttons of the product's panel are filled with grey at alpha 0.2
// (saturation x 0.9) over the window's background; JUCE's stock selector
// draws its buttons in another colour, or not at all.
bool showsFilledDeviceButton (const juce::Image& image)
{
    const auto background = image.getPixelAt (4, image.getHeight() - 4);
    const auto fill = background.overlaidWith (juce::Colour (0x33a5a4a4).withMultipliedSaturation (0.9f));

    const auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2
               && std::abs (a.getBlue() - b.getBlue()) <= 2;
    };

    if (near (background, fill))
        return false;

    // A button is at least 30 x 16 pixels of its fill beside its text.
    for (int y = 0; y + 16 < image.getHeight(); ++y)
        for (int x = 0; x + 30 < image.getWidth(); ++x)
        {
            bool block = true;

            for (int dy = 0; dy < 16 && block; dy += 3)
                block = near (image.getPixelAt (x, y + dy), fill) && near (image.getPixelAt (x + 4, y + dy), fill);

            if (block)
                return true;
        }

    return false;
}

class App
{
public:
    // HOME and the product's folders (KLAVOR_FOLDERS) in the given home.
    App (const std::string& path, const juce::File& home)
    {
        std::vector<std::string> environment{ "HOME=" + home.getFullPathName().toStdString(),
                                              "KLAVOR_FOLDERS="
                                                  + home.getChildFile ("folders").getFullPathName().toStdString() };

        for (auto** entry = environ; *entry != nullptr; ++entry)
        {
            const std::string setting (*entry);

            if (setting.rfind ("HOME=", 0) != 0 && setting.rfind ("XDG_", 0) != 0
                && setting.rfind ("KLAVOR_FOLDERS=", 0) != 0)
                environment.push_back (setting);
        }

        std::vector<char*> environmentPointers;

        for (auto& entry : environment)
            environmentPointers.push_back (entry.data());

        environmentPointers.push_back (nullptr);

        std::string program = path;
        char* const arguments[] = { program.data(), nullptr };

        if (posix_spawn (&pid_, program.c_str(), nullptr, nullptr, arguments, environmentPointers.data()) != 0)
            pid_ = 0;
    }

    ~App()
    {
        if (pid_ > 0)
        {
            kill (pid_, SIGKILL);
            waitpid (pid_, nullptr, 0);
        }
    }

    bool started() const { return pid_ > 0; }

    bool stillRunning() const { return pid_ > 0 && waitpid (pid_, nullptr, WNOHANG) == 0; }

private:
    pid_t pid_ = 0;
};
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
        return fail ("usage: standalone_settings_probe <app> <picture.png>");

    Display* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return fail ("no display");

    // The app makes and destroys windows while the probe looks at them: a
    // window gone between listing and asking is skipped, not fatal.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;

    if (!XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor))
        return fail ("the display has no XTEST extension");

    // ALSA's null device plays and records silence: a device without a sound card.
    const klavortest::TemporaryFolder temporaryHome ("klavor-standalone-home");
    const auto& home = temporaryHome.getFolder();
    home.getChildFile (".asoundrc").replaceWithText ("pcm.!default {\n    type null\n}\n");

    int result = 0;

    {
        App app (argv[1], home);

        if (!app.started())
            return fail ("cannot start the app");

        const auto mainWindow = waitForWindow (
            display, [] (const WindowInfo& w) { return w.name == "Klavor Drovia"; }, deadline);

        if (!mainWindow)
            return fail ("the app's window did not appear");

        // Open the options menu (JUCE's title bar button at 8, 6, 60 wide) and
        // choose its first item. An app that is still busy drawing may miss a
        // click: the menu is opened and the item chosen again until the
        // settings window shows or the deadline has passed.
        const auto isMenu = [&] (const WindowInfo& w) { return w.overrideRedirect && w.window != mainWindow->window; };
        const auto isSettings = [] (const WindowInfo& w) { return w.name == "Audio/MIDI Settings"; };
        std::optional<WindowInfo> settings;
        const auto end = std::chrono::steady_clock::now() + deadline;

        while (!settings && std::chrono::steady_clock::now() < end)
        {
            auto menu = waitForWindow (display, isMenu, 0ms);

            if (!menu)
            {
                moveAndClick (display, mainWindow->x + 30, mainWindow->y + 14);
                menu = waitForWindow (display, isMenu, 5s);
            }

            if (!menu)
                continue;

            moveAndClick (display, menu->x + menu->width / 2, menu->y + 10);
            settings = waitForWindow (display, isSettings, 3s);
        }

        if (!settings)
            return fail ("the audio settings did not open from the options menu");

        // The window draws its panel after it maps: grabbed until the panel
        // shows or the deadline has passed (the last grab is kept either way).
        auto picture = grab (display, *settings);

        for (const auto drawn = std::chrono::steady_clock::now() + deadline;
             !showsFilledDeviceButton (picture) && std::chrono::steady_clock::now() < drawn;)
        {
            std::this_thread::sleep_for (50ms);
            picture = grab (display, *settings);
        }

        const juce::File pictureFile (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
        pictureFile.getParentDirectory().createDirectory();
        pictureFile.deleteFile();

        if (juce::FileOutputStream out (pictureFile); out.openedOk())
            juce::PNGImageFormat().writeImageToStream (picture, out);

        if (!app.stillRunning())
            result = fail ("the app stopped");
        else if (!showsFilledDeviceButton (picture))
            result = fail ("the settings window does not show the product's device panel");
    }

    XCloseDisplay (display);
    return result;
}
