#include "plugin/UntrustedXml.h"

#include <expat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace
{
// JUCE's writer gives control characters, and the code points it decodes from
// bytes that are not UTF-8, as numeric character references that XML 1.0
// forbids (&#1;, &#55296;, &#1114112;), which expat refuses: a preset path or
// a device name with such a character made the whole state or settings file
// unreadable. Before expat reads a text that holds one, each reference of that
// kind is replaced by this private-use character followed by the reference's
// value in eight hex digits, and the builder puts in its place what JUCE's
// parser makes of the reference. The character itself, in the text or as a
// reference, is given the same way, so that nothing else can pass for one.
constexpr juce::juce_wchar referenceMarker = 0xe000;
constexpr char referenceMarkerUtf8[] = "\xee\x80\x80";
constexpr std::size_t referenceMarkerBytes = 3;
constexpr std::size_t referenceDigits = 8;

bool isXmlCharacter (std::uint64_t c)
{
    return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd)
           || (c >= 0x10000 && c <= 0x10ffff);
}

int hexDigitValue (char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';

    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;

    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;

    return -1;
}

// Reads the character reference at `at` ("&#...;"), as far as JUCE's parser
// reads one: at most 12 decimal or 8 hex digits. Gives its length, or 0 when
// there is none there that JUCE reads.
std::size_t readCharacterReference (std::string_view text, std::size_t at, std::uint64_t& value)
{
    auto p = at + 2;
    const bool hex = p < text.size() && text[p] == 'x';
    const std::size_t maxDigits = hex ? 8 : 12;
    const auto firstDigit = p += hex ? 1 : 0;
    value = 0;

    for (; p < text.size() && p - firstDigit <= maxDigits; ++p)
    {
        const int digit = hex ? hexDigitValue (text[p]) : (text[p] >= '0' && text[p] <= '9' ? text[p] - '0' : -1);

        if (digit < 0)
            break;

        value = value * (hex ? 16 : 10) + (std::uint64_t) digit;
    }

    if (p == firstDigit || p - firstDigit > maxDigits || p >= text.size() || text[p] != ';')
        return 0;

    return p + 1 - at;
}

void appendPlaceholder (std::string& out, std::uint64_t value)
{
    // JUCE keeps a reference's value in a juce_wchar: its low 32 bits.
    char digits[referenceDigits + 1];
    std::snprintf (digits, sizeof (digits), "%08x", (unsigned) (std::uint32_t) value);
    out.append (referenceMarkerUtf8, referenceMarkerBytes);
    out.append (digits, referenceDigits);
}

// Where references are no references: comments and processing instructions
// are copied as they are; CDATA sections only have the marker replaced. Gives
// the end of such a part at `at`, or `at` when none starts there.
std::size_t endOfVerbatimPart (std::string_view text, std::size_t at, bool& cdata)
{
    cdata = false;
    std::string_view close;

    if (text.compare (at, 4, "<!--") == 0)
        close = "-->";
    else if (text.compare (at, 2, "<?") == 0)
        close = "?>";
    else if (text.compare (at, 9, "<![CDATA[") == 0)
        close = "]]>", cdata = true;
    else
        return at;

    const auto end = text.find (close, at + 2);
    return end == std::string_view::npos ? text.size() : end + close.size();
}

// The text with the references expat refuses replaced as described above, or
// nothing when it holds none, in which case it is read as it is.
std::optional<std::string> withReferencePlaceholders (std::string_view text)
{
    if (text.find ("&#") == std::string_view::npos)
        return std::nullopt;

    std::string out;
    bool needed = false;

    // Two rounds: the first only looks whether the second is needed.
    for (const bool writing : { false, true })
    {
        for (std::size_t at = 0; at < text.size();)
        {
            // Only these bytes can start anything that is not copied as it is.
            const auto next = std::min (text.find_first_of ("<&\xee", at), text.size());

            if (writing)
                out.append (text.substr (at, next - at));

            if ((at = next) == text.size())
                break;

            bool cdata = false;
            std::uint64_t value = 0;

            if (const auto end = endOfVerbatimPart (text, at, cdata); end != at)
            {
                for (; writing && at < end; ++at)
                    if (cdata && text.compare (at, referenceMarkerBytes, referenceMarkerUtf8) == 0)
                        appendPlaceholder (out, referenceMarker), at += referenceMarkerBytes - 1;
                    else
                        out += text[at];

                at = end;
            }
            else if (const auto length = text.compare (at, 2, "&#") == 0 ? readCharacterReference (text, at, value) : 0;
                     length > 0 && (!isXmlCharacter (value) || value == referenceMarker))
            {
                needed = needed || value != referenceMarker;

                if (writing)
                    appendPlaceholder (out, value);

                at += length;
            }
            else if (text.compare (at, referenceMarkerBytes, referenceMarkerUtf8) == 0)
            {
                if (writing)
                    appendPlaceholder (out, referenceMarker);

                at += referenceMarkerBytes;
            }
            else
            {
                if (writing)
                    out += text[at];

                ++at;
            }
        }

        if (!needed)
            return std::nullopt;

        out.reserve (text.size() + text.size() / 2);
    }

    return out;
}

// The text expat gave, with each placeholder replaced by the character of its
// reference: none for 0, as JUCE's parser makes none; the replacement
// character for a surrogate or a value past U+10FFFF, which JUCE's parser
// turns into bytes that are not UTF-8, and several of JUCE's string functions
// misread those. False when a marker lacks its digits.
bool decodePlaceholders (std::string_view text, juce::String& result)
{
    std::string out;
    out.reserve (text.size());

    for (std::size_t at = 0;;)
    {
        const auto marker = text.find (referenceMarkerUtf8, at);

        if (marker == std::string_view::npos)
        {
            out.append (text.substr (at));
            break;
        }

        out.append (text.substr (at, marker - at));
        const auto digits = marker + referenceMarkerBytes;

        if (digits + referenceDigits > text.size())
            return false;

        std::uint32_t value = 0;

        for (std::size_t i = 0; i < referenceDigits; ++i)
        {
            const int digit = hexDigitValue (text[digits + i]);

            if (digit < 0)
                return false;

            value = (value << 4) | (std::uint32_t) digit;
        }

        if (value != 0)
        {
            const bool encodable = value <= 0x10ffff && (value < 0xd800 || value > 0xdfff);
            out.append (juce::String::charToString (encodable ? (juce::juce_wchar) value : 0xfffd).toRawUTF8());
        }

        at = digits + referenceDigits;
    }

    result = juce::String::fromUTF8 (out.data(), (int) out.size());
    return true;
}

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
    // With placeholders: the text went through withReferencePlaceholders.
    explicit TreeBuilder (bool placeholders)
        : placeholders_ (placeholders)
    {
    }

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

            juce::String value;

            if (!decode (attribute[1], std::strlen (attribute[1]), value))
                return refuse();

            element->setAttribute (juce::Identifier (juce::String::fromUTF8 (attribute[0])), value);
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

        juce::String text;
        const bool decoded = decode (text_.data(), text_.size(), text);
        text_.clear();

        if (!decoded)
            return refuse();

        if (open_.empty() || !text.containsNonWhitespaceChars() || !countNode())
            return;

        open_.back().children.emplace_back (juce::XmlElement::createTextElement (text));
    }

    // Expat's UTF-8, with placeholders put back when there are any.
    bool decode (const char* utf8, std::size_t numBytes, juce::String& result) const
    {
        const std::string_view text (utf8, numBytes);

        if (placeholders_ && text.find (referenceMarkerUtf8) != std::string_view::npos)
            return decodePlaceholders (text, result);

        result = juce::String::fromUTF8 (utf8, (int) numBytes);
        return true;
    }

    const bool placeholders_;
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

    if (const auto rewritten = withReferencePlaceholders ({ utf8, numBytes }))
    {
        if (rewritten->size() > (std::size_t) std::numeric_limits<int>::max())
            return {};

        return TreeBuilder (true).parse (rewritten->data(), rewritten->size());
    }

    return TreeBuilder (false).parse (utf8, numBytes);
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
