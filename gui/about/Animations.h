#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <random>
#include <string>

namespace Varnek::Animation
{
// Plays a vertical film strip forward from its second frame to its last,
// holds the last frame for holdFactor_ seconds' worth of ticks, plays back
// to the second frame and starts over. A click opens the web address set
// with setUrl. The aspect ratio of a frame is not kept.
class Strip
    : public juce::Component
    , public juce::Timer
{
public:
    Strip (const juce::Image& image, const int& frameHeight);
    ~Strip() override;

    void setUrl (const juce::String& url);
    void setUrl (const char* url);
    void setHoldLength (int factor);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void timerCallback() override;

private:
    juce::Image image_;
    int frameWidth_;
    int frameHeight_;
    int frameCount_;
    int timerHz_ = 24;
    int frameIndex_ = 1;
    int holdCounter_ = 0;
    bool reversing_ = false;
    int holdFactor_ = 9;
    juce::String url_;

    JUCE_DECLARE_NON_COPYABLE (Strip)
};

// Rolls a list of lines upward through its area, one pixel a tick, and lets
// it re-enter from the bottom once the last line has left the top. The list
// is not copied: it must outlive the component.
class ScrollingString
    : public juce::Component
    , public juce::Timer
{
public:
    explicit ScrollingString (const juce::StringArray& lines);
    ~ScrollingString() override;

    void setFont (const juce::Font& font);

    // Sets the font height to 16 x scale; call it before the first paint and
    // whenever the owner's scale changes.
    void setScale (float scale);

    // Top edge of the first line, in pixels from the component's top.
    int getOffset() const { return offset_; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

private:
    const juce::StringArray& lines_;
    juce::Font font_;
    float scale_ = 1.0f;
    int offset_ = 0;
    int totalHeight_ = 0;

    JUCE_DECLARE_NON_COPYABLE (ScrollingString)
};

// Shows one text of a list at a time; every 144 ticks it scrambles the shown
// text into capital letters from its end while fading it, then reveals the
// next text from its first character. Works on UTF-8 bytes. The list is not
// copied: it must outlive the component.
class ScrambledString
    : public juce::Component
    , public juce::Timer
{
public:
    explicit ScrambledString (const juce::StringArray& texts);
    ~ScrambledString() override;

    void setTextColour (juce::Colour colour);
    void setFont (const juce::Font& font);

    // The bytes on screen, and the opacity they are drawn with.
    const std::string& getShownBytes() const { return shown_; }
    float getAlpha() const { return alpha_; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

private:
    char scrambledLetter();

    const juce::StringArray& texts_;
    int timerHz_ = 24;
    int cycleLength_ = 144;
    float alpha_ = 1.0f;
    int currentIndex_;
    int nextIndex_ = 0;
    int tick_ = 0;
    int scrambleEnd_ = 0;
    int position_ = 0;
    juce::Colour colour_;
    juce::Font font_;
    std::string current_;
    std::string next_;
    std::string shown_;

    // A generator of its own: reseeding the C library's generator would
    // change the random numbers of the host and of every other plug-in.
    std::minstd_rand random_;

    JUCE_DECLARE_NON_COPYABLE (ScrambledString)
};
} // namespace Varnek::Animation
