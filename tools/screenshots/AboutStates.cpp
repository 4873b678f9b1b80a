// The About page over the editor at its base and largest sizes, the
// Standalone app's audio settings with two fake devices, and the labelled
// slider of each type.

#include "Screenshots.h"

#include "gui/about/AboutPage.h"
#include "gui/controls/LabelledSlider.h"
#include "gui/standalone/StandaloneAudioSettings.h"
#include "tests/gui/standalone/FakeAudioDevice.h"

namespace
{
using screenshots::openEditor;
using screenshots::snapshot;

// The page centred over the editor, as its window shows it, some way into
// its animation and credits.
juce::Image aboutOver (KlavorDroviaAudioProcessor& processor, int width, int height)
{
    auto editor = openEditor (processor, width, height);
    Varnek::Klavor::About::Content<KlavorDroviaAudioProcessorEditor> page (editor.get(), false);

    for (int tick = 0; tick < 20; ++tick)
        page.getLogoAnimation().timerCallback();

    for (int tick = 0; tick < 12; ++tick)
        page.getCreditsRoll().timerCallback();

    auto image = snapshot (*editor);
    juce::Graphics g (image);
    const auto at = editor->getLocalBounds().getCentre() - page.getLocalBounds().getCentre();
    g.setColour (juce::Colours::black);
    g.fillRect (page.getLocalBounds() + at);
    g.drawImageAt (snapshot (page), at.x, at.y);
    return image;
}

juce::Image aboutBase (KlavorDroviaAudioProcessor& processor) { return aboutOver (processor, 650, 530); }
juce::Image aboutLargest (KlavorDroviaAudioProcessor& processor) { return aboutOver (processor, 1300, 1060); }

juce::Image devicePanel (KlavorDroviaAudioProcessor&)
{
    klavortest::FakeDeviceSpec spec;
    spec.name = "Studio Interface";
    spec.inputs = { "In 1", "In 2", "In 3", "In 4" };
    spec.outputs = { "Out 1", "Out 2", "Out 3", "Out 4", "Out 5", "Out 6" };
    spec.hasControlPanel = true;

    auto headset = spec;
    headset.name = "USB Headset";

    juce::AudioDeviceManager manager;
    manager.addAudioDeviceType (std::make_unique<klavortest::FakeDeviceType> (
        "Fake Audio", std::vector<klavortest::FakeDeviceSpec>{ spec, headset }));
    manager.initialise (2, 2, nullptr, true);

    Varnek::LookAndFeel lookAndFeel;
    juce::Value muted (true);
    Varnek::StandaloneAudioSettings settings (manager, 2, 2, false, &muted);
    settings.setLookAndFeel (&lookAndFeel);
    settings.setSize (500, 550);
    settings.setToRecommendedSize();

    auto image = snapshot (settings);
    settings.setLookAndFeel (nullptr);
    return image;
}

// A 300 x 30 slider on the editor's black, drawn twice as large.
juce::Image slider (int type, const juce::StringArray& labels, double value)
{
    Varnek::LookAndFeel lookAndFeel;
    juce::Component background;
    background.setLookAndFeel (&lookAndFeel);
    background.setSize (320, 50);

    Varnek::Slider control (type, labels);
    background.addAndMakeVisible (control);
    control.setBounds (10, 10, 300, 30);
    control.getSlider()->setValue (value, juce::sendNotificationSync);

    juce::Image image (juce::Image::RGB, 640, 100, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    g.drawImageAt (background.createComponentSnapshot (background.getLocalBounds(), true, 2.0f), 0, 0);

    background.setLookAndFeel (nullptr);
    return image;
}

juce::Image gainSlider (KlavorDroviaAudioProcessor&) { return slider (0, { "GAIN", "" }, 0.5); }
juce::Image panSlider (KlavorDroviaAudioProcessor&) { return slider (1, { "PAN", "", "" }, 0.3); }

// At 30 pixels high the fixed labels share their row with the two amounts:
// only the middle one is set.
juce::Image balanceSlider (KlavorDroviaAudioProcessor&) { return slider (2, { "", "", "MIX", "", "" }, 0.3); }

const bool added = screenshots::add ("about-650x530", aboutBase) && screenshots::add ("about-1300x1060", aboutLargest)
                   && screenshots::add ("device-panel", devicePanel) && screenshots::add ("slider-gain", gainSlider)
                   && screenshots::add ("slider-pan", panSlider) && screenshots::add ("slider-balance", balanceSlider);
} // namespace
