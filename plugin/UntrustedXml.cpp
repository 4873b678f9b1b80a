#include "plugin/UntrustedXml.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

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

// The next '<' at or after from; numBytes when there is none.
std::size_t nextMarkup (const char* text, std::size_t numBytes, std::size_t from)
{
    return std::min (std::string_view (text, numBytes).find ('<', from), numBytes);
}

bool startsWithAt (const char* text, std::size_t numBytes, std::size_t at, const char* prefix)
{
    const auto length = std::strlen (prefix);
    return at + length <= numBytes && std::memcmp (text + at, prefix, length) == 0;
}

// In one pass over the markup: a DOCTYPE (its entities expand recursively),
// more than maxXmlMarkup tags, or a processing instruction after the first
// markup (JUCE's parser loops for ever on one inside an element that text
// follows; only the XML declaration, before any element, is let through).
bool hasRefusedMarkup (const char* text, std::size_t numBytes)
{
    int count = 0;

    for (auto i = nextMarkup (text, numBytes, 0); i < numBytes; i = nextMarkup (text, numBytes, i + 1))
    {
        if (++count > maxXmlMarkup)
            return true;

        if ((count > 1 && startsWithAt (text, numBytes, i, "<?")) || startsWithAt (text, numBytes, i, "<!DOCTYPE"))
            return true;
    }

    return false;
}

// The position just past the first terminator at or after from; the end of the text when there is none.
std::size_t skipPast (const char* text, std::size_t numBytes, std::size_t from, const char* terminator)
{
    const auto found = std::string_view (text, numBytes).find (terminator, from);
    return found == std::string_view::npos ? numBytes : found + std::strlen (terminator);
}
} // namespace

int measureXmlDepth (const char* text, std::size_t numBytes, int stopAbove)
{
    int depth = 0;
    int deepest = 0;

    for (auto i = nextMarkup (text, numBytes, 0); i < numBytes; i = nextMarkup (text, numBytes, i))
    {
        if (startsWithAt (text, numBytes, i, "<!--"))
        {
            i = skipPast (text, numBytes, i + 4, "-->");
            continue;
        }

        if (startsWithAt (text, numBytes, i, "<![CDATA["))
        {
            i = skipPast (text, numBytes, i + 9, "]]>");
            continue;
        }

        if (startsWithAt (text, numBytes, i, "<?") || startsWithAt (text, numBytes, i, "<!"))
        {
            i = skipPast (text, numBytes, i + 2, ">");
            continue;
        }

        if (startsWithAt (text, numBytes, i, "</"))
        {
            depth = std::max (0, depth - 1);
            i = skipPast (text, numBytes, i + 2, ">");
            continue;
        }

        // Anything else after '<' counts as a start tag, even where JUCE's parser
        // would give up on it: counting too deep only refuses odd text.
        deepest = std::max (deepest, ++depth);

        if (deepest > stopAbove)
            return deepest;

        // The rest of the tag, with quoted values skipped whole; "/>" closes it at once.
        for (++i; i < numBytes; ++i)
        {
            const char c = text[i];

            if (c == '"' || c == '\'')
            {
                const auto* close = static_cast<const char*> (std::memchr (text + i + 1, c, numBytes - i - 1));
                i = close != nullptr ? (std::size_t) (close - text) : numBytes - 1;
            }
            else if (c == '>')
            {
                if (text[i - 1] == '/')
                    --depth;

                ++i;
                break;
            }
        }
    }

    return deepest;
}

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const char* utf8, std::size_t numBytes)
{
    if (utf8 == nullptr)
        return {};

    // JUCE's strings end at the first zero byte.
    if (const auto* end = static_cast<const char*> (std::memchr (utf8, 0, numBytes)))
        numBytes = (std::size_t) (end - utf8);

    if (numBytes == 0 || numBytes > (std::size_t) std::numeric_limits<int>::max())
        return {};

    if (!juce::CharPointer_UTF8::isValidString (utf8, (int) numBytes) || hasRefusedMarkup (utf8, numBytes)
        || measureXmlDepth (utf8, numBytes, maxXmlDepth) > maxXmlDepth)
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

double readDoubleSaturated (const juce::String& text)
{
    // The number's extent, stepped over as JUCE's reader steps: sign, digits
    // with at most one point, then the exponent.
    const auto start = text.getCharPointer().findEndOfWhitespace();
    auto p = start;

    if (*p == '-' || *p == '+')
        ++p;

    for (bool pointFound = false;; ++p)
    {
        if (p.isDigit())
            continue;

        if (pointFound || *p != '.')
            break;

        pointFound = true;
    }

    if (*p != 'e' && *p != 'E')
        return text.getDoubleValue();

    ++p;

    if (*p == '-' || *p == '+')
        ++p;

    // Leading zeros do not grow the reader's int.
    while (*p == '0')
        ++p;

    const auto firstExponentDigit = p;
    int exponentDigits = 0;

    while (p.isDigit())
    {
        ++p;
        ++exponentDigits;
    }

    // Past this many digits the value is 0 or infinite whatever they are.
    constexpr int maxExponentDigits = 8;

    if (exponentDigits <= maxExponentDigits)
        return text.getDoubleValue();

    return (juce::String (start, firstExponentDigit) + juce::String::repeatedString ("9", maxExponentDigits))
        .getDoubleValue();
}
