/*
 * Reads each input twice through one lasting harness, first with the override off, then on. The
 * first pass stores its verdict in readable and the second must reach the same one, so the loop
 * order matters. After each pass, a refused chunk must have left the processor fresh.
 */
#include "fuzz/FuzzChecks.h"
#include "plugin/UntrustedXml.h"

#include <cstddef>
#include <cstdint>
#include <limits>

// Any bytes as the host's state chunk, in both state overrides.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // The reader takes the length as an int, which could not hold a larger size.
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return 0;

    static FuzzChecks::Harness harness (
        [] (FuzzChecks::Harness& h, const std::uint8_t* bytes, std::size_t numBytes)
        {
            auto& processor = h.processor();
            bool readable = false;

            for (const bool currentProgramOnly : { false, true })
            {
                if (currentProgramOnly)
                {
                    // Keeps the second read from starting on the state the first one loaded.
                    h.restartIfChanged();
                    FuzzChecks::require (readable == processor.readStateChunk (bytes, (int) numBytes, true),
                                         "both overrides read the chunk alike");
                }
                else
                {
                    readable = processor.readStateChunk (bytes, (int) numBytes, false);

                    // This parses the chunk again, so only inputs picked for full checks pay for
                    // it.
                    if (h.checksFully())
                        FuzzChecks::require (readable
                                                 == (parseUntrustedXmlFromBinary (bytes, (int) numBytes) != nullptr),
                                             "parse result is the guard's");
                }

                if (!readable)
                    FuzzChecks::require (h.isFresh(), "unreadable chunk changes nothing");
                else
                    FuzzChecks::requireSaneState (processor, h.roundTrip());
            }
        });

    harness.run (data, size);
    return 0;
}
