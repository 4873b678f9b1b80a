#include "plugin/UntrustedXml.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <climits>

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

juce::String nested (int depth)
{
    juce::String text;
    text.preallocateBytes ((size_t) depth * 8);
    for (int i = 0; i < depth; ++i)
        text << "<a>";
    for (int i = 0; i < depth; ++i)
        text << "</a>";
    return text;
}
} // namespace

TEST (UntrustedXml, AcceptsOrdinaryXml)
{
    const auto xml = parseText ("<?xml version=\"1.0\"?><!-- c --><varnekPatch a=\"x &amp; y\"><b/>t</varnekPatch>");
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "varnekPatch");
    EXPECT_EQ (xml->getStringAttribute ("a"), "x & y");

    // Parsing stops at a zero byte, as JUCE's strings do.
    const char withZero[] = "<root/>\0<garbage";
    EXPECT_NE (parseUntrustedXml (withZero, sizeof (withZero)), nullptr);

    EXPECT_NE (parseText (nested (maxXmlMarkup / 2)), nullptr);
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
        { "just over the markup limit", nested (maxXmlMarkup / 2 + 1) },
        { "self-referencing entity", "<!DOCTYPE r [<!ENTITY a \"&a;\">]><r>&a;</r>" },
        { "doctype later on", "<r><!DOCTYPE x></r>" },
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

    const auto chunk = binaryChunk ("<varnekPatch>" + nested (200000) + "</varnekPatch>");
    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());

    EXPECT_EQ (processor.lastLoadedState_, nullptr);
    EXPECT_EQ (processor.createStateXml (false).toString(), before);

    // The product's own state is far below the limit.
    juce::MemoryBlock own;
    processor.getStateInformation (own);
    EXPECT_LT (own.toString().retainCharacters ("<").length(), maxXmlMarkup / 4);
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
