/*
 * Checks how the processor writes its state to XML and binary chunks and how it reads them back.
 * Small helpers build preset text by hand, and the fixture supplies one processor, which most
 * tests load into from text or from a second processor filled with distinct values. A typical test
 * writes a state, loads it, then compares program slots, live parameters and the text of a second
 * save. The others feed in odd, foreign, oversized or concurrent input and check which parts are
 * applied, defaulted or left alone.
 */
#include "plugin/FileNames.h"
#include "plugin/PluginProcessor.h"
#include "resources/BuildSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// Belongs in attribute 0 of the Properties element, the place the loader compares when it decides
// whose preset it has.
const char* const productIdSetting = reverseDomainProductId;

// Malformed text gives a null pointer and a recorded failure that shows the text. It uses EXPECT
// because gtest's ASSERT macros return void and so cannot stand in a function with a return value.
std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    auto xml = juce::parseXML (text);
    EXPECT_NE (xml, nullptr) << text;
    return xml;
}

// Splices both strings in unescaped, so the attributes keep the order the caller wrote them in.
// The tests on attribute position depend on that, and callers must pass text that is already valid
// XML.
juce::String presetText (const juce::String& properties, const juce::String& values)
{
    return "<varnekPatch version=\"1.0\"><DeviceName>Klavor Drovia</DeviceName><Properties " + properties + ">" + values
           + "</Properties></varnekPatch>";
}

// Puts the product ID first among the attributes. With any other attribute in that place the
// preset is taken for another product's, as the reordered case in PresetResultCodes shows.
juce::String ourPreset (const juce::String& values, const juce::String& presetVersion = "1.0")
{
    return presetText (juce::String ("deviceProductID=\"") + productIdSetting
                           + "\" deviceVersion=\"1.0.0\" presetVersion=\"" + presetVersion + "\"",
                       values);
}

// Writes the ID as attribute 0, where the reader looks for it. The type says "number" even for the
// bool and discrete parameters, which does no harm because loading ignores the type.
juce::String value (const char* id, const char* text)
{
    return juce::String ("<Value property=\"") + id + "\" type=\"number\">" + text + "</Value>";
}

// gtest builds a new fixture for each test, so no test sees state left behind by another. Cases
// within one test share processor_, though, and must reset what they touch or make a processor of
// their own.
class StateXml : public ::testing::Test
{
protected:
    // Everything the state holds, as text, and the parameters' values.
    juce::String snapshot()
    {
        // The XML covers the stored slots and settings but not the live parameters, which can
        // differ from the slots. Adding each getValue() lets a before-and-after comparison catch a
        // load that moved only one of the two.
        auto text = processor_.createStateXml (false).toString();
        for (auto* parameter : processor_.getParameters())
            text << " " << parameter->getValue();
        return text;
    }

    // A full state with every stored value, path and channel set apart from the defaults.
    void fillDistinctState (KlavorDroviaAudioProcessor& p)
    {
        // The fixed seed gives the same values on every run, so a failure can be repeated.
        juce::Random random (42);

        for (int program = 0; program < 12; ++program)
        {
            auto& slot = p.programs_[program];
            slot.activeChannel = random.nextInt (2);

            for (int channel = 0; channel < 2; ++channel)
            {
                // The ampersand, quotes and angle brackets have to be escaped in an XML attribute,
                // so each round trip also tests the escaping. Program and channel numbers in the
                // path reveal a slot that was read into the wrong place.
                slot.presetPath[channel] =
                    "Folder " + juce::String (program) + "/Sound & \"" + juce::String (channel) + "\" <x>.vdrnp";

                for (int i = 0; i < numParameters; ++i)
                {
                    const auto& info = *p.parameterInfos_.getUnchecked (i);
                    // Values the text form holds exactly.
                    float v = 0.0f;
                    // A maxValue of 0 marks an on/off parameter, which gets 0 or 1. Discrete ones
                    // draw a whole step from 0 to maxValue inclusive, then normalise it.
                    // Continuous ones get a multiple of 0.00001, matching the five decimals of the
                    // text: a draw of 25000 gives 0.25, written as "0.25000". A finer value would
                    // be rounded on saving and fail the exact comparisons.
                    if (info.maxValue == 0)
                        v = (float) random.nextInt (2);
                    else if (info.isDiscrete)
                        v = info.normalise ((float) random.nextInt (info.maxValue + 1));
                    else
                        v = (float) random.nextInt (100001) / 100000.0f;
                    slot.values[channel][i] = v;
                }
            }
        }

        // Sets the fields directly and does not go through setCurrentProgram, so the live
        // parameters are not brought into line with slot 7 here. Tests that compare the parameters
        // of a filled processor call setCurrentProgram (7) afterwards.
        p.currentProgram_ = 7;
        p.settingsVisible_ = true;
        p.uiScale_ = 1.37f;
    }

    // Must stay declared before processor_: members are built in order and destroyed in reverse,
    // so JUCE is initialised before the processor exists and shut down only after it is gone.
    juce::ScopedJuceInitialiser_GUI juce_;
    KlavorDroviaAudioProcessor processor_;
};
} // namespace

// Goes through the XML object alone, without the binary wrapping. Slot values must match exactly,
// while the parameters are compared within 0.00001.
TEST_F (StateXml, FullStateRoundTrip)
{
    KlavorDroviaAudioProcessor source;
    fillDistinctState (source);
    const auto xml = source.createStateXml (false);

    EXPECT_EQ (processor_.loadStateXml (&xml, false), KlavorDroviaAudioProcessor::fullStateRead);

    for (int program = 0; program < 12; ++program)
    {
        SCOPED_TRACE (program);
        EXPECT_EQ (processor_.programs_[program].activeChannel.load(), source.programs_[program].activeChannel.load());

        for (int channel = 0; channel < 2; ++channel)
        {
            EXPECT_EQ (processor_.programs_[program].presetPath[channel].get(),
                       source.programs_[program].presetPath[channel].get());

            for (int i = 0; i < numParameters; ++i)
                EXPECT_EQ (processor_.programs_[program].values[channel][i].load(),
                           source.programs_[program].values[channel][i].load())
                    << "channel " << channel << " parameter " << i;
        }
    }

    EXPECT_EQ (processor_.getCurrentProgram(), 7);
    EXPECT_TRUE (processor_.settingsVisible_);
    EXPECT_EQ (processor_.uiScale_.load(), 1.37f);
    // Loading a full state must also raise this flag, besides changing the program number.
    EXPECT_TRUE (processor_.programChanged_);

    // The parameters now hold program 7's active channel, within the parameters' step.
    const auto& slot = processor_.programs_[7];
    for (int i = 0; i < numParameters; ++i)
        EXPECT_NEAR (processor_.getParameters()[i]->getValue(), slot.values[slot.activeChannel][i].load(), 1.0e-5) << i;
}

// Saving again after the load must give the same bytes, which shows that nothing is lost or
// reordered between chunk and state.
TEST_F (StateXml, BinaryChunkRoundTrip)
{
    KlavorDroviaAudioProcessor source;
    fillDistinctState (source);
    // Brings the source's parameters into line with slot 7, so that the last loop compares two
    // sets of parameters taken from equal slots.
    source.setCurrentProgram (7);
    juce::MemoryBlock chunk;
    source.getStateInformation (chunk);

    ASSERT_TRUE (processor_.readStateChunk (chunk.getData(), (int) chunk.getSize(), false));

    juce::MemoryBlock again;
    processor_.getStateInformation (again);
    EXPECT_EQ (again, chunk);

    for (int i = 0; i < numParameters; ++i)
        EXPECT_EQ (processor_.getParameters()[i]->getValue(), source.getParameters()[i]->getValue()) << i;
}

// A host may save its project on a thread of its own while another thread
// restores a state: each save holds whole paths, one state's or the other's,
// and the program names a host asks for meanwhile are whole too (the TSan
// stage checks that nothing is shared unguarded).
TEST_F (StateXml, SavedAndRestoredFromTwoThreadsAtOnce)
{
    juce::MemoryBlock chunks[2];
    juce::String paths[2];

    for (int i = 0; i < 2; ++i)
    {
        KlavorDroviaAudioProcessor source;
        // The two paths differ in every repeated word and in length, 240 against 280 characters in
        // the repeated part, so a mixture of both matches neither.
        paths[i] = "/presets/" + juce::String::repeatedString (i == 0 ? "first " : "second ", 40) + ".vdrnp";
        // All programs and channels get the same path, so the saving loop can judge any path it
        // meets without knowing which slot it came from.
        for (auto& slot : source.programs_)
            for (auto& path : slot.presetPath)
                path = paths[i];
        source.getStateInformation (chunks[i]);
    }

    std::atomic<bool> done{ false };
    std::thread restorer (
        [&]
        {
            // Alternates the two chunks, so each restore after the first replaces every path with
            // the other one.
            for (int round = 0; round < 200; ++round)
                processor_.setStateInformation (chunks[round % 2].getData(), (int) chunks[round % 2].getSize());
            done = true;
        });

    int saves = 0, torn = 0;
    // A program name is the two-digit number plus the file name without folder or extension, so
    // "Distortion.vdrnp" in the first slot reads "01: Distortion". That third name is valid too,
    // as the loop may ask before the first restore has happened.
    const juce::StringArray names{
        "01: " + paths[0].fromLastOccurrenceOf ("/", false, false).upToLastOccurrenceOf (".", false, false),
        "01: " + paths[1].fromLastOccurrenceOf ("/", false, false).upToLastOccurrenceOf (".", false, false),
        "01: Distortion"
    };
    // The second condition forces at least one save even if the restoring thread finishes before
    // this loop starts.
    while (!done || saves == 0)
    {
        juce::MemoryBlock chunk;
        processor_.getStateInformation (chunk);
        ++saves;
        // The XML text starts 8 bytes into the chunk, after the binary header, so both the pointer
        // and the length skip those bytes.
        const auto xml = juce::parseXML (
            juce::String::fromUTF8 (static_cast<const char*> (chunk.getData()) + 8, (int) chunk.getSize() - 8));
        ASSERT_NE (xml, nullptr);
        // Walks Properties, then its programs, then their channels. The default path counts as
        // whole, since a save can come before the first restore.
        for (const auto* program : xml->getChildByName ("Properties")->getChildIterator())
            for (const auto* channel : program->getChildIterator())
                if (const auto path = channel->getStringAttribute ("presetPath");
                    path != paths[0] && path != paths[1] && path != "Distortion.vdrnp")
                    ++torn;
        if (!names.contains (processor_.getProgramName (0)))
            ++torn;
    }

    restorer.join();
    EXPECT_EQ (torn, 0);
    EXPECT_GT (saves, 0);
}

// Pins down attribute and child order as well as names, because the reader finds much of this by
// position: a program by its place under Properties, a path as attribute 1 of its channel.
// Changing the order here would break reading even if every name stayed the same.
TEST_F (StateXml, FormsAndTheirOrder)
{
    processor_.currentProgram_ = 2;
    processor_.programs_[2].activeChannel = 1;
    // A value with few decimals shows the padding: 0.25 is written as "0.25000".
    processor_.programs_[2].values[1][gainIndex] = 0.25f;

    const auto full = processor_.createStateXml (false);
    EXPECT_EQ (full.getTagName(), "varnekPatch");
    EXPECT_EQ (full.getAttributeName (0), "version");
    EXPECT_EQ (full.getAttributeValue (0), "1.0");
    // The four children are the device name, the properties, then the view and the scale entries.
    ASSERT_EQ (full.getNumChildElements(), 4);
    EXPECT_EQ (full.getChildElement (0)->getTagName(), "DeviceName");
    EXPECT_EQ (full.getChildElement (0)->getAllSubText(), "Klavor Drovia");

    const auto* properties = full.getChildElement (1);
    const juce::StringArray propertyNames{ "deviceProductID", "deviceVersion", "presetVersion", "activePreset" };
    const juce::StringArray propertyValues{ productIdSetting, "1.0.0", "1.0", "2" };
    ASSERT_EQ (properties->getNumAttributes(), 4);
    for (int a = 0; a < 4; ++a)
    {
        EXPECT_EQ (properties->getAttributeName (a), propertyNames[a]);
        EXPECT_EQ (properties->getAttributeValue (a), propertyValues[a]);
    }

    ASSERT_EQ (properties->getNumChildElements(), 12);
    const auto* program2 = properties->getChildElement (2);
    EXPECT_EQ (program2->getTagName(), "Preset");
    EXPECT_EQ (program2->getAttributeName (0), "preset");
    EXPECT_EQ (program2->getAttributeValue (0), "2");
    EXPECT_EQ (program2->getAttributeName (1), "activeChannel");
    EXPECT_EQ (program2->getAttributeValue (1), "1");
    ASSERT_EQ (program2->getNumChildElements(), 2);
    const auto* channelB = program2->getChildElement (1);
    EXPECT_EQ (channelB->getAttributeValue (0), "1");
    EXPECT_EQ (channelB->getAttributeName (1), "presetPath");
    EXPECT_EQ (channelB->getAttributeValue (1), "Distortion.vdrnp");
    ASSERT_EQ (channelB->getNumChildElements(), numParameters);
    // Values are written in parameter order, so the child's position equals the parameter's index.
    const auto* gain = channelB->getChildElement (gainIndex);
    EXPECT_EQ (gain->getTagName(), "Value");
    EXPECT_EQ (gain->getAttributeValue (0), "KDRV_000400");
    EXPECT_EQ (gain->getAttributeValue (1), "number");
    EXPECT_EQ (gain->getAllSubText(), "0.25000");
    // The bool is the exception to the numeric form: its type is "boolean" and its text is a word,
    // not "1.00000".
    EXPECT_EQ (channelB->getChildElement (onBypassIndex)->getAttributeValue (1), "boolean");
    EXPECT_EQ (channelB->getChildElement (onBypassIndex)->getAllSubText(), "true");

    const auto* view = full.getChildElement (2);
    const auto* scale = full.getChildElement (3);
    EXPECT_EQ (view->getTagName(), "MISCELLANEOUS");
    EXPECT_EQ (view->getStringAttribute ("id"), "VIEW");
    EXPECT_EQ (view->getStringAttribute ("value"), "0");
    EXPECT_EQ (scale->getStringAttribute ("id"), "SCALE");
    EXPECT_EQ (scale->getDoubleAttribute ("value"), 0.0); // no editor shown yet

    // The preset form: the active channel's eleven values right under "Properties".
    const auto preset = processor_.createStateXml (true);
    // A preset carries no view or scale entry, and its Properties element has no activePreset
    // attribute, so two children and three attributes remain.
    ASSERT_EQ (preset.getNumChildElements(), 2);
    const auto* presetProperties = preset.getChildByName ("Properties");
    ASSERT_NE (presetProperties, nullptr);
    EXPECT_EQ (presetProperties->getNumAttributes(), 3);
    ASSERT_EQ (presetProperties->getNumChildElements(), numParameters);
    EXPECT_EQ (presetProperties->getChildElement (gainIndex)->getAllSubText(), "0.25000");

    // The current-program form: both channels under "Properties", which names the active one.
    const auto current = processor_.createCurrentProgramXml();
    const auto* currentProperties = current.getChildByName ("Properties");
    ASSERT_NE (currentProperties, nullptr);
    // Attribute 3 holds the active channel here, in the place where the full state has the active
    // program.
    EXPECT_EQ (currentProperties->getAttributeName (3), "activeChannel");
    EXPECT_EQ (currentProperties->getAttributeValue (3), "1");
    ASSERT_EQ (currentProperties->getNumChildElements(), 2);
    EXPECT_EQ (currentProperties->getChildElement (1)->getChildElement (gainIndex)->getAllSubText(), "0.25000");
}

// Each row pairs a text with the code loadStateXml returns for it in preset mode. Older and
// missing versions count as a plain load, while a newer one is applied too but reported with a
// code of its own.
TEST_F (StateXml, PresetResultCodes)
{
    using P = KlavorDroviaAudioProcessor;
    const auto gain = value ("KDRV_000400", "0.5");

    struct Case
    {
        const char* name;
        juce::String text;
        int expected;
    };

    const Case cases[] = {
        { "other root", "<otherPatch><Properties/></otherPatch>", P::notThisFormat },
        { "no Properties", "<varnekPatch><DeviceName>Klavor Drovia</DeviceName></varnekPatch>", P::notThisFormat },
        { "other product", presetText ("deviceProductID=\"com.other.Thing\" presetVersion=\"1.0\"", gain),
          P::otherProductPreset },
        // Attribute 0 is compared, whatever its name.
        { "attributes reordered",
          presetText (juce::String ("presetVersion=\"1.0\" deviceProductID=\"") + productIdSetting + "\"", gain),
          P::otherProductPreset },
        { "this version", ourPreset (gain), P::presetLoaded },
        { "older version", ourPreset (gain, "0.9"), P::presetLoaded },
        { "newer version", ourPreset (gain, "1.5"), P::newerVersionPreset },
        { "no version",
          presetText (juce::String ("deviceProductID=\"") + productIdSetting + "\" deviceVersion=\"1.0.0\"", gain),
          P::presetLoaded },
    };

    // Null is refused in both modes. This differs from a foreign root read as a full state, which
    // returns fullStateRead.
    EXPECT_EQ (processor_.loadStateXml (nullptr, true), P::notThisFormat);
    EXPECT_EQ (processor_.loadStateXml (nullptr, false), P::notThisFormat);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new processor for each case keeps a gain loaded by one case from hiding a refusal in
        // the next.
        KlavorDroviaAudioProcessor p;
        const auto before = p.createStateXml (false).toString();
        const auto xml = parse (c.text);
        ASSERT_EQ (p.loadStateXml (xml.get(), true), c.expected);

        // 0.568 is the default gain, so it remains after a refusal, while both accepting codes
        // must leave the 0.5 from the text.
        const bool loaded = c.expected == P::presetLoaded || c.expected == P::newerVersionPreset;
        EXPECT_FLOAT_EQ (p.gainParam_->get(), loaded ? 0.5f : 0.568f);
        if (!loaded)
        {
            EXPECT_EQ (p.createStateXml (false).toString(), before);
        }
    }
}

// Five elements go in and only two take effect: gain becomes 0.91 and high becomes 0.1. The names
// "gain" and KDRV_999999 match no ID, and the last element has its ID in attribute 1, where it is
// not looked for.
TEST_F (StateXml, PresetChangesOnlyWhatItNames)
{
    const auto before = snapshot();
    const auto xml = parse (ourPreset (value ("KDRV_000400", "0.91000")
                                       // Tags and types are not looked at; IDs are, names are not.
                                       + "<Anything property=\"KDRV_000600\" type=\"boolean\">0.1</Anything>"
                                       + value ("gain", "0.2") + value ("KDRV_999999", "0.3")
                                       + "<Value type=\"number\" property=\"KDRV_000700\">0.4</Value>"));

    EXPECT_EQ (processor_.loadStateXml (xml.get(), true), KlavorDroviaAudioProcessor::presetLoaded);
    EXPECT_EQ (processor_.getStoredParameterValue (gainIndex), 0.91f);
    EXPECT_EQ (processor_.getStoredParameterValue (highIndex), 0.1f);
    EXPECT_FLOAT_EQ (processor_.gainParam_->get(), 0.91f);

    // Every other parameter must still be at its default, which also proves that the 0.2, 0.3 and
    // 0.4 went nowhere.
    for (int i = 0; i < numParameters; ++i)
    {
        if (i != gainIndex && i != highIndex)
        {
            EXPECT_EQ (processor_.getStoredParameterValue (i), processor_.getDefaultParameterValue (i)) << i;
        }
    }

    // The comparison looks at what the preset names and nothing else.
    EXPECT_FALSE (processor_.differsFromPreset (xml.get()));
    // The preset names no level, so moving it does not count as a change. Moving gain from the
    // named 0.91 to 0.5 does.
    processor_.levelParam_->setValueNotifyingHost (0.01f);
    EXPECT_FALSE (processor_.differsFromPreset (xml.get()));
    processor_.gainParam_->setValueNotifyingHost (0.5f);
    EXPECT_TRUE (processor_.differsFromPreset (xml.get()));
    EXPECT_NE (snapshot(), before);
}

TEST_F (StateXml, DiffersFromPresetAtTheEdge)
{
    struct Case
    {
        const char* id;
        const char* text;
        int index;
        float stored;
        bool differs;
    };

    const Case cases[] = {
        { "KDRV_000400", "0.56800", gainIndex, 0.568f, false },
        { "KDRV_000400", "0.56800", gainIndex, 0.56802f, true },
        { "KDRV_000400", "0.56800", gainIndex, 0.568009f, false },
        // Discrete: divided by maxValue alone, so 1 and 0.99999905 are the same.
        { "KDRV_000100", "1", boostOffOnIndex, 0.99999905f, false },
        { "KDRV_000100", "0", boostOffOnIndex, 0.99999905f, true },
        { "KDRV_000810", "3", oversamplingIndex, 3.0f / 3.00000095f, false },
        // The bool: a stored value counts as on from 0.5, as the parameter reads it.
        { "KDRV_000000", "true", onBypassIndex, 0.3f, true },
        { "KDRV_000000", "false", onBypassIndex, 0.3f, false },
        { "KDRV_000000", "true", onBypassIndex, 0.5f, false },
        { "KDRV_000000", "false", onBypassIndex, 0.7f, true },
        { "KDRV_000000", "TRUE", onBypassIndex, 0.0f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + c.text + " vs " + juce::String (c.stored, 8));
        // Only the slot is written, not the parameter, so the result shows that the comparison
        // reads the stored values. Putting the default back at the end of the round gives each
        // case the same start.
        processor_.programs_[0].values[0][c.index] = c.stored;
        const auto xml = parse (ourPreset (value (c.id, c.text)));
        EXPECT_EQ (processor_.differsFromPreset (xml.get()), c.differs);
        processor_.programs_[0].values[0][c.index] = processor_.getDefaultParameterValue (c.index);
    }

    // With no preset, or one in another format, there is nothing to compare, so the answer is
    // false even though its 0.1 is far from the default gain.
    EXPECT_FALSE (processor_.differsFromPreset (nullptr));
    const auto other = parse ("<otherPatch><Properties>" + value ("KDRV_000400", "0.1") + "</Properties></otherPatch>");
    EXPECT_FALSE (processor_.differsFromPreset (other.get()));
}

// Loading and comparing must clean up a text in the same way. A gain of "7" is stored as 1; if the
// comparison used the raw 7, the preset would show as modified the moment it was loaded.
TEST_F (StateXml, PresetIsUnmodifiedRightAfterLoading)
{
    struct Case
    {
        const char* id;
        const char* text;
        int index;
        // Has to differ from what the text turns into on loading. Step "9" of 3 is held at 3 and
        // stored as 1, so its row changes to 0, while "-2" becomes 0 and its row changes to 1.
        float changedTo;
    };

    // Texts that loading keeps within range or reads as 0.
    const Case cases[] = {
        { "KDRV_000400", "7", gainIndex, 0.5f },          { "KDRV_000400", "1.5", gainIndex, 0.5f },
        { "KDRV_000400", "-0.5", gainIndex, 0.5f },       { "KDRV_000400", "nan", gainIndex, 0.5f },
        { "KDRV_000400", "soft", gainIndex, 0.5f },       { "KDRV_000810", "9", oversamplingIndex, 0.0f },
        { "KDRV_000810", "-2", oversamplingIndex, 1.0f }, { "KDRV_000100", "1", boostOffOnIndex, 0.0f },
        { "KDRV_000000", "yes", onBypassIndex, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + c.text);
        KlavorDroviaAudioProcessor p;
        const auto xml = parse (ourPreset (value (c.id, c.text)));
        ASSERT_EQ (p.loadStateXml (xml.get(), true), KlavorDroviaAudioProcessor::presetLoaded);
        EXPECT_FALSE (p.differsFromPreset (xml.get()));

        p.setParameterNotifyingHost (c.index, c.changedTo);
        EXPECT_TRUE (p.differsFromPreset (xml.get()));
    }
}

// A full state passes the product and version checks, so the result is presetLoaded. The children
// of its Properties are programs, though, and no parameter ID stands in their first attribute, so
// no value matches.
TEST_F (StateXml, FullStateReadAsPresetAppliesNothing)
{
    processor_.prepareToPlay (48000.0, 512);
    const auto full = processor_.createStateXml (false);
    const auto before = snapshot();

    EXPECT_EQ (processor_.loadStateXml (&full, true), KlavorDroviaAudioProcessor::presetLoaded);
    EXPECT_EQ (snapshot(), before);
    // A load that applies nothing must also leave the preamp in sync and the processor running,
    // which is why the test prepares it for playing first.
    EXPECT_TRUE (processor_.preampInSync_);
    EXPECT_FALSE (processor_.isSuspended());
    EXPECT_FALSE (processor_.differsFromPreset (&full));
}

// Builds states with made-up tags and misleading numbers, such as preset="99", to show that
// elements are found by their place alone. The table covers active program and channel numbers
// that point outside what the state holds.
TEST_F (StateXml, FullStateReaderIsPositional)
{
    struct Case
    {
        const char* name;
        juce::String properties;
        int expectedProgram;
        int expectedChannel;
    };

    // Program elements of any tag, found by position; so are channels.
    const auto channel = [] (const char* path, const char* gain)
    { return juce::String ("<C x=\"9\" presetPath=\"") + path + "\">" + value ("KDRV_000400", gain) + "</C>"; };
    const auto program = [] (const char* activeChannel, const juce::String& channels)
    { return juce::String ("<P preset=\"99\" activeChannel=\"") + activeChannel + "\">" + channels + "</P>"; };
    // Puts count filler programs in front, so that last becomes the program at index count:
    // programs (5, x) makes x program 5.
    const auto programs = [&] (int count, const juce::String& last)
    {
        juce::String text;
        for (int i = 0; i < count; ++i)
            text << program ("0", channel ("a", "0.1") + channel ("b", "0.2"));
        return text + last;
    };
    // Three empty attributes push activePreset to index 3, its place in a written state.
    const auto properties = [] (const char* activePreset, const juce::String& content)
    {
        return juce::String ("<Properties a=\"\" b=\"\" c=\"\" activePreset=\"") + activePreset + "\">" + content
               + "</Properties>";
    };

    // Numbers out of range are treated in two ways. A bad program number such as 12, -1 or "x"
    // falls back to program 0, channel A. A bad channel number is limited to the nearest valid
    // one, 7 to channel B and -4 to channel A, and the program is kept.
    const Case cases[] = {
        { "program 5, channel B",
          properties ("5", programs (5, program ("1", channel ("a", "0.3") + channel ("b", "0.4")))), 5, 1 },
        // The active channel names an element that is not there: program 0, channel A.
        { "missing channel", properties ("5", programs (5, program ("1", channel ("a", "0.3")))), 0, 0 },
        { "active preset out of range", properties ("12", programs (12, {})), 0, 0 },
        { "active preset negative", properties ("-1", programs (12, {})), 0, 0 },
        { "active preset not a number", properties ("x", programs (3, {})), 0, 0 },
        // A channel beyond A and B is kept within them.
        { "active channel 7",
          properties ("3", programs (3, program ("7", channel ("a", "0.3") + channel ("b", "0.4")))), 3, 1 },
        { "active channel -4",
          properties ("3", programs (3, program ("-4", channel ("a", "0.3") + channel ("b", "0.4")))), 3, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KlavorDroviaAudioProcessor p;
        const auto xml = parse ("<varnekPatch>" + c.properties + "</varnekPatch>");
        EXPECT_EQ (p.loadStateXml (xml.get(), false), KlavorDroviaAudioProcessor::fullStateRead);
        EXPECT_EQ (p.getCurrentProgram(), c.expectedProgram);
        const auto& slot = p.programs_[c.expectedProgram];
        EXPECT_EQ (slot.activeChannel.load(), c.expectedChannel);
        // The live gain must come from the slot that was finally chosen, not from the one the
        // state asked for.
        EXPECT_FLOAT_EQ (p.gainParam_->get(), slot.values[c.expectedChannel][gainIndex].load());
    }

    // Channels came by position, paths by attribute 1.
    KlavorDroviaAudioProcessor p;
    const auto xml = parse ("<varnekPatch>" + properties ("0", programs (1, {})) + "</varnekPatch>");
    p.loadStateXml (xml.get(), false);
    EXPECT_EQ (p.programs_[0].presetPath[0].get(), "a");
    EXPECT_EQ (p.programs_[0].presetPath[1].get(), "b");
    EXPECT_EQ (p.programs_[0].values[0][gainIndex].load(), 0.1f);
    EXPECT_EQ (p.programs_[0].values[1][gainIndex].load(), 0.2f);
    // Programs the state does not name keep what they had.
    EXPECT_EQ (p.programs_[1].presetPath[0].get(), "Distortion.vdrnp");
}

// Supplies 13 programs of 3 channels where 12 of 2 are held. The surplus must neither overwrite a
// valid slot nor make the load fail, and program 11 can still be the active one.
TEST_F (StateXml, ExtraProgramsAndChannelsAreIgnored)
{
    juce::String programs;
    for (int i = 0; i < 13; ++i)
    {
        programs << "<Preset preset=\"" << i << "\" activeChannel=\"0\">";
        // Each channel gets a gain of its own, (i * 3 + c) / 100, so program 11, channel B holds
        // 0.34 and a shifted index shows up at once. The temporary string behind toRawUTF8() lives
        // until the whole statement ends, by which time value() has copied the text.
        for (int c = 0; c < 3; ++c)
            programs << "<Channel channel=\"" << c << "\" presetPath=\"p" << i << "c" << c << "\">"
                     << value ("KDRV_000400", juce::String ((i * 3 + c) / 100.0, 5).toRawUTF8()) << "</Channel>";
        programs << "</Preset>";
    }

    const auto xml = parse ("<varnekPatch><Properties a=\"\" b=\"\" c=\"\" activePreset=\"11\">" + programs
                            + "</Properties></varnekPatch>");
    EXPECT_EQ (processor_.loadStateXml (xml.get(), false), KlavorDroviaAudioProcessor::fullStateRead);

    for (int i = 0; i < 12; ++i)
        for (int c = 0; c < 2; ++c)
        {
            EXPECT_EQ (processor_.programs_[i].presetPath[c].get(), "p" + juce::String (i) + "c" + juce::String (c));
            EXPECT_EQ (processor_.programs_[i].values[c][gainIndex].load(), (float) ((i * 3 + c) / 100.0));
        }

    EXPECT_EQ (processor_.getCurrentProgram(), 11);
}

// An absent entry keeps the current setting, but one that is present and unreadable sets the scale
// to 0. "1e400" is too large for a double and is treated like a word. Of two entries with the same
// id, the first wins.
TEST_F (StateXml, ViewAndScaleSettings)
{
    processor_.settingsVisible_ = true;
    processor_.uiScale_ = 1.5f;

    struct Case
    {
        const char* name;
        const char* misc;
        bool view;
        float scale;
    };

    const Case cases[] = {
        { "absent", "", true, 1.5f },
        // Found by the id attribute, whatever the tag.
        { "any tag", "<A id=\"SCALE\" value=\"0.75\"/><B id=\"VIEW\" value=\"0\"/>", false, 0.75f },
        { "not a number", "<MISCELLANEOUS id=\"SCALE\" value=\"big\"/>", true, 0.0f },
        { "not finite", "<MISCELLANEOUS id=\"SCALE\" value=\"1e400\"/>", true, 0.0f },
        { "first one counts", "<MISCELLANEOUS id=\"SCALE\" value=\"2\"/><MISCELLANEOUS id=\"SCALE\" value=\"3\"/>",
          true, 2.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The cases share one processor, so both settings go back to known values first. The
        // "absent" case relies on them, and so does every case that names only the scale.
        processor_.settingsVisible_ = true;
        processor_.uiScale_ = 1.5f;
        const auto xml = parse (juce::String ("<varnekPatch><Properties/>") + c.misc + "</varnekPatch>");
        processor_.loadStateXml (xml.get(), false);
        EXPECT_EQ (processor_.settingsVisible_.load(), c.view);
        EXPECT_EQ (processor_.uiScale_.load(), c.scale);
    }
}

// Starts from a filled state rather than the defaults, so a load that quietly reset something to
// its default would be noticed.
TEST_F (StateXml, ForeignOrUnreadableStateChangesNothing)
{
    fillDistinctState (processor_);
    processor_.setCurrentProgram (7);
    const auto before = snapshot();

    const auto foreign = parse ("<otherPatch><Properties/><MISCELLANEOUS id=\"SCALE\" value=\"9\"/></otherPatch>");
    // The return value does not tell a foreign state from one that was applied: both give
    // fullStateRead. Only the unchanged snapshot shows that the scale of 9 was not taken.
    EXPECT_EQ (processor_.loadStateXml (foreign.get(), false), KlavorDroviaAudioProcessor::fullStateRead);
    EXPECT_EQ (snapshot(), before);

    const char garbage[] = "not a chunk at all";
    EXPECT_FALSE (processor_.readStateChunk (garbage, (int) sizeof (garbage), false));
    processor_.setStateInformation (nullptr, 0);
    // Three bytes are fewer than the 8-byte header, so this covers a chunk that ends before its
    // text could begin.
    processor_.setCurrentProgramStateInformation (garbage, 3);
    EXPECT_EQ (snapshot(), before);
}

// The chunk carries no program number to restore: what was saved from program 7 goes into
// whichever program is current in the receiver, here 3, and the current program stays the same.
TEST_F (StateXml, CurrentProgramChunk)
{
    KlavorDroviaAudioProcessor source;
    fillDistinctState (source);
    source.setCurrentProgram (7);
    juce::MemoryBlock chunk;
    source.getCurrentProgramStateInformation (chunk);

    processor_.setCurrentProgram (3);
    processor_.setCurrentProgramStateInformation (chunk.getData(), (int) chunk.getSize());

    EXPECT_EQ (processor_.getCurrentProgram(), 3);
    const auto& from = source.programs_[7];
    const auto& to = processor_.programs_[3];
    EXPECT_EQ (to.activeChannel.load(), from.activeChannel.load());
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (to.presetPath[c].get(), from.presetPath[c].get());
        for (int i = 0; i < numParameters; ++i)
            EXPECT_EQ (to.values[c][i].load(), from.values[c][i].load());
    }
    for (int i = 0; i < numParameters; ++i)
        EXPECT_EQ (processor_.getParameters()[i]->getValue(), source.getParameters()[i]->getValue()) << i;

    // The other programs are untouched; a foreign root is refused.
    EXPECT_EQ (processor_.programs_[7].presetPath[0].get(), "Distortion.vdrnp");
    EXPECT_FALSE (processor_.loadCurrentProgramXml (juce::XmlElement ("otherPatch")));
}

TEST_F (StateXml, LookUpValueElement)
{
    processor_.programs_[0].values[0][oversamplingIndex] = 0.5f;
    // -7 is neither a real maximum nor a normalised value, so it can only remain if the function
    // did not write to the outputs. Callers must therefore set both beforehand, since an unknown
    // ID leaves them as they were.
    int maxValue = -7;
    float stored = -7.0f;

    processor_.lookUpValueElement (*parse (value ("nothing", "1")), maxValue, stored);
    EXPECT_EQ (maxValue, -7);
    EXPECT_EQ (stored, -7.0f);

    // The element only supplies the ID. The value returned is the 0.5 in the slot, not the "1" in
    // the text, and the maximum of 3 is that of the oversampling parameter. The temporary from
    // parse() lives until the call is over.
    processor_.lookUpValueElement (*parse (value ("KDRV_000810", "1")), maxValue, stored);
    EXPECT_EQ (maxValue, 3);
    EXPECT_EQ (stored, 0.5f);
}

// A path is refused by its length in UTF-8 bytes, the platform's limit, and
// when it holds more "." or ".." segments after its leading ones than a hand
// edit would (JUCE's path clean-up takes time quadratic in their number), in
// both chunks; a refused one leaves the channel with no path. The 2 MB path
// made the editor take minutes to open, the 4,095-byte one half a second.
TEST_F (StateXml, PathsTooLongOrCostlyToCleanUpReadAsNoPath)
{
    const int limit = 4096;
    const juce::String twoByteChar (juce::CharPointer_UTF8 ("\xc3\xa9"));

    struct Case
    {
        juce::String path;
        bool kept;
    };

    // The rows come in pairs around each bound. By length, 2048 two-byte characters make exactly
    // 4096 bytes and are kept, while 2049 make 4098 and are refused. By dot segments, 4 of "./"
    // plus 4 of "x/../" make 8 after the leading ones and are kept, while 9 are refused. The 40
    // leading "../" do not count in a relative path.
    const Case cases[] = {
        { juce::String::repeatedString ("a", limit), true },
        { juce::String::repeatedString ("a", limit + 1), false },
        { juce::String::repeatedString (twoByteChar, limit / 2), true },
        { juce::String::repeatedString (twoByteChar, limit / 2 + 1), false },
        { "a" + juce::String::repeatedString ("/.", 1000000), false },
        { "a" + juce::String::repeatedString ("/.", 2047), false },
        { juce::String::repeatedString ("/b/..", 819), false },
        { juce::String::repeatedString ("../", 40) + "Other/Lead.vdrnp", true },
        { "./../Sub/" + juce::String::repeatedString ("./", 4) + juce::String::repeatedString ("x/../", 4)
              + "Lead.vdrnp",
          true },
        { "Sub/" + juce::String::repeatedString ("./", 9) + "Lead.vdrnp", false },
        { "Sub/Lead.vdrnp/..", true },
        // An absolute path has no leading dot segments JUCE steps over at once.
        { "/" + juce::String::repeatedString ("./", 2040) + "x.vdrnp", false },
        { "/" + juce::String::repeatedString ("./", 8) + "x.vdrnp", true },
        // Bytes that are not UTF-8 count once each, as the disk holds them,
        // though the path holds three for each.
        { fileNameFromBytes (std::string ((size_t) limit, '\xe9')), true },
        { fileNameFromBytes (std::string ((size_t) limit + 1, '\xe9')), false },
    };

    for (const auto& c : cases)
    {
        // Shows the size and not the path itself, which can be two million bytes long.
        SCOPED_TRACE (juce::String (c.path.getNumBytesAsUTF8()) + " bytes");

        for (const bool currentProgramOnly : { false, true })
        {
            KlavorDroviaAudioProcessor source;
            // Assigning the slot directly skips the check made on reading, so the source can write
            // a path that the receiver must refuse.
            source.programs_[0].presetPath[0] = c.path;
            source.programs_[0].presetPath[1] = "Lead.vdrnp";
            juce::MemoryBlock chunk;
            if (currentProgramOnly)
                source.getCurrentProgramStateInformation (chunk);
            else
                source.getStateInformation (chunk);

            // Gives a refused path something to replace: the channel must end up empty, neither
            // keeping this one nor taking the new one. The chunk as a whole still loads, and
            // channel B's path comes through.
            processor_.programs_[0].presetPath[0] = "before.vdrnp";
            ASSERT_TRUE (processor_.readStateChunk (chunk.getData(), (int) chunk.getSize(), currentProgramOnly));
            EXPECT_EQ (processor_.programs_[0].presetPath[0].get(), c.kept ? c.path : juce::String());
            EXPECT_EQ (processor_.programs_[0].presetPath[1].get(), "Lead.vdrnp");
        }
    }
}

// Above the cap a chunk is refused before it is parsed, whatever it holds;
// at the cap it is read.
TEST_F (StateXml, ChunkAboveTheSizeCapChangesNothing)
{
    KlavorDroviaAudioProcessor source;
    fillDistinctState (source);
    juce::MemoryBlock chunk;
    source.getStateInformation (chunk);
    const auto before = snapshot();

    // The binary form's declared length ends the text; the rest is padding.
    chunk.setSize (8'388'609, true);
    EXPECT_FALSE (processor_.readStateChunk (chunk.getData(), (int) chunk.getSize(), false));
    EXPECT_FALSE (processor_.readStateChunk (chunk.getData(), (int) chunk.getSize(), true));
    processor_.setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_EQ (snapshot(), before);

    // Cutting off the last byte of padding leaves the state itself untouched, so the chunk that
    // was refused a moment ago must now load completely.
    chunk.setSize (8'388'608);
    processor_.setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_EQ (processor_.createStateXml (false).toString(), source.createStateXml (false).toString());
}

// The largest state the product can write (every path at the limit, of the
// character that takes most room escaped) stays well under the cap.
TEST_F (StateXml, LargestOwnStateIsFarBelowTheCap)
{
    KlavorDroviaAudioProcessor source;
    fillDistinctState (source);
    // The length limit counts the path before escaping, so 4096 quotes are just allowed, although
    // each takes six bytes in the XML as &quot;.
    const auto longest = juce::String::repeatedString ("\"", 4096);

    for (auto& slot : source.programs_)
        for (auto& path : slot.presetPath)
            path = longest;

    juce::MemoryBlock chunk;
    source.getStateInformation (chunk);
    // The 24 paths alone take 24 × 4096 × 6 = 589,824 bytes. The bound of 1,048,576 leaves room
    // for the values and is still an eighth of the cap.
    EXPECT_LT (chunk.getSize(), 1'048'576u);

    ASSERT_TRUE (processor_.readStateChunk (chunk.getData(), (int) chunk.getSize(), false));
    EXPECT_EQ (processor_.createStateXml (false).toString(), source.createStateXml (false).toString());
}
