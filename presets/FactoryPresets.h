#pragma once

// The factory presets. The build writes each into a preset file of the same
// name through the processor's own writer (tools/presetgen) and installs them
// where the editor copies them from on first use. Knob positions run from 0
// to 1 (noon is 0.5); oversampling is the choice index (0 = 1x ... 3 = 8x).
// Switching presets compares sounds, and the louder one always seems better:
// the level (and where a sound needs it, the input) sets every preset about
// as loud as Init and Distortion, the sound a new instance starts with.
struct FactoryPreset
{
    const char* name;
    const char* voicing;
    bool on;
    bool boost;
    float inputVol, boostLevel, edge, gain, low, high, level, dryWet;
    int oversampling;
};

inline constexpr FactoryPreset factoryPresets[] = {
    // name, voicing,
    //   on, boost, input, boost level, edge, gain, low, high, level, dry/wet, oversampling
    { "Init", "Knobs at noon but the level (as loud as a new instance) and dry/wet (fully wet); no boost.", //
      true, false, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.305f, 1.0f, 0 },
    { "Distortion", "The preamp as a new instance starts: boosted distortion for riffs.", //
      true, true, 0.5f, 0.784f, 0.768f, 0.568f, 1.0f, 0.236f, 0.42f, 1.0f, 0 },
    { "Clean Edge", "Low input and gain: clean when played softly, breaking up when you dig in.", //
      true, false, 0.35f, 0.5f, 0.6f, 0.2f, 0.45f, 0.55f, 0.315f, 1.0f, 0 },
    { "Warm Jazz", "Dark and round for a neck pickup: little edge, treble rolled off, full lows.", //
      true, false, 0.4f, 0.5f, 0.25f, 0.25f, 0.7f, 0.1f, 0.595f, 1.0f, 0 },
    { "Bright Chime", "Lean lows and open highs for arpeggios and single-coil sparkle.", //
      true, false, 0.25f, 0.5f, 0.85f, 0.2f, 0.3f, 0.65f, 0.239f, 1.0f, 0 },
    { "Low-Gain Rhythm", "A light crunch that keeps chords clear for strumming.", //
      true, false, 0.4f, 0.5f, 0.5f, 0.3f, 0.55f, 0.45f, 0.339f, 1.0f, 0 },
    { "Classic Crunch", "The preamp on its own, gain just past noon: crunch for rock rhythm.", //
      true, false, 0.5f, 0.5f, 0.65f, 0.55f, 0.6f, 0.5f, 0.286f, 1.0f, 0 },
    { "Boosted Lead", "The boost pushing a hot preamp: sustain for solos, 4x oversampled to stay smooth.", //
      true, true, 0.5f, 0.85f, 0.7f, 0.8f, 0.55f, 0.4f, 0.245f, 1.0f, 2 },
    { "Tight High Gain", "Full gain with the lows held back, so palm mutes stay tight.", //
      true, true, 0.5f, 0.6f, 0.8f, 1.0f, 0.3f, 0.5f, 0.208f, 1.0f, 1 },
    { "Dark Drive", "Boosted but dark: thick, woolly saturation with the treble rolled off.", //
      true, true, 0.5f, 0.4f, 0.2f, 0.7f, 0.8f, 0.1f, 0.396f, 1.0f, 0 },
    { "Parallel Drive", "Drive blended with the dry signal: the pick attack and lows of the clean guitar stay.", //
      true, true, 0.5f, 0.7f, 0.6f, 0.7f, 0.5f, 0.4f, 0.445f, 0.55f, 0 },
};
