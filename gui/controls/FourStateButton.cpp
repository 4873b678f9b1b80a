/*
 * Paints buttons from one image cut into four equal frames. setImage stores the strip and the size
 * of a frame; paintButton then turns the toggle state, the mouse and, in one class, the LED into a
 * frame number and leaves scaling and dimming to drawFrame. The plain button and the foot switches
 * number their frames differently, so their strips are not interchangeable. The MIDI learn switch
 * keeps right clicks from the base class and turns them into a menu, whose result leaves as an
 * action message.
 */
#include "gui/controls/FourStateButton.h"

Varnek4StateButton::Varnek4StateButton (const juce::String& name)
    : juce::Button (name)
{
    setClickingTogglesState (true);
}

void Varnek4StateButton::setImage (const juce::Image& image)
{
    filmStrip_ = image;

    if (filmStrip_.isValid())
    {
        // Whole pixels only: a strip 202 high gives frames of 50, and its last two rows are never
        // drawn.
        frameHeight_ = filmStrip_.getHeight() / numFrames;
        frameWidth_ = filmStrip_.getWidth();
    }

    repaint();
}

// Measured on the strip, not taken from frameHeight_, so it drops to 0 after a null image while
// the stored size stays.
int Varnek4StateButton::getFrameHeight() const { return filmStrip_.isValid() ? filmStrip_.getHeight() / numFrames : 0; }

int Varnek4StateButton::getFrameWidth() const { return filmStrip_.isValid() ? filmStrip_.getWidth() : 0; }

void Varnek4StateButton::drawFrame (juce::Graphics& g, int frame)
{
    if (filmStrip_.isNull())
        return;

    // The boost strip is two pixels wider than its bounds: bilinear keeps the
    // squeeze smooth, and at half scale each pixel is the mean of four.
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.setOpacity (isEnabled() ? 1.0f : 0.4f);
    // With frames 50 pixels high, frame 2 is read from row 100.
    g.drawImage (filmStrip_, 0, 0, getWidth(), getHeight(), 0, frame * frameHeight_, frameWidth_, frameHeight_, false);
}

void Varnek4StateButton::paintButton (juce::Graphics& g, bool over, bool down)
{
    int frame = 0;

    // A toggling button ignores the press itself; only a momentary one has a pressed frame, number
    // 2.
    if (getClickingTogglesState())
        frame = getToggleState() ? (over ? 2 : 3) : (over ? 1 : 0);
    else
        frame = down ? 2 : (over ? 1 : 0);

    drawFrame (g, frame);
}

//==============================================================================
Varnek4StateButton3PDT::Varnek4StateButton3PDT (const juce::String& name)
    : Varnek4StateButton (name)
{
}

void Varnek4StateButton3PDT::paintButton (juce::Graphics& g, bool, bool down)
{
    int frame = 0;

    if (getClickingTogglesState())
        frame = getToggleState() ? (down ? 3 : 2) : (down ? 1 : 0);

    drawFrame (g, frame);
}

//==============================================================================
Varnek4StateButton3PDTLed::Varnek4StateButton3PDTLed (const juce::String& name)
    : Varnek4StateButton (name)
{
}

void Varnek4StateButton3PDTLed::setLed (bool on)
{
    ledOn_ = on;

    // Repeating the same state asks for no new paint.
    if (ledOn_ != ledShown_)
    {
        repaint();
        ledShown_ = ledOn_;
    }
}

void Varnek4StateButton3PDTLed::paintButton (juce::Graphics& g, bool, bool down)
{
    int frame = 0;

    // Switched on with the LED dark, it looks the same as switched off; the pressed frames ignore
    // the LED.
    if (getClickingTogglesState())
        frame = getToggleState() ? (down ? 3 : (ledOn_ ? 2 : 0)) : (down ? 1 : 0);
    else
        frame = down ? 2 : 0;

    drawFrame (g, frame);
}

//==============================================================================
Varnek4StateButton3PDTMidiLearn::Varnek4StateButton3PDTMidiLearn (const juce::String& name)
    : Varnek4StateButton3PDT (name)
{
}

void Varnek4StateButton3PDTMidiLearn::mouseDown (const juce::MouseEvent& event)
{
    if (!event.mods.isRightButtonDown())
        Varnek4StateButton3PDT::mouseDown (event);
}

void Varnek4StateButton3PDTMidiLearn::mouseUp (const juce::MouseEvent& event)
{
    if (!event.mods.isRightButtonDown())
    {
        Varnek4StateButton3PDT::mouseUp (event);
        return;
    }

    juce::PopupMenu menu;
    menu.addItem (1, "Learn");
    menu.addSeparator();
    menu.addItem (2, "Clear Controllers");
    // The call returns before a choice is made. If the button is deleted meanwhile, forComponent
    // passes a null pointer, which the callback must test.
    menu.showMenuAsync (juce::PopupMenu::Options(), juce::ModalCallbackFunction::forComponent (
                                                        &Varnek4StateButton3PDTMidiLearn::midiLearnMenuCallback, this));
}

void Varnek4StateButton3PDTMidiLearn::midiLearnMenuCallback (int result, Varnek4StateButton3PDTMidiLearn* button)
{
    if (button == nullptr)
        return;

    if (result == 1)
        button->sendActionMessage ("Varnek4StateButton3PDTMidiLearn midiLearn paramName:" + button->getName());
    else if (result == 2)
        button->sendActionMessage ("Varnek4StateButton3PDTMidiLearn midiClear paramName:" + button->getName());
}
