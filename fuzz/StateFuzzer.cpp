#include "fuzz/FuzzChecks.h"
#include "plugin/UntrustedXml.h"

#include <cstddef>
#include <cstdint>
#include <limits>

// Any bytes as the host's state chunk, in both state overrides.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static KlavorDroviaAudioProcessor processor;

    if (size > (std::size_t) std::numeric_limits<int>::max())
        return 0;

    const bool readable = parseUntrustedXmlFromBinary (data, (int) size) != nullptr;

    for (const bool currentProgramOnly : { false, true })
    {
        FuzzChecks::reset (processor);
        const auto before = FuzzChecks::stateText (processor);

        if (currentProgramOnly)
            processor.setCurrentProgramStateInformation (data, (int) size);
        else
            processor.setStateInformation (data, (int) size);

        FuzzChecks::require (readable == (processor.lastLoadedState_ != nullptr), "parse result is the guard's");

        if (!readable)
            FuzzChecks::require (FuzzChecks::stateText (processor) == before, "unreadable chunk changes nothing");
        else
            FuzzChecks::requireSaneState (processor);
    }

    return 0;
}
