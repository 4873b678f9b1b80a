#include "plugin/FileNames.h"
#include "plugin/PluginProcessor.h"
#include "plugin/UntrustedXml.h"
#include "tests/support/CraftedStates.h"
#include "tests/support/FileNameCases.h"
#include "tests/support/SmallStackThread.h"
#include "tests/support/Vst3Component.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// Damaged and crafted states through the built VST3 component's setState, as
// a host restores a project: JUCE's client reads the section it appends to
// every state ("JUCEPrivateData" with a length before it) without checks.
namespace
{
using namespace klavortest;

// The processor's state at the start of what the component saved, as XML text.
juce::String stateText (const Bytes& saved)
{
    const auto xml = parseUntrustedXmlFromBinary (saved.data(), (int) saved.size());
    return xml != nullptr ? xml->toString() : juce::String ("unreadable");
}

juce::String stateText (const juce::MemoryBlock& chunk) { return stateText (bytesOf (chunk)); }

// A state away from a new instance's, with a preset path on program 0.
juce::MemoryBlock distinctChunk (const juce::String& path)
{
    KlavorDroviaAudioProcessor processor;
    processor.gainParam_->setValueNotifyingHost (0.3f);
    processor.programs_[3].values[1][gainIndex] = 0.7f;
    processor.programs_[0].presetPath[0] = path;
    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    return chunk;
}

class Vst3State : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (component_.isLoaded()) << component_.getError(); }

    juce::ScopedJuceInitialiser_GUI juce_;
    Vst3Component component_;
};
} // namespace

TEST_F (Vst3State, DamagedSectionsAreDroppedAndTheStateBeforeThemLoads)
{
    const auto fresh = component_.getState();
    ASSERT_GT (fresh.size(), 31u);

    const auto state = bytesOf (distinctChunk ("Lead.vdrnp"));
    ASSERT_EQ (component_.setState (state.data(), state.size()), Steinberg::kResultOk);
    const auto saved = component_.getState();
    ASSERT_EQ (stateText (saved), stateText (state));
    ASSERT_GT (saved.size(), state.size());
    const Bytes juceSection (saved.begin() + (long) state.size() + 8, saved.end() - 23);

    const auto manyChildren = manyChildrenSection();

    auto pastTheStart = saved;
    std::memcpy (pastTheStart.data() + saved.size() - 23, "\xff\xff\xff\xff\xff\xff\xff\x0f", 8);

    struct Case
    {
        const char* name;
        Bytes chunk;
        bool loads;
    };

    const Case cases[] = {
        { "the component's own state", saved, true },
        { "state, length 0x7fffffff, marker", withTail (state, 0x7fffffff), true },
        { "state, length 2^64 - 1, marker", withTail (state, ~std::uint64_t{ 0 }), true },
        { "own state, length past the chunk's start", pastTheStart, true },
        { "length 1000 and marker alone (23 bytes)", withTail ({}, 1000), false },
        { "marker alone", Bytes (privateDataMarker, privateDataMarker + sizeof (privateDataMarker) - 1), false },
        { "a section JUCE never writes", withSection (state, manyChildren), true },
        { "a damaged tail behind JUCE's own", withTail (saved, 0x7fffffff), true },
        { "JUCE's section behind a damaged tail", withSection (withTail (state, 1000), juceSection), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_EQ (component_.setState (fresh.data(), fresh.size()), Steinberg::kResultOk);
        component_.setState (c.chunk.data(), c.chunk.size());
        EXPECT_EQ (stateText (component_.getState()), stateText (c.loads ? state : fresh));
    }
}

// A chunk above the processor's cap changes nothing, whether the wrapper
// refuses the stream or the processor the chunk; a stored path too long for
// the platform reads as no path, and the rest of the state loads.
TEST_F (Vst3State, OversizedChunksAndPathsAreRefused)
{
    const auto fresh = component_.getState();
    auto padded = distinctChunk ("Lead.vdrnp");
    padded.setSize (8'388'609, true);

    for (const auto& chunk : { bytesOf (padded), withSection (bytesOf (padded), {}) })
    {
        component_.setState (chunk.data(), chunk.size());
        EXPECT_EQ (stateText (component_.getState()), stateText (fresh));
    }

    padded.setSize (16'777'216, true);
    EXPECT_EQ (component_.setState (padded.getData(), padded.getSize()), Steinberg::kResultFalse);
    EXPECT_EQ (stateText (component_.getState()), stateText (fresh));

    const auto longPath = bytesOf (distinctChunk ("a" + juce::String::repeatedString ("/.", 1000000)));
    ASSERT_EQ (component_.setState (longPath.data(), longPath.size()), Steinberg::kResultOk);
    EXPECT_EQ (stateText (component_.getState()), stateText (distinctChunk ({})));
}

// Section lengths at the longest that fits before the length field (the whole
// chunk is then the section and no state is left) and up to eight bytes past
// it, into the eight zero bytes JUCE writes before a section: a bound that
// forgot those bytes cut the chunk to a size below zero.
TEST_F (Vst3State, SectionLengthsAtAndJustPastTheChunkAreCaught)
{
    const auto fresh = component_.getState();
    const auto state = bytesOf (distinctChunk ("Lead.vdrnp"));
    ASSERT_EQ (component_.setState (state.data(), state.size()), Steinberg::kResultOk);
    const auto saved = component_.getState();
    const Bytes beforeTail (saved.begin(), saved.end() - 23);
    const auto longest = beforeTail.size() - 8;

    for (std::uint64_t over = 0; over <= 8; ++over)
    {
        SCOPED_TRACE ("length " + std::to_string (over) + " past the longest that fits");
        ASSERT_EQ (component_.setState (fresh.data(), fresh.size()), Steinberg::kResultOk);
        const auto chunk = withTail (beforeTail, longest + over);
        component_.setState (chunk.data(), chunk.size());
        EXPECT_EQ (stateText (component_.getState()), stateText (over == 0 ? fresh : state));
    }
}

// A quote after a tag name, then a thousand levels, on a host's small stack:
// a scan that took the quote to open an attribute value let the levels
// through to a parser recursing per level.
TEST_F (Vst3State, QuoteAfterATagNameIsRefusedOnASmallStack)
{
    const auto fresh = component_.getState();
    std::string text ("<varnekPatch version=\"1.0\"><a'>");
    for (int i = 0; i < 1000; ++i)
        text += "<b>";
    text += "'></varnekPatch>";
    const auto chunk = binaryXml (text);

    SmallStackThread thread;
    thread.run ([&] { component_.setState (chunk.data(), chunk.size()); });
    EXPECT_EQ (stateText (component_.getState()), stateText (fresh));
}

// A stream that hands out a byte a read still gives the whole state, also
// past the first block the wrapper reads in: about 100 KB of paths, one in
// each program's channels, so that a byte lost anywhere changes what loads.
TEST_F (Vst3State, StreamsReadingAByteAtATimeGiveTheWholeState)
{
    KlavorDroviaAudioProcessor processor;
    for (int program = 0; program < KlavorDroviaAudioProcessor::numPrograms; ++program)
        for (auto& path : processor.programs_[program].presetPath)
            path = juce::String (program) + juce::String::repeatedString ("/abcdefgh", 450);
    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    const auto state = bytesOf (chunk);
    ASSERT_GT (state.size(), 100'000u);
    const auto fresh = component_.getState();

    for (const auto& whole : { state, withSection (state, {}) })
    {
        ASSERT_EQ (component_.setState (fresh.data(), fresh.size()), Steinberg::kResultOk);
        ASSERT_EQ (component_.setStateTrickled (whole.data(), whole.size()), Steinberg::kResultOk);
        EXPECT_EQ (stateText (component_.getState()), stateText (state));
    }
}

// A preset path of any name a folder can hold (stored as the browser stores
// what it listed) is saved in a state that reloads whole through the built
// VST3, with the path kept to the byte.
TEST_F (Vst3State, StatesWithPathsOfAnyNameReloadWhole)
{
    for (const auto& c : fileNameCases())
    {
        SCOPED_TRACE (c.description);
        const auto path =
            "/home/user/Documents/Varnek/Presets/KlavorDrovia/Sub/" + fileNameFromBytes (c.bytes) + ".vdrnp";
        const auto state = bytesOf (distinctChunk (path));
        ASSERT_EQ (component_.setState (state.data(), state.size()), Steinberg::kResultOk);

        const auto saved = component_.getState();
        EXPECT_EQ (stateText (saved), stateText (state));
        const auto xml = parseUntrustedXmlFromBinary (saved.data(), (int) saved.size());
        ASSERT_NE (xml, nullptr);
        const auto* channel = xml->getChildByName ("Properties")->getFirstChildElement()->getFirstChildElement();
        ASSERT_NE (channel, nullptr);
        EXPECT_EQ (bytesOfFileName (channel->getStringAttribute ("presetPath")),
                   bytesOfFileName (path.upToLastOccurrenceOf ("/", true, false)) + c.bytes + ".vdrnp");
    }
}

// What the processor refuses, and a host's stream that fails, is reported to
// the host, and the state stays as it was; a host's stream that takes part of
// the state makes the save fail.
TEST_F (Vst3State, RefusalsAndFailedStreamsAreReported)
{
    const auto fresh = component_.getState();
    const auto state = bytesOf (distinctChunk ("Lead.vdrnp"));
    ASSERT_EQ (component_.setState (state.data(), state.size()), Steinberg::kResultOk);
    const auto saved = component_.getState();

    auto padded = distinctChunk ("Lead.vdrnp");
    padded.setSize (8'388'609, true);

    std::string deep;
    for (int i = 0; i < 33; ++i)
        deep += "<a>";
    for (int i = 0; i < 33; ++i)
        deep += "</a>";

    std::string crowded ("<varnekPatch>");
    for (int i = 0; i < 4096; ++i)
        crowded += "<a/>";
    crowded += "</varnekPatch>";

    HostStream::Options whole, failing;
    // It fails just after the processor's chunk, before JUCE's section: what
    // it gave would load, but the host's stream failed.
    failing.failAfter = state.size();

    struct Case
    {
        const char* name;
        Bytes chunk;
        HostStream::Options stream;
        Steinberg::tresult result;
    };

    const Case cases[] = {
        { "the component's own state", saved, whole, Steinberg::kResultOk },
        { "not XML", binaryXml ("<varnekPatch"), whole, Steinberg::kResultFalse },
        { "33 levels", binaryXml (deep), whole, Steinberg::kResultFalse },
        { "4,097 nodes", binaryXml (crowded), whole, Steinberg::kResultFalse },
        { "another document", binaryXml ("<otherPatch version=\"1.0\"/>"), whole, Steinberg::kResultFalse },
        { "above the cap (8,388,609 bytes)", bytesOf (padded), whole, Steinberg::kResultFalse },
        { "a stream that fails part of the way", saved, failing, Steinberg::kResultFalse },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_EQ (component_.setState (fresh.data(), fresh.size()), Steinberg::kResultOk);
        EXPECT_EQ (component_.setState (c.chunk.data(), c.chunk.size(), c.stream), c.result);
        EXPECT_EQ (stateText (component_.getState()), stateText (c.result == Steinberg::kResultOk ? state : fresh));
    }

    // Saving: into a stream that takes it all, and one that is full half-way.
    std::vector<char> written;
    EXPECT_EQ (component_.getState (whole, written), Steinberg::kResultOk);
    EXPECT_EQ (written, component_.getState());

    HostStream::Options full;
    full.capacity = written.size() / 2;
    EXPECT_NE (component_.getState (full, written), Steinberg::kResultOk);
    EXPECT_EQ (written.size(), full.capacity);
}
