// The face at each size the window can take, and its controls at their ends.

#include "Screenshots.h"

namespace
{
using screenshots::openEditor;
using screenshots::snapshot;

// The temporary editor lives until the end of the full expression, so the picture is taken before
// it is destroyed.
juce::Image smallest (KlavorDroviaAudioProcessor& processor) { return snapshot (*openEditor (processor, 460, 375)); }
juce::Image base (KlavorDroviaAudioProcessor& processor) { return snapshot (*openEditor (processor, 650, 530)); }
juce::Image between (KlavorDroviaAudioProcessor& processor) { return snapshot (*openEditor (processor, 919, 750)); }
juce::Image largest (KlavorDroviaAudioProcessor& processor) { return snapshot (*openEditor (processor, 1300, 1060)); }

// Knobs at 0, 0.5 and 1 twice over; the on switch on, the boost switch off.
juce::Image controlsAtTheirEnds (KlavorDroviaAudioProcessor& processor)
{
    juce::AudioParameterFloat* knobs[] = { processor.boostLevelParam_, processor.edgeParam_, processor.gainParam_,
                                           processor.lowParam_,        processor.highParam_, processor.levelParam_ };
    const float values[] = { 0.0f, 0.5f, 1.0f };

    // The index wraps after three: boost level and low get 0, edge and high 0.5, gain and level 1.
    for (size_t i = 0; i < std::size (knobs); ++i)
        *knobs[i] = values[i % std::size (values)];

    *processor.onBypassParam_ = true;
    *processor.boostOffOnParam_ = 0;
    // The editor opens after the parameters are set, so it is built with these values already in
    // place.
    return snapshot (*openEditor (processor, 650, 530));
}

// The gain knob held with the mouse: its value bubble over the face.
juce::Image knobBubble (KlavorDroviaAudioProcessor& processor)
{
    auto editor = openEditor (processor, 650, 530);
    auto& knob = *editor->gainKnob_;
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    // The position is in the knob's own coordinates, because the knob is the event's component.
    // Press and current position and time are the same, so the event carries no drag.
    const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), centre,
                                  juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &knob, &knob,
                                  now, centre, now, 1, false);
    knob.mouseDown (press);
    // Must come between mouseDown and mouseUp, while the knob is still held.
    auto image = snapshot (*editor);
    // Ends the press before the editor, and the knob with it, goes out of scope.
    knob.mouseUp (press);
    return image;
}

// Initialising this constant registers the states. The chain stops at the first add that returns
// false, leaving the later ones unregistered.
const bool added = screenshots::add ("size-460x375", smallest) && screenshots::add ("size-650x530", base)
                   && screenshots::add ("size-919x750", between) && screenshots::add ("size-1300x1060", largest)
                   && screenshots::add ("controls-at-their-ends", controlsAtTheirEnds)
                   && screenshots::add ("knob-bubble", knobBubble);
} // namespace
