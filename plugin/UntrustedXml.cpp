#include "plugin/UntrustedXml.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
// AudioProcessor::copyXmlToBinary's header: magic number, then the text length.
constexpr std::uint32_t binaryXmlMagic = 0x21324356;
constexpr int binaryXmlHeaderSize = 8;

// Hosts may hand over unaligned data.
std::uint32_t readLittleEndian32 (const void* data)
{
    unsigned char bytes[4];
    std::memcpy (bytes, data, sizeof (bytes));
    return (std::uint32_t) bytes[0] | ((std::uint32_t) bytes[1] << 8) | ((std::uint32_t) bytes[2] << 16)
           | ((std::uint32_t) bytes[3] << 24);
}

bool containsDoctype (const char* text, std::size_t numBytes)
{
    static constexpr char doctype[] = "<!DOCTYPE";
    constexpr std::size_t doctypeLength = sizeof (doctype) - 1;

    for (std::size_t i = 0; i + doctypeLength <= numBytes; ++i)
        if (text[i] == '<' && std::memcmp (text + i, doctype, doctypeLength) == 0)
            return true;

    return false;
}

// JUCE's parser loops for ever on a processing instruction inside an element
// that text follows; only the XML declaration, before any element, is let through.
bool hasLateProcessingInstruction (const char* text, std::size_t numBytes)
{
    bool firstMarkup = true;

    for (std::size_t i = 0; i + 1 < numBytes; ++i)
    {
        if (text[i] != '<')
            continue;

        if (text[i + 1] == '?' && !firstMarkup)
            return true;

        firstMarkup = false;
    }

    return false;
}

bool hasTooMuchMarkup (const char* text, std::size_t numBytes)
{
    int count = 0;

    for (std::size_t i = 0; i < numBytes; ++i)
        if (text[i] == '<' && ++count > maxXmlMarkup)
            return true;

    return false;
}
} // namespace

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const char* utf8, std::size_t numBytes)
{
    if (utf8 == nullptr)
        return {};

    // JUCE's strings end at the first zero byte.
    if (const auto* end = static_cast<const char*> (std::memchr (utf8, 0, numBytes)))
        numBytes = (std::size_t) (end - utf8);

    if (numBytes == 0 || numBytes > (std::size_t) std::numeric_limits<int>::max())
        return {};

    if (!juce::CharPointer_UTF8::isValidString (utf8, (int) numBytes) || containsDoctype (utf8, numBytes)
        || hasLateProcessingInstruction (utf8, numBytes) || hasTooMuchMarkup (utf8, numBytes))
        return {};

    return juce::parseXML (juce::String::fromUTF8 (utf8, (int) numBytes));
}

std::unique_ptr<juce::XmlElement> parseUntrustedXmlFromBinary (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= binaryXmlHeaderSize)
        return {};

    if (readLittleEndian32 (data) != binaryXmlMagic)
        return {};

    const auto declaredLength = (int) readLittleEndian32 (static_cast<const char*> (data) + 4);

    if (declaredLength <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + binaryXmlHeaderSize;
    return parseUntrustedXml (text, (std::size_t) juce::jmin (sizeInBytes - binaryXmlHeaderSize, declaredLength));
}

int readIntSaturated (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';

    if (negative)
        ++p;

    // One past the int range in magnitude, so INT_MIN is still reachable.
    constexpr std::int64_t limit = (std::int64_t) std::numeric_limits<int>::max() + 1;
    std::int64_t magnitude = 0;

    for (auto c = *p; c >= '0' && c <= '9'; c = *++p)
        magnitude = juce::jmin (limit, magnitude * 10 + (c - '0'));

    if (negative)
        return (int) -magnitude;

    return (int) juce::jmin (magnitude, limit - 1);
}
