// Renders every registered state into <output folder>/<name>.png:
//   editor_screenshots <output folder> [name ...]

#include "Screenshots.h"
#include "tests/support/TemporaryFolders.h"
#include "tests/support/WindowManagerAtoms.h"

#include <iostream>
#include <map>

namespace screenshots
{
namespace
{
std::map<juce::String, State>& registry()
{
    // Built on first use, so registrations that run during static initialisation find a
    // constructed map, whatever order the source files are initialised in.
    static std::map<juce::String, State> states;
    return states;
}
} // namespace

bool add (const char* name, State state)
{
    // Registering a name a second time replaces the earlier state.
    registry()[name] = state;
    return true;
}

std::unique_ptr<KlavorDroviaAudioProcessorEditor> openEditor (KlavorDroviaAudioProcessor& processor, int width,
                                                              int height)
{
    auto editor = std::make_unique<KlavorDroviaAudioProcessorEditor> (processor);

    // A width of 0 leaves the size alone even if a height is given; a height of 0 keeps the
    // editor's current height.
    if (width > 0)
        editor->setBoundsConstrained ({ 0, 0, width, height > 0 ? height : editor->getHeight() });

    return editor;
}

juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}
} // namespace screenshots

int main (int argc, char* argv[])
{
    if (argc < 2)
    {
        std::cerr << "usage: editor_screenshots <output folder> [name ...]\n";
        return 2;
    }

    // A home and product folders of the run's own (the tests' seam): no state
    // reads the machine's factory presets or touches the user's files.
    const klavortest::TemporaryHome home;

    // Menus and alerts open windows of their own on the virtual display.
    klavortest::WindowManagerAtoms atoms;
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    // A relative argument is resolved against the working directory, an absolute one is taken as
    // it is.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    if (!folder.createDirectory())
    {
        std::cerr << "editor_screenshots: cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    juce::StringArray wanted;
    for (int i = 2; i < argc; ++i)
        wanted.add (argv[i]);

    int written = 0;

    for (const auto& [name, state] : screenshots::registry())
    {
        // Without names on the command line, every state is rendered. A name that matches nothing
        // goes unreported as long as another one matches.
        if (!wanted.isEmpty() && !wanted.contains (name))
            continue;

        juce::Image image;
        {
            // Each state gets a new processor, so parameters set by one cannot leak into the next.
            // It is destroyed before the file is written; the image outlives it.
            KlavorDroviaAudioProcessor processor;
            image = state (processor);
        }

        const auto file = folder.getChildFile (name + ".png");
        // FileOutputStream appends to an existing file, so without this a second run would leave
        // the old picture at the front of the file.
        file.deleteFile();
        juce::FileOutputStream out (file);

        // The first failure ends the run; pictures written before it stay in the folder.
        if (image.isNull() || !out.openedOk() || !juce::PNGImageFormat().writeImageToStream (image, out))
        {
            std::cerr << "editor_screenshots: cannot write " << file.getFullPathName() << "\n";
            return 1;
        }

        std::cout << file.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";
        ++written;
    }

    if (written == 0)
    {
        std::cerr << "editor_screenshots: no state matched\n";
        return 1;
    }

    return 0;
}
