#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

// Parsing of XML that comes from outside: host state chunks, preset files and
// the settings files. JUCE's own parser recurses once per nesting level,
// expands entities from an inline DTD recursively, takes time quadratic in
// some inputs and loops for ever on others, so it never sees such text.
// Instead expat (streaming, without recursion, linear) reads it and the
// element tree is built from its events, within limits that the product's
// files never come near: its state is five levels deep with about 300
// elements, 300 text runs and 600 attributes, at most four on one element.
// Text beyond a limit is refused whole, never cut short.
constexpr int maxXmlDepth = 32;
// Elements and text runs together.
constexpr int maxXmlNodes = 4096;
constexpr int maxXmlAttributesPerElement = 32;
// Every attribute name goes into JUCE's global string pool, whose insertions
// cost time linear in its size.
constexpr int maxXmlAttributes = 4096;
// Decoded text and attribute values together: the largest file read (the
// standalone app's settings, with a state in base64) is 16 MB.
constexpr std::size_t maxXmlTextBytes = 16 * 1024 * 1024;

// The document element of UTF-8 text, or nothing when the text is not
// well-formed XML (a zero byte ends it, as it ends JUCE's strings), holds a
// DOCTYPE or passes a limit above. Text runs of white space alone are left out, as JUCE's parser
// leaves them; comments and processing instructions are skipped.
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const char* utf8, std::size_t numBytes);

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
