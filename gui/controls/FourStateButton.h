#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A button drawn from a strip of four equal frames stacked from top to bottom;
// the toggle state and the mouse pick the frame. Plain strips hold: off, off
// under the mouse, on under the mouse, on. Clicking toggles the state.
class Varnek4StateButton : public juce::Button
{
public:
    static constexpr int numFrames = 4;

    explicit Varnek4StateButton (const juce::String& name);

    // Shares the image's pixels; a null image keeps the old frame sizes.
    void setImage (const juce::Image& image);

    virtual int getFrameHeight() const;
    virtual int getFrameWidth() const;

protected:
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // Draws one frame stretched over the button, dimmed while disabled.
    void drawFrame (juce::Graphics&, int frame);

private:
    juce::Image filmStrip_;
    int frameWidth_ = 0;
    int frameHeight_ = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Varnek4StateButton)
};

// A 3PDT foot switch: off, off pressed, on, on pressed. The mouse passing over
// it changes nothing, as on the real pedal.
class Varnek4StateButton3PDT : public Varnek4StateButton
{
public:
    explicit Varnek4StateButton3PDT (const juce::String& name);

protected:
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

// A foot switch whose on frame shows only while its LED is lit.
class Varnek4StateButton3PDTLed : public Varnek4StateButton
{
public:
    explicit Varnek4StateButton3PDTLed (const juce::String& name);

    void setLed (bool on);

protected:
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    bool ledOn_ = false;
    bool ledShown_ = true; // so that the first setLed (false) repaints too
};

// A foot switch with a right-click menu for MIDI learn; the choice goes to the
// owner's action listeners as a message naming the switch. A right click
// neither presses nor toggles it.
class Varnek4StateButton3PDTMidiLearn
    : public Varnek4StateButton3PDT
    , public juce::ActionBroadcaster
{
public:
    explicit Varnek4StateButton3PDTMidiLearn (const juce::String& name);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    // The menu's result: 1 learn, 2 clear, anything else (a dismissal) nothing.
    static void midiLearnMenuCallback (int result, Varnek4StateButton3PDTMidiLearn* button);
};
