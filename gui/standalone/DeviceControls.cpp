/*
 * Provides a list with tick boxes and an input level bar for an audio device panel. The list turns
 * clicks, double clicks and the return key into flipEnablement() calls, which a derived class
 * answers. The meter polls: a timer stores the level and asks for a repaint, and paint() draws the
 * stored value.
 */
#include "gui/standalone/DeviceControls.h"

#include "resources/SharedResources.h"

#include <cmath>

namespace Varnek
{
juce::String noDeviceText() { return "<< " + TRANS ("none") + " >>"; }

//==============================================================================
TickBoxListBox::TickBoxListBox (const juce::String& noItemsMessage)
    : juce::ListBox ({}, nullptr)
    , noItemsMessage_ (noItemsMessage)
{
    setOutlineThickness (1);
}

// ListBox asks a new model for its row count at once, so this class's constructor is too early:
// the derived getNumRows() is not in place yet.
void TickBoxListBox::useAsModel() { setModel (this); }

void TickBoxListBox::drawRow (juce::Graphics& g, const juce::String& text, bool on, int width, int height)
{
    // In a row 24 high the tick box is 18 wide, from x 6 to 24, and the text starts at 29.
    // listBoxItemClicked() takes the same row height as the edge of the tick column, so the two
    // must change together.
    const auto x = getRowHeight();
    const auto tickWidth = static_cast<float> (height) * 0.75f;

    getLookAndFeel().drawTickBox (g, *this, static_cast<float> (x) - tickWidth,
                                  (static_cast<float> (height) - tickWidth) * 0.5f, tickWidth, tickWidth, on, true,
                                  true, false);

    const juce::Rectangle<int> textArea (x + 5, 0, width - x - 5, height);
    juce::AttributedString attributed (text);
    attributed.setColour (findColour (juce::ListBox::textColourId, true).withMultipliedAlpha (on ? 1.0f : 0.6f));
    attributed.setFont (static_cast<float> (height) * 0.6f);
    attributed.setJustification (juce::Justification::centredLeft);
    attributed.setWordWrap (juce::AttributedString::WordWrap::none);

    juce::TextLayout layout;
    layout.createLayout (attributed, static_cast<float> (textArea.getWidth()),
                         static_cast<float> (textArea.getHeight()));
    layout.draw (g, textArea.toFloat());
}

// Drawn over the list's children: with an opaque background the list's
// viewport fills itself and would hide anything painted beneath it.
void TickBoxListBox::paintOverChildren (juce::Graphics& g)
{
    juce::ListBox::paintOverChildren (g);

    if (getNumRows() > 0)
        return;

    g.setColour (juce::Colours::grey);
    g.setFont (0.5f * static_cast<float> (getRowHeight()));
    g.drawText (noItemsMessage_, 0, 0, getWidth(), getHeight() / 2, juce::Justification::centred, true);
}

void TickBoxListBox::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    selectRow (row);

    if (event.x < getRowHeight())
        flipEnablement (row);
}

void TickBoxListBox::listBoxItemDoubleClicked (int row, const juce::MouseEvent&) { flipEnablement (row); }

void TickBoxListBox::returnKeyPressed (int row) { flipEnablement (row); }

//==============================================================================
SimpleDeviceManagerInputLevelMeter::SimpleDeviceManagerInputLevelMeter (juce::AudioDeviceManager& manager)
    : manager_ (manager)
    , inputLevelGetter_ (manager.getInputLevelGetter())
{
    startTimerHz (20);
}

SimpleDeviceManagerInputLevelMeter::~SimpleDeviceManagerInputLevelMeter() { stopTimer(); }

void SimpleDeviceManagerInputLevelMeter::timerCallback()
{
    if (!isShowing())
    {
        currentLevel_ = 0.0f;
        return;
    }

    const auto level = static_cast<float> (inputLevelGetter_->getCurrentLevel());

    // Compares with the last stored level, so a slow drift still shows once it adds up: from 0.5,
    // a level of 0.504 is skipped and 0.506 is drawn.
    if (std::abs (currentLevel_ - level) > 0.005f)
    {
        currentLevel_ = level;
        repaint();
    }
}

// A level of 0.001 is drawn as 0.1. At zero the logarithm is minus infinity and exp() brings it
// back to 0, so silence needs no special case.
void SimpleDeviceManagerInputLevelMeter::paint (juce::Graphics& g)
{
    // The cube root lifts quiet levels into view.
    getLookAndFeel().drawLevelMeter (g, getWidth(), getHeight(), std::exp (std::log (currentLevel_) / 3.0f));
}
} // namespace Varnek
