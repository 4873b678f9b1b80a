#include "plugin/UntrustedXml.h"

#include <expat.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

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

// Builds JUCE's element tree from expat's events. The tree is linked only
// when an element ends, child by child from the last (JUCE appends a child by
// walking its siblings), and everything made so far is freed when the text is
// refused. The handlers are called from C: nothing may be thrown through them.
class TreeBuilder
{
public:
    std::unique_ptr<juce::XmlElement> parse (const char* text, std::size_t numBytes)
    {
        const std::unique_ptr<XML_ParserStruct, decltype (&XML_ParserFree)> parser (XML_ParserCreate ("UTF-8"),
                                                                                    &XML_ParserFree);
        if (parser == nullptr)
            return {};

        parser_ = parser.get();
        XML_SetUserData (parser_, this);
        XML_SetElementHandler (parser_, &TreeBuilder::startElement, &TreeBuilder::endElement);
        XML_SetCharacterDataHandler (parser_, &TreeBuilder::characterData);
        // No document type: refused before its entities are declared.
        XML_SetStartDoctypeDeclHandler (parser_, &TreeBuilder::startDoctype);

        const bool parsed = XML_Parse (parser_, text, (int) numBytes, XML_TRUE) == XML_STATUS_OK;

        if (!parsed || refused_)
            return {};

        return std::move (root_);
    }

private:
    struct OpenElement
    {
        std::unique_ptr<juce::XmlElement> element;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
    };

    static TreeBuilder& of (void* userData) { return *static_cast<TreeBuilder*> (userData); }

    static void XMLCALL startElement (void* userData, const XML_Char* name, const XML_Char** attributes)
    {
        auto& builder = of (userData);

        try
        {
            builder.start (name, attributes);
        }
        catch (...)
        {
            builder.refuse();
        }
    }

    static void XMLCALL endElement (void* userData, const XML_Char*)
    {
        auto& builder = of (userData);

        try
        {
            builder.end();
        }
        catch (...)
        {
            builder.refuse();
        }
    }

    static void XMLCALL characterData (void* userData, const XML_Char* text, int length)
    {
        auto& builder = of (userData);

        try
        {
            if (!builder.refused_ && builder.countText ((std::size_t) length))
                builder.text_.append (text, (std::size_t) length);
        }
        catch (...)
        {
            builder.refuse();
        }
    }

    static void XMLCALL startDoctype (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        of (userData).refuse();
    }

    void refuse()
    {
        if (!refused_)
            XML_StopParser (parser_, XML_FALSE);

        refused_ = true;
    }

    bool countNode()
    {
        if (++nodes_ > maxXmlNodes)
            refuse();

        return !refused_;
    }

    bool countText (std::size_t bytes)
    {
        textBytes_ += bytes;

        if (textBytes_ > maxXmlTextBytes)
            refuse();

        return !refused_;
    }

    void start (const XML_Char* name, const XML_Char** attributes)
    {
        if (refused_)
            return;

        addPendingText();

        if ((int) open_.size() >= maxXmlDepth || !countNode())
            return refuse();

        // Every name expat accepts is one JUCE accepts too.
        auto element = std::make_unique<juce::XmlElement> (juce::String::fromUTF8 (name));
        int count = 0;

        // Names and values alternate; expat has already refused duplicates.
        for (auto** attribute = attributes; *attribute != nullptr; attribute += 2)
        {
            if (++count > maxXmlAttributesPerElement || ++attributes_ > maxXmlAttributes
                || !countText (std::strlen (attribute[1])))
                return refuse();

            element->setAttribute (juce::Identifier (juce::String::fromUTF8 (attribute[0])),
                                   juce::String::fromUTF8 (attribute[1]));
        }

        open_.push_back ({ std::move (element), {} });
    }

    void end()
    {
        if (refused_ || open_.empty())
            return;

        addPendingText();
        auto closed = std::move (open_.back());
        open_.pop_back();

        for (auto child = closed.children.rbegin(); child != closed.children.rend(); ++child)
            closed.element->prependChildElement (child->release());

        if (open_.empty())
            root_ = std::move (closed.element);
        else
            open_.back().children.push_back (std::move (closed.element));
    }

    // The text since the last tag, as a text element of the open element,
    // unless it is white space alone. Text outside the document element is
    // only ever white space (expat refuses anything else there).
    void addPendingText()
    {
        if (text_.empty())
            return;

        auto text = juce::String::fromUTF8 (text_.data(), (int) text_.size());
        text_.clear();

        if (open_.empty() || !text.containsNonWhitespaceChars() || !countNode())
            return;

        open_.back().children.emplace_back (juce::XmlElement::createTextElement (text));
    }

    XML_Parser parser_ = nullptr;
    std::vector<OpenElement> open_;
    std::string text_;
    std::unique_ptr<juce::XmlElement> root_;
    int nodes_ = 0;
    int attributes_ = 0;
    std::size_t textBytes_ = 0;
    bool refused_ = false;
};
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

    return TreeBuilder().parse (utf8, numBytes);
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
