#pragma once

#include <cmath>

namespace Varnek
{
// A parameter's value as a control is given it. A host may set a parameter to
// NaN (JUCE's clients pass the host's number on, and the parameter keeps it;
// every other number it keeps within its range): a control shows it as 0, as
// the state reader reads a value that is no number, so nothing is ever drawn
// from a NaN and a drag starts from a number.
inline double shownValue (float parameterValue) { return std::isnan (parameterValue) ? 0.0 : parameterValue; }
} // namespace Varnek
