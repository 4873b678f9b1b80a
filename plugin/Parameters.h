#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The eleven parameters in creation order. The index is the same in the
// processor, the host's list, the program table, the state XML and the preamp.
enum ParameterIndex : int
{
    onBypassIndex = 0,
    inputVolIndex,
    boostOffOnIndex,
    boostLevelIndex,
    edgeIndex,
    gainIndex,
    lowIndex,
    highIndex,
    levelIndex,
    dryWetIndex,
    oversamplingIndex,
    numParameters
};

// How one parameter's value is normalised into the program table and written
// to and read from the text of the state and preset XML. The record decides,
// never the parameter object.
struct ParameterInfo
{
    // Built right after the parameter is created, so the current value is its default.
    ParameterInfo (int index, const juce::AudioParameterBool& parameter);
    ParameterInfo (int index, const juce::AudioParameterChoice& parameter);
    ParameterInfo (int index, const juce::AudioParameterFloat& parameter);

    // A value in the parameter's own units (bool 0 or 1, choice index, float
    // value) as the 0-to-1 value kept in the program table.
    float normalise (float value) const;
    float getNormalisedDefault() const { return normalise (defaultValue); }

    // A stored value of the bool parameter as JUCE's AudioParameterBool reads
    // it: on from 0.5, so an automation value of 0.3 is off.
    static bool isOn (float normalisedValue) { return normalisedValue >= 0.5f; }

    // "boolean" or "number".
    juce::String getXmlType() const;
    juce::String toXmlText (float normalisedValue) const;

    // The text of a "Value" element as a normalised value. Bad numbers read as
    // 0 and the result is kept within 0 to 1, so nothing outside the table's
    // range reaches a parameter.
    float fromXmlText (const juce::String& text) const;

    int index;
    juce::String id;
    int maxValue;
    bool isDiscrete;
    float defaultValue;
};
