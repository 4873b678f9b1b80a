#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A rotary slider drawn from a film strip: one image holding every position of
// a knob picture as equal frames stacked from top to bottom. The value picks
// the frame; the subclasses add the text of the value bubble and its parse.
class VarnekKnob : public juce::Slider
{
public:
    explicit VarnekKnob (const juce::String& name);

    // Shares the image's pixels. A null image, or fewer than one frame, leaves
    // a knob that works but draws nothing.
    void setImage (const juce::Image& image, int frameCount);

    void paint (juce::Graphics&) override;

    // The frame shown for the current value: the ceiling of its proportion of
    // the travel.
    int getFrameIndex() const;

protected:
    // Typed text as a number: leading blanks, the slider's own suffix and
    // leading '+' signs dropped, then the leading run of digits, '.', ',' and
    // '-' read as a double (0 when there is none).
    double parseNumber (const juce::String& text) const;

private:
    juce::Image filmStrip_;
    int frameCount_ = 0;
    int frameWidth_ = 0;
    int frameHeight_ = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarnekKnob)
};

// 0.00 to 10.00 in the bubble; the editor's six main knobs.
class VarnekKnob10 : public VarnekKnob
{
public:
    explicit VarnekKnob10 (const juce::String& name);
    double getValueFromText (const juce::String& text) override;
    juce::String getTextFromValue (double value) override;
};

// 5 Hz to 1 kHz along an exponential taper.
class VarnekOutputFilterHpKnob : public VarnekKnob
{
public:
    explicit VarnekOutputFilterHpKnob (const juce::String& name);
    double getValueFromText (const juce::String& text) override;
    juce::String getTextFromValue (double value) override;
};

// 1 kHz to 20 kHz along an exponential taper.
class VarnekOutputFilterLpKnob : public VarnekKnob
{
public:
    explicit VarnekOutputFilterLpKnob (const juce::String& name);
    double getValueFromText (const juce::String& text) override;
    juce::String getTextFromValue (double value) override;
};

// -10 to +10 around a centre of 0.
class VarnekKnobPlusMin10 : public VarnekKnob
{
public:
    explicit VarnekKnobPlusMin10 (const juce::String& name);
    double getValueFromText (const juce::String& text) override;
    juce::String getTextFromValue (double value) override;
};

// A linear gain of 0 to 2 in decibels; 0.5 is unity.
class VarnekKnobLin2dB : public VarnekKnob
{
public:
    explicit VarnekKnobLin2dB (const juce::String& name);
    double getValueFromText (const juce::String& text) override;
    juce::String getTextFromValue (double value) override;
};

// 200 to 800 in whole hertz.
class VarnekTrebleBoosterFreqKnob : public VarnekKnob
{
public:
    explicit VarnekTrebleBoosterFreqKnob (const juce::String& name);
    double getValueFromText (const juce::String& text) override;
    juce::String getTextFromValue (double value) override;
};

// Fifty semitone steps: an octave below -24, then -24 to +24.
class VarnekPitchSemiToneKnob : public VarnekKnob
{
public:
    explicit VarnekPitchSemiToneKnob (const juce::String& name);
    double getValueFromText (const juce::String& text) override;
    juce::String getTextFromValue (double value) override;
};

// A right click opens a menu for MIDI learn; the choice goes to the owner's
// action listeners as a message naming the knob.
class VarnekKnobMidiLearn
    : public VarnekKnob
    , public juce::ActionBroadcaster
{
public:
    explicit VarnekKnobMidiLearn (const juce::String& name);
    void mouseDown (const juce::MouseEvent&) override;

    // The menu's result: 1 learn, 2 clear, anything else (a dismissal) nothing.
    static void midiLearnMenuCallback (int result, VarnekKnobMidiLearn* knob);
};
