/*
 * Converts a parameter's value between its own units, the 0-to-1 value of the program table and
 * XML text. A constructor records one JUCE parameter's range and current value, and the
 * conversions branch on that record: maxValue 0 selects the on/off path, isDiscrete the choice
 * path, and the rest is the float path. Reading a number parses, normalises and then clamps it.
 */
#include "plugin/Parameters.h"
#include "plugin/UntrustedXml.h"

#include <cmath>

namespace
{
// Added to a discrete maximum so that the top choice normalises just below 1.
constexpr float discreteDivisorOffset = 0.000001f;

float keepInUnitRange (float value)
{
    if (!(value > 0.0f)) // also catches NaN
        return 0.0f;
    return juce::jmin (value, 1.0f);
}
} // namespace

ParameterInfo::ParameterInfo (int indexToUse, const juce::AudioParameterBool& parameter)
    : index (indexToUse)
    , id (parameter.getParameterID())
    , maxValue (0)
    , isDiscrete (false)
    , defaultValue (parameter.get() ? 1.0f : 0.0f)
{
}

ParameterInfo::ParameterInfo (int indexToUse, const juce::AudioParameterChoice& parameter)
    : index (indexToUse)
    , id (parameter.getParameterID())
    , maxValue (parameter.choices.size() - 1)
    , isDiscrete (true)
    , defaultValue ((float) parameter.getIndex())
{
}

ParameterInfo::ParameterInfo (int indexToUse, const juce::AudioParameterFloat& parameter)
    : index (indexToUse)
    , id (parameter.getParameterID())
    , maxValue ((int) juce::jmax (parameter.range.start, parameter.range.end))
    , isDiscrete (false)
    , defaultValue (parameter.get())
{
}

float ParameterInfo::normalise (float value) const
{
    if (maxValue == 0)
        return value;
    // A choice list with no entries gives maxValue -1.
    if (maxValue < 0)
        return 0.0f;
    // With four choices maxValue is 3, so index 3 becomes 3 / 3.000001, just below 1; toXmlText
    // multiplies by 3 and rounds, which gives index 3 again.
    if (isDiscrete)
        return value / ((float) maxValue + discreteDivisorOffset);
    return value / (float) maxValue;
}

juce::String ParameterInfo::getXmlType() const { return maxValue == 0 ? "boolean" : "number"; }

juce::String ParameterInfo::toXmlText (float normalisedValue) const
{
    if (maxValue == 0)
        return isOn (normalisedValue) ? "true" : "false";
    if (isDiscrete)
        return juce::String (juce::roundToInt ((float) maxValue * normalisedValue));
    return juce::String (normalisedValue, 5, false);
}

float ParameterInfo::fromXmlText (const juce::String& text) const
{
    // Anything but "true", even "1" or "True", reads as off.
    if (maxValue == 0)
        return text.trim() == "true" ? 1.0f : 0.0f;
    return keepInUnitRange (normalise ((float) readDoubleSaturated (text)));
}
