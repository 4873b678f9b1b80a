#pragma once

#include "gui/controls/LookAndFeel.h"

#include <array>

namespace Varnek
{
// The colours of a balance track: grey darkened and pulled toward orange by
// how far the value lies from each end. colours_[0] is for the part below the
// value, colours_[1] for the part above it.
struct ValueGradient
{
    ValueGradient();

    void update (float value);

    std::array<juce::Colour, 2> colours_;
    juce::Colour baseColour_;
    juce::Colour targetColour_;
    float exponent_;
};

// A thin horizontal slider with a row of labels under it. The type decides
// what the value means: 0 gain (decibels), 1 pan (percent left or right of
// the centre), 2 balance (two percentages that add up to 100); other types
// give a bare slider. Labels 1 (types 0 and 1) and 3 and 4 (type 2) can be
// edited to type a value. The labels follow every change of the value (the
// slider's onValueChange is the control's own).
class Slider : public juce::Component
{
public:
    class SliderVisible;

    class LookAndFeel : public Varnek::LookAndFeel
    {
    public:
        void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                               float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                               juce::Slider&) override;

        // 1 bipolar, 2 gradient, anything else plain.
        int style_ = 0;
    };

    // Label texts come from the shared sliderLabelSets for the type.
    explicit Slider (int type);

    // Label texts given by the owner; missing ones are skipped.
    Slider (int type, const juce::StringArray& labelTexts);

    ~Slider() override;

    void resized() override;

    // Writes the value texts and their colours into the labels.
    void updateLabels();

    SliderVisible* getSlider() const { return slider_.get(); }
    juce::Label* getLabel (int index) const { return labels_[index]; }

    // The slider, which shows and hides the labels with itself.
    class SliderVisible : public juce::Slider
    {
    public:
        explicit SliderVisible (juce::OwnedArray<juce::Label>* ownerLabels);

        void visibilityChanged() override;

    private:
        juce::OwnedArray<juce::Label>* ownerLabels_;
    };

private:
    void setUpLabels();
    void makeEditable (int index, int maxLength, const juce::String& allowedCharacters);

    int type_;
    juce::OwnedArray<juce::Label> labels_;
    std::unique_ptr<SliderVisible> slider_;
    LookAndFeel mainLookAndFeel_;
    LookAndFeel label2LookAndFeel_;
    LookAndFeel label3LookAndFeel_;
    LookAndFeel label4LookAndFeel_;

    JUCE_DECLARE_NON_COPYABLE (Slider)
};
} // namespace Varnek
