#include "plugin/UntrustedXml.h"
#include "plugin/FileNames.h"
#include "plugin/PluginProcessor.h"
#include "tests/support/SmallStackThread.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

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

// Built in a std::string: JUCE's strings copy themselves on every append.
juce::String withAttributes (int count)
{
    std::string text ("<r");
    for (int i = 0; i < count; ++i)
        text += " n" + std::to_string (i) + "=\"v\"";
    return juce::String::fromUTF8 (text.data(), (int) text.size()) + "/>";
}

// What the project's own files look like: every form of the state, a preset
// and a settings file holding XML as a value, as JUCE writes them.
juce::StringArray productTexts()
{
    KlavorDroviaAudioProcessor processor;
    processor.gainParam_->setValueNotifyingHost (0.3f);
    processor.programs_[2].presetPath[1] = "Sub/Lead <\"&'> \xc3\xa9\t\n.vdrnp";
    // JUCE writes control characters and U+FFFE as references XML forbids;
    // a name's bytes that are not UTF-8 (a Latin-1 byte, a surrogate, a code
    // point past U+10FFFF) the product holds as private-use characters.
    processor.programs_[5].presetPath[0] =
        fileNameFromBytes ("Sub/a\x01b\x1f \xff\xed\xa0\x80\xf4\x90\x80\x80\xef\xbf\xbe\xee\x80\x80.vdrnp");

    juce::XmlElement settings ("PROPERTIES");
    auto* audioSetup = settings.createNewChildElement ("VALUE");
    audioSetup->setAttribute ("name", "audioSetup");
    auto* device = audioSetup->createNewChildElement ("DEVICESETUP");
    device->setAttribute ("deviceType", "ALSA");
    device->setAttribute ("audioDeviceRate", 48000.0);
    auto* filterState = settings.createNewChildElement ("VALUE");
    filterState->setAttribute ("name", "filterState");
    filterState->setAttribute ("val", "12.ABCDEFGHIJKLMNOP");
    auto* lastFile = settings.createNewChildElement ("VALUE");
    lastFile->setAttribute ("name", "lastStateFile");
    lastFile->setAttribute ("val", juce::CharPointer_UTF8 ("/a <?b\x01\xc1.state"));
    device->setAttribute ("audioOutputDeviceName", juce::CharPointer_UTF8 ("out\x02put"));

    return { processor.createStateXml (false).toString(), processor.createStateXml (true).toString(),
             processor.createCurrentProgramXml().toString(),
             processor.createStateXml (false).toString (juce::XmlElement::TextFormat().singleLine()),
             settings.toString() };
}
} // namespace

// JUCE's own parser stays the reference for what the product writes: the
// tree is the same, attributes in the same order (the readers find them by
// position).
TEST (UntrustedXml, ReadsWhatTheProductWritesAsJuceReadsIt)
{
    juce::ScopedJuceInitialiser_GUI juce;

    for (const auto& text : productTexts())
    {
        SCOPED_TRACE (text.substring (0, 60));
        const auto expected = juce::parseXML (text);
        const auto parsed = parseText (text);
        ASSERT_NE (expected, nullptr);
        ASSERT_NE (parsed, nullptr);
        EXPECT_TRUE (parsed->isEquivalentTo (expected.get(), false));
        EXPECT_EQ (parsed->toString(), expected->toString());
    }
}

TEST (UntrustedXml, TextAndMarkupAsJuceReadsThem)
{
    struct Case
    {
        const char* text;
        const char* expected; // as JUCE writes the tree back on one line, without a header
    };

    const Case cases[] = {
        { "<?xml version=\"1.0\"?><!-- c --><r a=\"x &amp; y\"><b/>t</r>", "<r a=\"x &amp; y\"><b/>t</r>" },
        // White space alone is no text; other text keeps its spaces.
        { "<r>\n  <b/>\n  <c> x </c>\n</r>", "<r><b/><c> x </c></r>" },
        // Entities, character references, CDATA and comments make one run of text.
        { "<r>&lt;a&gt;&#233;<![CDATA[<b>&amp;]]><!-- z -->c</r>", "<r>&lt;a&gt;&#233;&lt;b&gt;&amp;amp;c</r>" },
        // Processing instructions are skipped wherever they are, also before text.
        { "<?xml version=\"1.0\"?><t><?x?>0<?y z?></t><?w?>", "<t>0</t>" },
        { "<r b='2' a=\"1\"/>", "<r b=\"2\" a=\"1\"/>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto parsed = parseText (c.text);
        ASSERT_NE (parsed, nullptr);
        EXPECT_EQ (parsed->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
                   juce::String (c.expected));
    }

    // Parsing stops at a zero byte, as JUCE's strings do.
    const char withZero[] = "<root/>\0<garbage";
    EXPECT_NE (parseUntrustedXml (withZero, sizeof (withZero)), nullptr);
}

// JUCE's writer gives control characters, and what it decodes from bytes that
// are not UTF-8, as references XML 1.0 forbids. They are read in text and
// attribute values as JUCE's parser reads them; anywhere else they stay as
// wrong as they were, and what is no reference (in comments, instructions
// and CDATA) is not read as one.
TEST (UntrustedXml, ReferencesXmlForbidsAsJuceReadsThem)
{
    const char* const read[] = {
        "<r a=\"&#1;\">&#2;&#x1F;</r>",
        "<r a=\"&#65534;&#xffff;\"/>",
        // Zero adds nothing; leading zeros count as digits, up to JUCE's twelve.
        "<r a=\"x&#0;y&#00000000001;\">&#x00000001;</r>",
        // The private-use character that stands in for them, as itself and as a reference.
        "<r a=\"\xee\x80\x80&#57344;&#xe000;&#1;\">\xee\x80\x80"
        "00000001&#1;</r>",
        "<r a=\"&#1;\"><![CDATA[&#1;\xee\x80\x80]]><?p &#1;\xee\x80\x80?><!-- &#1; \xee\x80\x80 --><b c=\"&#8;\"/></r>",
        // Valid references beside them are read as before.
        "<r a=\"&#1;&#233;&#x10FFFF;&amp;&lt;\">&#1;&#9;&#10;&#13;</r>",
        // White space alone, once read, is no text.
        "<r>&#1;<b/>\n  </r>",
    };

    for (const auto* text : read)
    {
        SCOPED_TRACE (text);
        const auto expected = juce::parseXML (juce::CharPointer_UTF8 (text));
        ASSERT_NE (expected, nullptr);
        const auto parsed = parseUntrustedXml (text, std::strlen (text));
        ASSERT_NE (parsed, nullptr);
        EXPECT_TRUE (parsed->isEquivalentTo (expected.get(), false));
        EXPECT_EQ (parsed->toString(), expected->toString());
    }

    // Surrogates, and values past U+10FFFF or past 32 bits (JUCE keeps the low
    // ones), of which JUCE's parser makes bytes that are not UTF-8 and its
    // string functions misread: the replacement character.
    {
        const char text[] = "<r a=\"&#55296;&#xDFFF;&#1114112;&#4294967295;&#999999999999;&#xFFFFFFFF;&#x10FFFF;\"/>";
        const auto parsed = parseUntrustedXml (text, std::strlen (text));
        ASSERT_NE (parsed, nullptr);
        const auto value = parsed->getStringAttribute ("a");
        EXPECT_EQ (value, juce::String::repeatedString (juce::String::charToString (0xfffd), 6)
                              + juce::String::charToString (0x10ffff));
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (value.toRawUTF8(), (int) value.getNumBytesAsUTF8()));
    }

    const char* const refused[] = {
        "<r &#1;=\"x\"/>",
        "<r a=&#1;/>",
        "<r>&#1;</r>&#1;",
        "&#1;<r/>",
        "<r/>\xee\x80\x80",
        "<r\xee\x80\x80 a=\"&#1;\"/>",
        "<r>&#1</r>",
        "<r>&#x;&#1;</r>",
        "<r>&#X1;</r>",
        // More digits than JUCE reads.
        "<r>&#0000000000001;</r>",
        "<r>&#x000000001;</r>",
        "<!DOCTYPE r [<!ENTITY e \"&#1;\">]><r>&e;</r>",
        "<r a=\"&#1;\">",
        "<r><b>&#1;</r>",
        "<r><![CDATA[&#1;</r>",
    };

    for (const auto* text : refused)
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (parseUntrustedXml (text, std::strlen (text)), nullptr);
    }

    // The same limits hold: nodes and text are counted as before.
    const auto manyRuns = "<r>" + juce::String::repeatedString ("<a/>&#1;", 2048) + "</r>";
    EXPECT_EQ (parseText (manyRuns), nullptr);
    const auto deep = nested (33).replace ("<a>", "<a b=\"&#1;\">");
    EXPECT_EQ (parseText (deep), nullptr);
}

// Every case is read on a thread with a small stack, as some hosts restore on:
// nothing recurses per level any more, and nothing quoted fools the reader.
TEST (UntrustedXml, RefusesWhatALimitOrWellFormednessForbids)
{
    const auto deepQuoted = [] (const char* opening)
    { return juce::String (opening) + juce::String::repeatedString ("<b>", 1000) + "'></varnekPatch>"; };

    // Raw bytes: some cases are not valid UTF-8 on purpose.
    struct Case
    {
        Case (const char* n, const juce::String& t, bool p)
            : name (n)
            , text (t.toStdString())
            , parsed (p)
        {
        }
        Case (const char* n, const char* t, bool p)
            : name (n)
            , text (t)
            , parsed (p)
        {
        }

        const char* name;
        std::string text;
        bool parsed;
    };

    // The limits are written as numbers, so that a changed limit shows here.
    const Case cases[] = {
        { "nesting at the limit", nested (32), true },
        { "nesting one past the limit", nested (33), false },
        { "100,000 levels", nested (100000), false },
        { "4,090 open levels", nested (4090, false), false },
        { "open at the limit", nested (32, false), false },
        // A quote after a tag name once hid every later level from a depth count.
        { "quote after a tag name", deepQuoted ("<varnekPatch version=\"1.0\"><a'>"), false },
        { "double quote after a tag name", deepQuoted ("<varnekPatch version=\"1.0\"><a\">"), false },
        { "quote after an attribute", deepQuoted ("<varnekPatch version=\"1.0\"><a x=\"1\"'>"), false },
        { "escaped levels in a value", "<r a='" + juce::String::repeatedString ("&lt;a&gt;", 5000) + "'/>", true },
        { "nodes at the limit", "<r>" + juce::String::repeatedString ("<a/>", 4095) + "</r>", true },
        { "nodes past the limit", "<r>" + juce::String::repeatedString ("<a/>", 4096) + "</r>", false },
        { "text runs count as nodes", "<r>" + juce::String::repeatedString ("<a/>t", 2048) + "</r>", false },
        { "attributes on one element at the limit", withAttributes (32), true },
        { "attributes on one element past the limit", withAttributes (33), false },
        { "one million attribute names", withAttributes (1000000), false },
        { "attributes in all past the limit", "<r>" + juce::String::repeatedString (withAttributes (32), 129) + "</r>",
          false },
        { "self-referencing entity", "<!DOCTYPE r [<!ENTITY a \"&a;\">]><r>&a;</r>", false },
        { "expanding entities", "<!DOCTYPE r [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]><r>&b;</r>", false },
        { "plain doctype", "<!DOCTYPE r><r/>", false },
        { "external entity", "<!DOCTYPE r SYSTEM \"/etc/passwd\"><r/>", false },
        { "undeclared entity", "<r>&nbsp;</r>", false },
        { "second root", "<r/><s/>", false },
        { "text after the root", "<r/>x", false },
        { "unquoted attribute", "<r a=1/>", false },
        { "mismatched end", "<r></s>", false },
        { "invalid UTF-8", "<r a=\"\xc3\x28\"/>", false },
        { "truncated UTF-8", "<r/>\xe2\x82", false },
        { "declared as another encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r a=\"\xe9\"/>", false },
        { "empty", "", false },
        { "white space only", " \n", false },
    };

    SmallStackThread smallStack;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        bool parsed = false;
        smallStack.run ([&] { parsed = parseUntrustedXml (c.text.data(), c.text.size()) != nullptr; });
        EXPECT_EQ (parsed, c.parsed);
    }

    EXPECT_EQ (parseUntrustedXml (nullptr, 10), nullptr);
}

// The tree takes expat's names as they are: JUCE would assert on a name it
// calls invalid. Every character as the first and as a later one of an
// element's and an attribute's name, but those of planes 1 to 14, all of which
// JUCE accepts in names.
TEST (UntrustedXml, EveryNameReadIsOneJuceAccepts)
{
    int accepted = 0;

    for (juce::juce_wchar c = 1; c < 0x110000; c = c == 0xffff ? 0xf0000 : c + 1)
    {
        if (c >= 0xd800 && c < 0xe000)
            continue;

        const juce::String character (juce::String::charToString (c));

        for (const auto& text : { "<" + character + "/>", "<a" + character + "/>", "<a " + character + "=\"\"/>" })
        {
            const auto xml = parseText (text);

            if (xml == nullptr)
                continue;

            ++accepted;
            const auto name = xml->getNumAttributes() > 0 ? xml->getAttributeName (0) : xml->getTagName();
            ASSERT_TRUE (juce::XmlElement::isValidXmlName (name)) << "U+" << juce::String::toHexString ((int) c);
        }
    }

    // Letters of many scripts among them.
    EXPECT_GT (accepted, 100000);
}

TEST (UntrustedXml, TextBytesAreLimited)
{
    // Each character reference is one byte of text once decoded.
    const auto atLimit = "<r a=\"" + std::string (16'777'216 - 4, 'x') + "\">abcd</r>";
    EXPECT_NE (parseUntrustedXml (atLimit.data(), atLimit.size()), nullptr);

    const auto pastLimit = "<r a=\"" + std::string (16'777'216 - 4, 'x') + "\">ab&#99;de</r>";
    EXPECT_EQ (parseUntrustedXml (pastLimit.data(), pastLimit.size()), nullptr);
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

    // The declared length ends the text: what follows is not read.
    const auto cut = binaryChunk ("<varnekPatch/><varnekPatch/>");
    static_cast<juce::uint32*> (const_cast<void*> (cut.getData()))[1] = 14;
    EXPECT_NE (parseUntrustedXmlFromBinary (cut.getData(), (int) cut.getSize()), nullptr);
}

TEST (UntrustedXml, HostileChunkLeavesTheProcessorAlone)
{
    juce::ScopedJuceInitialiser_GUI juce;
    KlavorDroviaAudioProcessor processor;
    processor.gainParam_->setValueNotifyingHost (0.3f);
    const auto before = processor.createStateXml (false).toString();
    SmallStackThread smallStack;

    const juce::String hostile[] = {
        nested (200000),
        nested (4090, false),
        "<a'>" + juce::String::repeatedString ("<b>", 1000) + "'>",
    };

    for (const auto& text : hostile)
    {
        const auto chunk = binaryChunk ("<varnekPatch version=\"1.0\">" + text + "</varnekPatch>");
        bool read = true;
        smallStack.run ([&] { read = processor.readStateChunk (chunk.getData(), (int) chunk.getSize(), false); });

        EXPECT_FALSE (read);
        EXPECT_EQ (processor.createStateXml (false).toString(), before);
    }

    // The product's own state restores on a small stack.
    juce::MemoryBlock own;
    processor.getStateInformation (own);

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
