#pragma once

#include "gui/controls/LookAndFeel.h"

namespace Varnek
{
// A small rotary control drawn with vector graphics: a ring of ten tick arcs
// whose brightness follows the value, a round body that turns white under the
// mouse or while dragged, and a black pointer. Range 0 to 1.
class Knob : public juce::Slider
{
public:
    class LookAndFeel : public Varnek::LookAndFeel
    {
    public:
        // The value text box: swallows the mouse wheel.
        class SliderLabelComp : public juce::Label
        {
        public:
            SliderLabelComp();
            void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        };

        void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                               float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
        juce::Label* createSliderTextBox (juce::Slider&) override;

        // The value bubble, its arrow on the knob's centre even where the
        // bubble's parent moved the bubble sideways to keep it inside.
        void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                         const juce::Rectangle<float>& body) override;

        // Written by the owning knob only.
        bool dragging_ = false;
        bool reversed_ = false;
        juce::Component* knob_ = nullptr;
    };

    Knob();
    ~Knob() override;

    void mouseDrag (const juce::MouseEvent&) override;
    void stoppedDragging() override;

    // Reverses the brightness law of the ticks (bright at 0, faint at 1).
    void setReversed (bool shouldBeReversed);

    LookAndFeel lookAndFeel_;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
} // namespace Varnek
