/*
 * Input that parses goes through three reads on one harness, which is built at the first input and
 * kept for the rest. The order matters: the freshness check must follow the preset read directly,
 * before the full-state read can change the processor.
 */
#include "fuzz/FuzzChecks.h"
#include "plugin/UntrustedXml.h"

#include <cstddef>
#include <cstdint>

// Any text as XML, read as a preset, as a full state and as a current program.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static FuzzChecks::Harness harness (
        [] (FuzzChecks::Harness& h, const std::uint8_t* bytes, std::size_t numBytes)
        {
            const auto xml = parseUntrustedXml (reinterpret_cast<const char*> (bytes), numBytes);

            if (xml == nullptr)
                return;

            auto& processor = h.processor();
            const int result = processor.loadStateXml (xml.get(), true);
            // A result of 3 fails here, so a new result code has to be added to this list.
            FuzzChecks::require (result == 0 || result == 1 || result == 2 || result == 4, "preset result code");

            if (result == KlavorDroviaAudioProcessor::notThisFormat
                || result == KlavorDroviaAudioProcessor::otherProductPreset)
                FuzzChecks::require (h.isFresh(), "refused preset changes nothing");

            (void) processor.differsFromPreset (xml.get());

            // Every input that parses must read as a full state, even one just refused as a
            // preset.
            FuzzChecks::require (processor.loadStateXml (xml.get(), false) == KlavorDroviaAudioProcessor::fullStateRead,
                                 "full state result code");
            (void) processor.loadCurrentProgramXml (*xml);
            FuzzChecks::requireSaneState (processor, h.roundTrip());
        });

    harness.run (data, size);
    return 0;
}
