#pragma once

#include "gui/LookAndFeel.h"
#include "gui/SettingsPanel.h"
#include "gui/TopPanel.h"
#include "plugin/PluginProcessor.h"
#include "tests/gui/GuiChecks.h"
#include "tests/support/GuiTestEnvironment.h"

namespace klavortest
{
// What the panels need of an editor: a component that carries the
// product's look-and-feel, as JUCE's default too.
class PanelHost : public juce::Component
{
public:
    PanelHost()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel_);
        setLookAndFeel (&lookAndFeel_);
    }

    ~PanelHost() override
    {
        setLookAndFeel (nullptr);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    Varnek::LookAndFeel lookAndFeel_;
};

using TopPanel = Varnek::Klavor::Panel::Top<KlavorDroviaAudioProcessor, PanelHost>;
using SettingsPanel = Varnek::Klavor::Panel::Settings::Distortion<KlavorDroviaAudioProcessor, PanelHost>;

// A prepared processor with the top bar and the settings strip laid out at
// their design size, the strip shown.
class PanelsTest : public GuiTest
{
protected:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    PanelsTest()
    {
        processor_.prepareToPlay (sampleRate, blockSize);
        host_.setBounds (0, 0, 650, 530);
        top_ = std::make_unique<TopPanel> (&processor_, &host_, TopPanelOptions{ true, false, 650, 530 });
        strip_ = std::make_unique<SettingsPanel> (&processor_, &host_);
        host_.addAndMakeVisible (*strip_);
        host_.addAndMakeVisible (*top_);
        top_->setBounds (0, 0, 650, 30);
        strip_->setBounds (0, 29, 650, 31);
    }

    ~PanelsTest() override
    {
        strip_.reset();
        top_.reset();
    }

    TopPanel& top() { return *top_; }
    SettingsPanel& strip() { return *strip_; }

    // A click on a button through its mouse handlers.
    static void click (juce::Button& button)
    {
        const auto centre = button.getLocalBounds().getCentre().toFloat();
        auto& component = static_cast<juce::Component&> (button);
        component.mouseDown (mouseEvent (button, centre, centre));
        component.mouseUp (mouseEvent (button, centre, centre));
    }

    KlavorDroviaAudioProcessor processor_;
    PanelHost host_;

private:
    std::unique_ptr<TopPanel> top_;
    std::unique_ptr<SettingsPanel> strip_;
};
} // namespace klavortest
