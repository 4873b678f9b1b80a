#include "gui/about/Animations.h"

#include "gui/presets/Alerts.h"
#include "gui/presets/Opener.h"
#include "resources/SharedResources.h"

#include <cmath>

namespace Varnek::Animation
{
//==============================================================================
Strip::Strip (const juce::Image& image, const int& frameHeight)
    : image_ (image)
    , frameWidth_ (image.getWidth())
    , frameHeight_ (frameHeight)
    // A frame height of 0 or less gives no frames rather than a division by zero.
    , frameCount_ (frameHeight > 0 ? image.getHeight() / frameHeight : 0)
{
    startTimerHz (timerHz_);
}

Strip::~Strip() { stopTimer(); }

void Strip::setUrl (const juce::String& url) { url_ = url; }

void Strip::setUrl (const char* url) { url_ = juce::String (url); }

void Strip::setHoldLength (int factor) { holdFactor_ = factor; }

void Strip::paint (juce::Graphics& g)
{
    // The index runs between frame 1 and the last frame; with fewer than two
    // frames it can point past the strip, which then draws nothing.
    if (!juce::isPositiveAndBelow (frameIndex_, frameCount_) || frameWidth_ <= 0)
        return;

    g.drawImage (image_, 0, 0, getWidth(), getHeight(), 0, frameHeight_ * frameIndex_, frameWidth_, frameHeight_,
                 false);
}

// The address goes to the desktop's opener as one argument, never through a
// shell. A failure is told in an alert of its own: the strip may be gone
// (with the page around it) while the alert is still up.
void Strip::mouseDown (const juce::MouseEvent&)
{
    if (url_.isEmpty())
        return;

    if (const auto result = getOpener().open (url_); result.failed())
        showCannotOpen (result.getErrorMessage(), nullptr);
}

// The tick that reaches the last frame only turns round; the hold counts from
// the next tick, so the last frame stays for holdFactor_ x timerHz_ ticks.
void Strip::timerCallback()
{
    const auto lastFrame = frameCount_ - 1;

    if (!reversing_)
    {
        ++frameIndex_;
        holdCounter_ = 0;

        if (frameIndex_ >= lastFrame)
        {
            frameIndex_ = lastFrame;
            reversing_ = true;
        }
    }

    else
    {
        const auto holdLimit = holdFactor_ * timerHz_;
        ++holdCounter_;

        if (holdCounter_ >= holdLimit)
        {
            holdCounter_ = holdLimit;
            --frameIndex_;

            if (frameIndex_ <= 1)
            {
                frameIndex_ = 1;
                reversing_ = false;
            }
        }
    }

    repaint();
}

//==============================================================================
ScrollingString::ScrollingString (const juce::StringArray& lines)
    : lines_ (lines)
{
    startTimerHz (12);
}

ScrollingString::~ScrollingString() { stopTimer(); }

void ScrollingString::setFont (const juce::Font& font) { font_ = font; }

void ScrollingString::setScale (float scale)
{
    scale_ = scale;
    font_.setHeight (16.0f * scale_);
    totalHeight_ = juce::roundToInt (static_cast<float> (lines_.size()) * font_.getHeight());
}

void ScrollingString::paint (juce::Graphics& g)
{
    g.setFont (font_);
    g.setColour (juce::Colours::white.darker (0.1f));

    const auto rowHeight = static_cast<int> (font_.getHeight());
    auto y = offset_;
    auto budget = totalHeight_;

    for (const auto& line : lines_)
    {
        const auto h = juce::jmin (budget, rowHeight);
        g.drawText (line, 0, y, getWidth(), h, juce::Justification::centred, true);
        y += h;
        budget -= h;
    }
}

void ScrollingString::resized() {}

void ScrollingString::timerCallback()
{
    if (offset_ > -totalHeight_)
        --offset_;
    else
        offset_ = getHeight();

    repaint();
}

//==============================================================================
namespace
{
std::string utf8Bytes (const juce::String& text) { return text.toStdString(); }
} // namespace

ScrambledString::ScrambledString (const juce::StringArray& texts)
    : texts_ (texts)
    , currentIndex_ (texts.size() - 1)
{
    startTimerHz (timerHz_);
}

ScrambledString::~ScrambledString() { stopTimer(); }

void ScrambledString::setTextColour (juce::Colour colour) { colour_ = colour; }

void ScrambledString::setFont (const juce::Font& font) { font_ = font; }

char ScrambledString::scrambledLetter()
{
    // Seeded with the tick, so a tick position draws the same letter in every cycle.
    random_.seed (static_cast<std::minstd_rand::result_type> (tick_));
    return static_cast<char> ('A' + static_cast<int> (random_() % 26));
}

void ScrambledString::timerCallback()
{
    if (tick_ == 0)
    {
        current_ = utf8Bytes (texts_[currentIndex_]);
        next_ = utf8Bytes (texts_[nextIndex_]);
        shown_ = current_;
        scrambleEnd_ = static_cast<int> (next_.size()) - 1;
        position_ = static_cast<int> (shown_.size()) - 1;
        repaint();
    }

    const auto nextLength = static_cast<int> (next_.size());

    if (tick_ >= 0 && tick_ < scrambleEnd_)
    {
        const auto progress = static_cast<float> (tick_) / static_cast<float> (scrambleEnd_);
        alpha_ = juce::jlimit (0.444f, 1.0f, 1.0f - 0.556f * std::pow (progress, goldenRatio));

        // An empty text being replaced has nothing to scramble.
        if (juce::isPositiveAndBelow (position_, static_cast<int> (shown_.size())))
        {
            shown_[static_cast<size_t> (position_)] = scrambledLetter();

            if (--position_ < 0)
                position_ = static_cast<int> (current_.size()) - 1;
        }

        repaint();
    }
    else
    {
        alpha_ = 1.0f;
    }

    // A next text of one character or none has no scramble step before its
    // reveal, so its cut and the change of indices fall on tick 0.
    if (tick_ == juce::jmax (scrambleEnd_ - 1, 0))
    {
        shown_.resize (next_.size(), '\0');
        position_ = 0;
    }

    if (tick_ > scrambleEnd_ && tick_ < 2 * nextLength)
    {
        if (juce::isPositiveAndBelow (position_, nextLength) && position_ < static_cast<int> (shown_.size()))
            shown_[static_cast<size_t> (position_)] = next_[static_cast<size_t> (position_)];

        position_ = (position_ + 1) % nextLength;
        repaint();
    }

    // An empty list never advances.
    if (tick_ == juce::jmax (scrambleEnd_, 0) && !texts_.isEmpty())
    {
        const auto oldIndex = currentIndex_;
        currentIndex_ = (oldIndex + 1) % texts_.size();
        nextIndex_ = (oldIndex + 2) % texts_.size();
        repaint();
    }

    tick_ = (tick_ + 1) % cycleLength_;
}

void ScrambledString::paint (juce::Graphics& g)
{
    g.setFont (font_);
    g.setColour (colour_.withAlpha (alpha_));
    // Zero bytes left by a shorter next text end the string: they draw nothing.
    g.drawText (juce::String::fromUTF8 (shown_.c_str()), getLocalBounds().toFloat(), juce::Justification::centred,
                true);
}

void ScrambledString::resized() {}
} // namespace Varnek::Animation
