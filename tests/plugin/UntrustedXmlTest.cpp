#include "plugin/UntrustedXml.h"
#include "plugin/PluginProcessor.h"
#include "tests/support/SmallStackThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <limits>
#include <memory>

namespace
{
juce::MemoryBlock binaryChunk (const juce::String& text)
{
    juce::MemoryBlock chunk;
    juce::MemoryOutputStream out (chunk, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return chunk;
}

std::unique_ptr<juce::XmlElement> parseText (const juce::String& text)
{
    return parseUntrustedXml (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// Built whole: appending tag by tag measures the string each time, which
// takes minutes under a sanitizer at these depths.
juce::String nested (int depth, bool closed = true)
{
    return juce::String::repeatedString ("<a>", depth) + (closed ? juce::String::repeatedString ("</a>", depth) : "");
}

int depthOf (const juce::String& text) { return measureXmlDepth (text.toRawUTF8(), text.getNumBytesAsUTF8(), 1 << 30); }

} // namespace

TEST (UntrustedXml, AcceptsOrdinaryXml)
{
    const auto xml = parseText ("<?xml version=\"1.0\"?><!-- c --><varnekPatch a=\"x &amp; y\"><b/>t</varnekPatch>");
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "varnekPatch");
    EXPECT_EQ (xml->getStringAttribute ("a"), "x & y");

    // As much markup as the limit allows.
    EXPECT_NE (parseText ("<r>" + juce::String::repeatedString ("<a/>", maxXmlMarkup - 2) + "</r>"), nullptr);

    // Parsing stops at a zero byte, as JUCE's strings do.
    const char withZero[] = "<root/>\0<garbage";
    EXPECT_NE (parseUntrustedXml (withZero, sizeof (withZero)), nullptr);
}

TEST (UntrustedXml, NestingDepthIsLimitedOnASmallStack)
{
    struct Case
    {
        const char* name;
        juce::String text;
        int depth;
        bool parsed;
    };

    // Opening tags without their ends still take the parser one level deeper each.
    const Case cases[] = {
        { "closed at the limit", nested (maxXmlDepth), maxXmlDepth, true },
        { "closed past the limit", nested (maxXmlDepth + 1), maxXmlDepth + 1, false },
        { "1,000 closed", nested (1000), 1000, false },
        { "open at the limit", nested (maxXmlDepth, false), maxXmlDepth, false },
        { "open past the limit", nested (maxXmlDepth + 1, false), maxXmlDepth + 1, false },
        { "4,090 open", nested (4090, false), 4090, false },
        { "open inside a closed root", "<r>" + nested (maxXmlDepth, false) + "</r>", maxXmlDepth + 1, false },
    };

    SmallStackThread smallStack;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (depthOf (c.text), c.depth);

        bool parsed = false;
        smallStack.run ([&] { parsed = parseText (c.text) != nullptr; });
        EXPECT_EQ (parsed, c.parsed);
    }
}

TEST (UntrustedXml, DepthCountsElementsOnly)
{
    struct Case
    {
        const char* text;
        int depth;
    };

    const Case cases[] = {
        { "<a/><b x='1'/><c></c>", 1 },
        { "<a><b/><b y=\"2\" /></a>", 2 },
        // Markup inside comments, CDATA and quoted values is text.
        { "<a x=\"<b><c>\" y='<d>'><!-- <e><f> --><![CDATA[<g><h>]]></a>", 1 },
        // A terminator's first character alone does not end them.
        { "<a><!-- x-y -> z --><b><![CDATA[ ] ]> ]]><c/></b></a>", 3 },
        { "<?xml version=\"1.0\"?><a><b><c/></b></a>", 3 },
        { "</a></a><a><b>", 2 },
        { "< a><b/ >", 2 },
        { "text only", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (depthOf (c.text), c.depth);
    }

    // Counting stops just past the given depth.
    EXPECT_EQ (measureXmlDepth (nested (100).toRawUTF8(), 700, 5), 6);
}

TEST (UntrustedXml, RefusesWhatCouldExhaustTheParser)
{
    struct Case
    {
        const char* name;
        juce::String text;
    };

    const Case cases[] = {
        { "deep nesting", nested (100000) },
        { "just over the markup limit", "<r>" + juce::String::repeatedString ("<a/>", maxXmlMarkup) + "</r>" },
        { "self-referencing entity", "<!DOCTYPE r [<!ENTITY a \"&a;\">]><r>&a;</r>" },
        { "doctype later on", "<r><!DOCTYPE x></r>" },
        { "plain doctype", "<!DOCTYPE r><r/>" },
        // JUCE's parser never returns from this one.
        { "processing instruction before text", "<t><?x?>0</t>" },
        { "second declaration", "<?xml version=\"1.0\"?><r><?xml version=\"1.0\"?></r>" },
        { "empty", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (parseText (c.text), nullptr);
    }

    const char invalidUtf8[] = "<r a=\"\xc3\x28\"/>";
    EXPECT_EQ (parseUntrustedXml (invalidUtf8, sizeof (invalidUtf8) - 1), nullptr);
    const char truncatedUtf8[] = "<r/>\xe2\x82";
    EXPECT_EQ (parseUntrustedXml (truncatedUtf8, sizeof (truncatedUtf8) - 1), nullptr);
    EXPECT_EQ (parseUntrustedXml (nullptr, 10), nullptr);
}

TEST (UntrustedXml, BinaryFraming)
{
    const auto good = binaryChunk ("<varnekPatch/>");
    EXPECT_NE (parseUntrustedXmlFromBinary (good.getData(), (int) good.getSize()), nullptr);

    // Wrong magic, short, or a length that runs past the data.
    auto badMagic = good;
    static_cast<char*> (badMagic.getData())[0] = 'X';
    EXPECT_EQ (parseUntrustedXmlFromBinary (badMagic.getData(), (int) badMagic.getSize()), nullptr);
    EXPECT_EQ (parseUntrustedXmlFromBinary (good.getData(), 8), nullptr);
    EXPECT_EQ (parseUntrustedXmlFromBinary (good.getData(), -5), nullptr);

    auto longLength = good;
    static_cast<juce::uint32*> (longLength.getData())[1] = 0x7fffffff;
    EXPECT_NE (parseUntrustedXmlFromBinary (longLength.getData(), (int) longLength.getSize()), nullptr);

    auto negativeLength = good;
    static_cast<juce::uint32*> (negativeLength.getData())[1] = 0x80000000u;
    EXPECT_EQ (parseUntrustedXmlFromBinary (negativeLength.getData(), (int) negativeLength.getSize()), nullptr);
}

TEST (UntrustedXml, HostileChunkLeavesTheProcessorAlone)
{
    juce::ScopedJuceInitialiser_GUI juce;
    KlavorDroviaAudioProcessor processor;
    processor.gainParam_->setValueNotifyingHost (0.3f);
    const auto before = processor.createStateXml (false).toString();
    SmallStackThread smallStack;

    for (const auto& hostile : { nested (200000), nested (4090, false) })
    {
        const auto chunk = binaryChunk ("<varnekPatch>" + hostile + "</varnekPatch>");
        bool read = true;
        smallStack.run ([&] { read = processor.readStateChunk (chunk.getData(), (int) chunk.getSize(), false); });

        EXPECT_FALSE (read);
        EXPECT_EQ (processor.createStateXml (false).toString(), before);
    }

    // The product's own state is far below the limits, and restores on a small stack.
    juce::MemoryBlock own;
    processor.getStateInformation (own);
    // Counted in the raw bytes: the chunk's binary header is not text.
    const auto* ownBytes = static_cast<const char*> (own.getData());
    EXPECT_LT (std::count (ownBytes, ownBytes + own.getSize(), '<'), maxXmlMarkup / 4);
    EXPECT_LT (depthOf (processor.createStateXml (false).toString()), maxXmlDepth / 4);

    KlavorDroviaAudioProcessor restored;
    bool read = false;
    smallStack.run ([&] { read = restored.readStateChunk (own.getData(), (int) own.getSize(), false); });
    ASSERT_TRUE (read);
    EXPECT_EQ (restored.createStateXml (false).toString(), before);
}

TEST (UntrustedXml, IntegersSaturate)
{
    struct Case
    {
        const char* text;
        int expected;
    };

    const Case cases[] = {
        { "12", 12 },
        { "  -3x", -3 },
        { "abc", 0 },
        { "", 0 },
        { "+5", 0 },
        { "7.9", 7 },
        { "2147483647", INT_MAX },
        { "2147483648", INT_MAX },
        { "99999999999999999999", INT_MAX },
        { "-2147483648", INT_MIN },
        { "-99999999999999999999", INT_MIN },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (readIntSaturated (c.text), c.expected);
    }
}

TEST (UntrustedXml, NumbersReadAsJuceReadsThemWithoutOverflow)
{
    // Ordinary numbers read exactly as JUCE reads them.
    for (const char* text :
         { "0.12345", "  -3.5e2x", ".5", "5.", "+2", "1e308", "1e-5", "1.5E+3", "abc", "", "e5", "1.2.3", "7e",
           "0.000000000000000000000123456789012345678901e21", "1e00000000000000005", "-0", "0e400" })
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (readDoubleSaturated (text), juce::String (text).getDoubleValue());
    }

    // Exponents too long for JUCE's int: without the cut, UBSan stops here.
    constexpr auto infinity = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* text;
        double expected;
    };

    const Case cases[] = {
        { "1e99999999999", infinity },
        { "-2.5e+123456789012345", -infinity },
        { "1e-99999999999", 0.0 },
        { "0e99999999999", juce::String ("0e400").getDoubleValue() }, // as JUCE reads a zero's large exponent
        { "1e999999999", infinity },                                  // nine digits, still cut
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (readDoubleSaturated (c.text), c.expected);
    }
}
