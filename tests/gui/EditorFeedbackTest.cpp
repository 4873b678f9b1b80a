// What the editor shows back to the user while playing: the input meter, which
// goes dark when the effect is off, and the value bubbles of the knobs, on a
// drag and on hovering.

#include "tests/gui/GuiChecks.h"
#include "tests/gui/presets/PresetEditorFixture.h"

#include <cmath>
#include <functional>

namespace
{
using klavortest::PresetEditorTest;

class EditorFeedbackTest : public PresetEditorTest
{
protected:
    // A loud block through the processor, so that the preamp's level is up.
    void playLoudBlock()
    {
        processor_.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;

        for (int i = 0; i < 512; ++i)
            for (int channel = 0; channel < 2; ++channel)
                buffer.setSample (channel, i, 0.9f * std::sin (0.05f * (float) i));

        processor_.processBlock (buffer, midi);
    }
};

// The meter shows the input level while the effect is on and nothing while it
// is off: the preamp, not run then, holds its last level.
TEST_F (EditorFeedbackTest, MeterIsDarkWhileTheEffectIsOff)
{
    processor_.settingsVisible_ = true;
    *processor_.onBypassParam_ = true;
    playLoudBlock();
    ASSERT_GT (processor_.preamp_.getInputLevel(), 0.2f);

    openEditor();
    auto& meter = *editor_->settingsPanel_->meter_;
    editor_->timerCallback();
    EXPECT_GT (meter.level_, 0);

    *processor_.onBypassParam_ = false;
    ASSERT_GT (processor_.preamp_.getInputLevel(), 0.2f); // held
    editor_->timerCallback();
    EXPECT_EQ (meter.level_, 0);

    *processor_.onBypassParam_ = true;
    editor_->timerCallback();
    EXPECT_GT (meter.level_, 0);
}

// Each of the eight knobs shows its value bubble when the real pointer comes
// over it, and while it is dragged.
TEST_F (EditorFeedbackTest, EveryKnobShowsItsBubbleOnHoverAndDrag)
{
    using Find = std::function<juce::Slider&(Editor&)>;

    struct Knob
    {
        const char* name;
        Find find;
    };

    const Knob knobs[] = {
        { "BOOST", [] (Editor& e) -> juce::Slider& { return *e.boostLevelKnob_; } },
        { "EDGE", [] (Editor& e) -> juce::Slider& { return *e.edgeKnob_; } },
        { "GAIN", [] (Editor& e) -> juce::Slider& { return *e.gainKnob_; } },
        { "LOW", [] (Editor& e) -> juce::Slider& { return *e.lowKnob_; } },
        { "HIGH", [] (Editor& e) -> juce::Slider& { return *e.highKnob_; } },
        { "LEVEL", [] (Editor& e) -> juce::Slider& { return *e.levelKnob_; } },
        { "INPUT", [] (Editor& e) -> juce::Slider& { return *e.settingsPanel_->inputKnob_; } },
        { "DRY/WET", [] (Editor& e) -> juce::Slider& { return *e.settingsPanel_->dryWetKnob_; } },
    };

    processor_.settingsVisible_ = true;
    openEditor();

    {
        klavortest::PointerOver pointer (*editor_, { 20, 20 });

        for (const auto& knob : knobs)
        {
            SCOPED_TRACE (juce::String ("hover ") + knob.name);
            auto& slider = knob.find (*editor_);
            const auto centre = editor_->getLocalPoint (&slider, slider.getLocalBounds().getCentre());
            pointer.moveTo (centre, false);
            EXPECT_TRUE (klavortest::pumpUntil ([&slider] { return slider.getCurrentPopupDisplay() != nullptr; }));
        }
    }

    for (const auto& knob : knobs)
    {
        SCOPED_TRACE (juce::String ("drag ") + knob.name);
        auto& slider = knob.find (*editor_);
        const auto from = slider.getLocalBounds().getCentre().toFloat();
        const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        slider.mouseDown (klavortest::mouseEvent (slider, from, from, left));
        slider.mouseDrag (klavortest::mouseEvent (slider, from.translated (0.0f, 10.0f), from, left));
        EXPECT_NE (slider.getCurrentPopupDisplay(), nullptr);
        slider.mouseUp (klavortest::mouseEvent (slider, from.translated (0.0f, 10.0f), from, left));
    }
}
} // namespace
