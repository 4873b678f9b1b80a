// Renders the About page, the audio-device settings panel and the labelled
// slider into PNG files, for a person to look at.
//
//   about_screenshots <folder>

#include "gui/AboutPage.h"
#include "gui/DeviceSettings.h"
#include "gui/LabelledSlider.h"
#include "gui/LookAndFeel.h"
#include "tests/gui/FakeAudioDevice.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace
{
// Stands in for the editor behind the page: black, at the editor's size.
class EditorArea : public juce::Component
{
public:
    explicit EditorArea (float scale)
        : scale_ (scale)
    {
        // The base size is 650 by 530, so a scale of 2 gives 1300 by 1060.
        setSize (static_cast<int> (650.0f * scale), static_cast<int> (530.0f * scale));
    }

    float getUiScale() const { return scale_; }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

private:
    float scale_;
};

bool save (const juce::Image& image, const juce::File& file)
{
    // A JUCE file stream opens an existing file at its end, so without the delete a second run
    // would append to the old picture.
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

bool aboutPage (const juce::File& folder, float scale)
{
    EditorArea editor (scale);
    Varnek::Klavor::About::Content<EditorArea> page (&editor, false);

    // Some way into the animation and the roll.
    for (int tick = 0; tick < 20; ++tick)
        page.getLogoAnimation().timerCallback();

    for (int tick = 0; tick < 12; ++tick)
        page.getCreditsRoll().timerCallback();

    auto image = editor.createComponentSnapshot (editor.getLocalBounds());
    juce::Graphics g (image);
    // The page is not a child of the editor, so it is drawn over the editor's snapshot by hand.
    // Centre minus centre gives its top left corner: a 400 by 300 page on a 650 by 530 editor
    // would land at (125, 115).
    const auto at = editor.getLocalBounds().getCentre() - page.getLocalBounds().getCentre();
    g.drawImageAt (page.createComponentSnapshot (page.getLocalBounds()), at.x, at.y);

    // The size in the name keeps the pictures of the two scales apart.
    return save (image, folder.getChildFile ("about-" + juce::String (editor.getWidth()) + "x"
                                             + juce::String (editor.getHeight()) + ".png"));
}

bool devicePanel (const juce::File& folder)
{
    klavortest::FakeDeviceSpec spec;
    spec.name = "Studio Interface";
    spec.inputs = { "In 1", "In 2", "In 3", "In 4" };
    spec.outputs = { "Out 1", "Out 2", "Out 3", "Out 4", "Out 5", "Out 6" };
    spec.hasControlPanel = true;

    // A copy that differs only in name, so the panel has two devices to choose from.
    klavortest::FakeDeviceSpec second = spec;
    second.name = "USB Headset";

    juce::AudioDeviceManager manager;
    // The fake type is added before initialise(), so the manager has these devices to open and the
    // picture does not depend on the machine's hardware.
    manager.addAudioDeviceType (std::make_unique<klavortest::FakeDeviceType> (
        "Fake Audio", std::vector<klavortest::FakeDeviceSpec>{ spec, second }));
    manager.initialise (2, 2, nullptr, true);

    // The panel gets a pointer to this value and a reference to the manager, so both are declared
    // before it and outlive it.
    juce::Value muted (true);
    Varnek::StandaloneAudioSettings settings (manager, 2, 2, false, &muted);
    settings.setSize (500, 550);
    settings.setToRecommendedSize();

    return save (settings.createComponentSnapshot (settings.getLocalBounds()),
                 folder.getChildFile ("device-panel.png"));
}

bool slider (const juce::File& folder, int type, const juce::StringArray& labels, double value,
             const juce::String& name)
{
    juce::Component background;
    background.setSize (320, 50);
    background.setOpaque (true);

    Varnek::Slider control (type, labels);
    background.addAndMakeVisible (control);
    control.setBounds (10, 10, 300, 30);
    // The synchronous notification lets listeners react before the snapshot; an asynchronous one
    // would need a message loop.
    control.getSlider()->setValue (value, juce::sendNotificationSync);

    // The 320 by 50 background is captured at a factor of 2, which fills exactly 640 by 100
    // pixels.
    juce::Image image (juce::Image::RGB, 640, 100, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    g.drawImageAt (background.createComponentSnapshot (background.getLocalBounds(), true, 2.0f), 0, 0);

    return save (image, folder.getChildFile ("slider-" + name + ".png"));
}
} // namespace

// Returns 0 when all pictures were written, 1 when one failed and 2 for wrong arguments.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: about_screenshots <folder>\n");
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI gui;
    Varnek::LookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    // getChildFile() resolves a relative argument against the working directory and takes an
    // absolute path as it is.
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();

    // The && chain stops at the first failure, so later pictures are then not drawn.
    auto ok = aboutPage (folder, 1.0f) && aboutPage (folder, 2.0f) && devicePanel (folder);
    ok = ok && slider (folder, 0, { "GAIN", "" }, 0.5, "gain");
    ok = ok && slider (folder, 1, { "PAN", "", "" }, 0.3, "pan");
    // At 30 pixels high the fixed labels share the row of the two amounts: only the middle one is set.
    ok = ok && slider (folder, 2, { "", "", "MIX", "", "" }, 0.3, "balance");

    // Clears the default before lookAndFeel is destroyed at the end of main, so JUCE is not left
    // referring to a dead object.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    return ok ? 0 : 1;
}
