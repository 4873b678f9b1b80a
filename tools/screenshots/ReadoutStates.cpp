// The face at the smallest, base and largest sizes with the settings strip's
// two value bubbles showing and the preset menu open over it.

#include "Screenshots.h"

namespace
{
// Sends the knob a synthetic left-button press at its centre by calling mouseDown directly. No
// mouseUp follows, so the slider is still held when the picture is taken.
void press (juce::Slider& knob)
{
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    knob.mouseDown ({ juce::Desktop::getInstance().getMainMouseSource(), centre, juce::ModifierKeys::leftButtonModifier,
                      1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &knob, &knob, now, centre, now, 1, false });
}

juce::Image readoutsAndMenu (KlavorDroviaAudioProcessor& processor, int width, int height)
{
    processor.settingsVisible_ = true;
    *processor.inputVolParam_ = 0.25f;
    *processor.dryWetParam_ = 0.5f;

    auto editor = screenshots::openEditor (processor, width, height);
    editor->setTopLeftPosition (100, 50);
    editor->setVisible (true);

    auto& strip = *editor->settingsPanel_;
    press (*strip.inputKnob_);
    press (*strip.dryWetKnob_);
    editor->topPanel_->presetMenu_->showPresetMenu();
    // Runs the message loop for 200 ms so that work posted by the presses and the menu is handled
    // before the snapshot.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

    auto image = screenshots::snapshot (*editor);

    if (auto* modal = juce::Component::getCurrentlyModalComponent())
    {
        // The menu is not part of the editor's snapshot, so it is pasted in at the difference of
        // the two screen positions: with the editor at (100, 50), a menu at (130, 90) lands at
        // (30, 40).
        const auto at = modal->getScreenPosition() - editor->getScreenPosition();
        juce::Graphics g (image);
        g.drawImageAt (screenshots::snapshot (*modal), at.x, at.y);
        modal->exitModalState (0);
    }

    // Lets the dismissed menu finish closing while the editor it belongs to still exists.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    return image;
}

juce::Image smallest (KlavorDroviaAudioProcessor& p) { return readoutsAndMenu (p, 460, 375); }
juce::Image base (KlavorDroviaAudioProcessor& p) { return readoutsAndMenu (p, 650, 530); }
juce::Image largest (KlavorDroviaAudioProcessor& p) { return readoutsAndMenu (p, 1300, 1060); }

const bool added = screenshots::add ("readouts-and-menu-460x375", smallest)
                   && screenshots::add ("readouts-and-menu-650x530", base)
                   && screenshots::add ("readouts-and-menu-1300x1060", largest);
} // namespace
