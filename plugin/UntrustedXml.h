#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

// Parsing of XML that comes from outside: host state chunks and preset files.
// JUCE's parser recurses once per nesting level, expands entities from an
// inline DTD recursively, and loops for ever on a processing instruction
// followed by text inside an element, so hostile text can hang it or exhaust
// the stack. Text is refused (nothing returned) when it is not valid UTF-8,
// holds a DOCTYPE, a processing instruction after the first markup, more '<'
// characters than maxXmlMarkup, or elements nested deeper than maxXmlDepth,
// closed or not. The product's own state holds about six hundred '<' and is
// four levels deep; the depth limit keeps the parser's recursion small enough
// for a host's thread with a small stack.
constexpr int maxXmlMarkup = 4096;
constexpr int maxXmlDepth = 32;

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const char* utf8, std::size_t numBytes);

// The deepest nesting of elements in a text, counted as JUCE's parser descends:
// one level per start tag not yet closed; comments, CDATA sections, processing
// instructions and quoted attribute values do not count. Counting stops once
// the depth passes stopAbove.
int measureXmlDepth (const char* text, std::size_t numBytes, int stopAbove);

// The same for JUCE's binary XML form (AudioProcessor::copyXmlToBinary).
std::unique_ptr<juce::XmlElement> parseUntrustedXmlFromBinary (const void* data, int sizeInBytes);

// The leading decimal integer of a text as juce::String::getIntValue reads it
// (white space, an optional minus, digits; no digits give 0), but saturated to
// the int range instead of wrapping.
int readIntSaturated (const juce::String& text);

// The leading number of a text as juce::String::getDoubleValue reads it, but
// with an exponent of more than eight digits cut to eight nines: JUCE's reader
// gathers the exponent in an int and overflows on a long one (undefined
// behaviour). The value is 0 or infinite either way.
double readDoubleSaturated (const juce::String& text);
