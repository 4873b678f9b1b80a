#include "tests/support/Vst3Component.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <vector>

// Any bytes as the state a host hands the built VST3 component: through the
// project's entry wrapper, JUCE's client and the processor, in the binary a
// host loads. One component for the whole run.
namespace
{
Vst3Component* component = nullptr;
std::vector<char> fresh;

void require (bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf (stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

// About one input in this many, chosen by its content, is followed by the
// costlier check and a set-back to a new component's state.
constexpr std::size_t checkInterval = 64;
} // namespace

// Loaded before the first input, so that libFuzzer counts the binary's
// coverage from the start.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    component = new Vst3Component();
    require (component->isLoaded(), "the built VST3 loads");

    // Released when libFuzzer ends the run, so that the binary's JUCE shuts down cleanly.
    std::atexit (
        []
        {
            delete component;
            component = nullptr;
        });
    fresh = component->getState();
    require (!fresh.empty(), "a new component saves its state");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    component->setState (data, size);

    const std::string_view bytes (reinterpret_cast<const char*> (data), size);

    if (std::hash<std::string_view>{}(bytes) % checkInterval == 0)
    {
        // Whatever an input left, the state the component saves reads back to itself.
        const auto saved = component->getState();
        component->setState (saved.data(), saved.size());
        require (component->getState() == saved, "the saved state reads back to itself");
        component->setState (fresh.data(), fresh.size());
    }

    return 0;
}
