#pragma once

#include "gui/EditorSize.h"
#include "plugin/PluginProcessor.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

// Checks shared by the fuzz targets. A failed check aborts, which libFuzzer
// reports as a crash with the input that caused it.
namespace FuzzChecks
{
inline void require (bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf (stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

// A digest of everything a state chunk or a preset can change in the
// processor, cheap enough to take several times for every input: one mixing
// step per value.
class Digest
{
public:
    void add (std::uint64_t v)
    {
        value_ ^= v + 0x9e3779b97f4a7c15ull + (value_ << 6) + (value_ >> 2);
        value_ *= 0xff51afd7ed558ccdull;
    }

    void add (int v) { add ((std::uint64_t) (std::uint32_t) v); }
    void add (bool v) { add ((std::uint64_t) (v ? 1 : 0)); }

    void add (float v)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &v, sizeof (bits));
        add ((std::uint64_t) bits);
    }

    void add (const juce::String& s)
    {
        add ((std::uint64_t) std::hash<std::string_view>{}(std::string_view (s.toRawUTF8(), s.getNumBytesAsUTF8())));
    }

    std::uint64_t get() const { return value_; }

private:
    std::uint64_t value_ = 0xcbf29ce484222325ull;
};

inline std::uint64_t digestOf (KlavorDroviaAudioProcessor& processor)
{
    Digest d;
    d.add (processor.getCurrentProgram());
    d.add (processor.settingsVisible_.load());
    d.add (processor.uiScale_.load());
    d.add (processor.presetCheckPending_.load());
    d.add (processor.parametersChanged_.load());
    d.add (processor.programChanged_.load());
    d.add (processor.preampInSync_.load());

    for (const auto& slot : processor.programs_)
    {
        d.add (slot.activeChannel.load());

        for (int channel = 0; channel < ProgramSlot::numChannels; ++channel)
        {
            d.add (slot.presetPath[channel]);

            for (const auto& value : slot.values[channel])
                d.add (value.load());
        }
    }

    for (int i = 0; i < numParameters; ++i)
    {
        d.add (processor.getParameters().getUnchecked (i)->getValue());
        d.add (processor.preamp_.getParameter (i));
    }

    return d.get();
}

// How far the state an input left is taken round and read back.
enum class RoundTrip
{
    none,
    xml,
    xmlAndChunk, // also through the host's chunk: JUCE's binary XML, its text and the parser's guard
};

// Whatever was read, the processor holds only values its model allows; with a
// round trip, the state it writes also reads back to itself.
inline void requireSaneState (KlavorDroviaAudioProcessor& processor, RoundTrip roundTrip)
{
    const int current = processor.getCurrentProgram();
    require (current >= 0 && current < KlavorDroviaAudioProcessor::numPrograms, "current program in range");

    for (const auto& slot : processor.programs_)
    {
        const int channel = slot.activeChannel;
        require (channel == 0 || channel == 1, "active channel is A or B");

        for (const auto& values : slot.values)
            for (const auto& value : values)
                require (value >= 0.0f && value <= 1.0f, "stored value within 0 to 1");
    }

    const float scale = processor.uiScale_;
    require (scale == 0.0f || (scale >= EditorSize::minimumScale && scale <= EditorSize::maximumScale),
             "UI scale 0 or one the editor offers");

    if (roundTrip == RoundTrip::none)
        return;

    const auto written = processor.createStateXml (false);
    require (processor.loadStateXml (&written, false) == KlavorDroviaAudioProcessor::fullStateRead,
             "own state reads as a full state");
    require (processor.createStateXml (false).isEquivalentTo (&written, false), "own state reads back to itself");

    if (roundTrip == RoundTrip::xml)
        return;

    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    require (processor.readStateChunk (chunk.getData(), (int) chunk.getSize(), false), "own state chunk parses");

    juce::MemoryBlock again;
    processor.getStateInformation (again);
    require (again == chunk, "own state chunk reads back to itself");
}

// One processor for the whole run, set back to a new one's state after every
// input. Every so often an earlier input is read again, after others, and must
// leave the same state as the first time: nothing one input leaves behind may
// change what the next one does.
class Harness
{
public:
    using Body = std::function<void (Harness&, const std::uint8_t*, std::size_t)>;

    explicit Harness (Body body)
        : body_ (std::move (body))
    {
        // What a new processor holds, which restart() copies back.
        const auto& slot = processor_.programs_[0];
        freshPath_ = slot.presetPath[0];

        for (int i = 0; i < numParameters; ++i)
        {
            freshParameters_[i] = processor_.getParameters().getUnchecked (i)->getValue();
            freshPreamp_[i] = processor_.preamp_.getParameter (i);
            freshValues_[i] = slot.values[0][i];
        }

        fresh_ = digestOf (processor_);
        kept_.reserve (keptCapacity);
    }

    KlavorDroviaAudioProcessor& processor() { return processor_; }

    // Whether this input gets the costlier checks too: about one in
    // xmlRoundTripInterval does, and one in chunkRoundTripInterval the
    // costliest, chosen by its content, so that an input read again is
    // checked as it was the first time.
    bool checksFully() const { return roundTrip_ != RoundTrip::none; }
    RoundTrip roundTrip() const { return roundTrip_; }

    // Reads one input, now and then followed by an earlier one again.
    void run (const std::uint8_t* data, std::size_t size)
    {
        const auto result = runOnce (data, size);

        if (++count_ % replayInterval != 0)
            return;

        if (hasKept_ && runOnce (kept_.data(), kept_.size()) != keptResult_)
        {
            // libFuzzer saves the current input; the one read again is written beside it.
            if (auto* file = std::fopen ("replayed-input", "wb"))
            {
                std::fwrite (kept_.data(), 1, kept_.size(), file);
                std::fclose (file);
            }

            require (false, "an input read again after others leaves the same state (see replayed-input)");
        }

        kept_.assign (data, data + size);
        keptResult_ = result;
        hasKept_ = true;
    }

    // Back to a new processor's state unless it still holds it.
    void restartIfChanged()
    {
        if (!isFresh())
            restart();
    }

    // Back to a new processor's state, cheaply: everything a state or a
    // preset can change. The processor's own initialisation sets every
    // parameter once per program and channel; this copies the values back.
    void restart()
    {
        auto& p = processor_;
        p.currentProgram_ = 0;

        for (auto& slot : p.programs_)
        {
            slot.activeChannel = 0;

            for (int channel = 0; channel < ProgramSlot::numChannels; ++channel)
            {
                slot.presetPath[channel] = freshPath_;

                for (int i = 0; i < numParameters; ++i)
                    slot.values[channel][i] = freshValues_[i];
            }
        }

        for (int i = 0; i < numParameters; ++i)
        {
            p.getParameters().getUnchecked (i)->setValue (freshParameters_[i]);
            p.preamp_.setParameter (i, freshPreamp_[i]);
        }

        p.settingsVisible_ = false;
        p.uiScale_ = 0.0f;
        p.presetCheckPending_ = false;
        p.parametersChanged_ = false;
        p.programChanged_ = false;
        p.preampInSync_ = false;
    }

    // Whether the processor holds what a new one does.
    bool isFresh() { return digestOf (processor_) == fresh_; }

private:
    static constexpr std::uint64_t replayInterval = 64;
    // The chunk's round trip writes and parses the text of the whole state,
    // dozens of times an input's size.
    static constexpr std::size_t xmlRoundTripInterval = 64;
    static constexpr std::size_t chunkRoundTripInterval = 1024;
    static constexpr std::size_t keptCapacity = 64 * 1024;

    std::uint64_t runOnce (const std::uint8_t* data, std::size_t size)
    {
        const std::string_view bytes (reinterpret_cast<const char*> (data), size);
        const auto hash = std::hash<std::string_view>{}(bytes);
        roundTrip_ = hash % chunkRoundTripInterval == 0 ? RoundTrip::xmlAndChunk
                     : hash % xmlRoundTripInterval == 0 ? RoundTrip::xml
                                                        : RoundTrip::none;
        body_ (*this, data, size);
        const auto result = digestOf (processor_);

        // Set back before the input ends, and names the input added to JUCE's
        // string pool dropped: libFuzzer takes an input that leaves more
        // allocations than it frees for a possible leak and runs it again.
        // An input that changed nothing leaves nothing to set back.
        if (result != fresh_)
        {
            restart();
            require (isFresh(), "restart leaves what a new processor holds");
        }

        juce::StringPool::getGlobalPool().garbageCollect();
        return result;
    }

    Body body_;
    // The processor's modules broadcast messages, which need JUCE's message
    // manager from their making to their end.
    juce::ScopedJuceInitialiser_GUI juce_;
    KlavorDroviaAudioProcessor processor_;
    std::uint64_t fresh_ = 0;
    juce::String freshPath_;
    float freshParameters_[numParameters]{};
    float freshValues_[numParameters]{};
    float freshPreamp_[numParameters]{};
    std::uint64_t count_ = 0;
    std::vector<std::uint8_t> kept_;
    std::uint64_t keptResult_ = 0;
    bool hasKept_ = false;
    RoundTrip roundTrip_ = RoundTrip::none;
};
} // namespace FuzzChecks
