#pragma once

#include "plugin/Parameters.h"

#include <array>
#include <atomic>
#include <cstdint>

// The eleven parameters as LV2 control input ports (declared after JUCE's own
// ports by the Turtle the build mends). The host owns a control port's value,
// so the two directions meet here:
// - host to plug-in: run() hands each port value that changed to its parameter
//   at the start of the block, as JUCE's wrapper does with patch:Set;
// - plug-in to host: the editor's changes (and any other the host did not
//   make) are written to the port by the UI through the host, which then
//   shows and records them; uiChanges() says which.
// A port value that the UI wrote comes back from the host a cycle or more
// later; by then the editor may have moved on, so a port value that is the
// echo of an earlier UI write is not applied: while the UI has writes the host
// has not echoed, a port value other than the last write is taken for a stale
// echo. Should a host drop a write (a control under automation playback), the
// port rules again after maxPendingSeconds of audio.
class Lv2ParameterPorts
{
public:
    static constexpr double maxPendingSeconds = 0.5;

    Lv2ParameterPorts (juce::AudioProcessor& processor, uint32_t firstPortIndex, double sampleRate);

    uint32_t firstPortIndex() const { return firstPort_; }
    // True when the port belongs to a parameter; the port is then connected here.
    bool connect (uint32_t port, void* data);

    // Audio thread, before JUCE's wrapper runs the block.
    void run (uint32_t numSamples);

    // After a state restore (never concurrent with run): the ports' values
    // are what the host held before, so they count as handed over; only a
    // later change of a port overrides the restored parameters. The UI then
    // tells the host the restored values.
    void takePortsAsSeen();

    // UI thread: calls write (parameter index, plain value) for each parameter
    // whose value the host does not know yet.
    template <typename Write>
    void uiChanges (Write&& write)
    {
        for (size_t i = 0; i < numParameters; ++i)
        {
            const float value = plainValue ((int) i);
            if (value == uiKnown_[i])
                continue;

            uiKnown_[i] = value;
            if (value == shared_[i].hostValue.load (std::memory_order_acquire))
                continue;

            shared_[i].uiValue.store (value, std::memory_order_relaxed);
            shared_[i].uiWrites.fetch_add (1, std::memory_order_release);
            write ((int) i, value);
        }
    }

    // UI thread: a new editor knows nothing the host was told before.
    void forgetUiWrites() { uiKnown_.fill (unknown); }

private:
    static constexpr float unknown = -1.0e30f;

    float plainValue (int index) const;
    void apply (size_t index, float value);

    struct Shared
    {
        std::atomic<float> hostValue{ unknown }; // the plain value the host's port last gave
        std::atomic<float> uiValue{ unknown };   // the UI's last write
        std::atomic<uint32_t> uiWrites{ 0 };     // how many writes the UI made
    };

    juce::AudioProcessor& processor_;
    const uint32_t firstPort_;
    const uint64_t maxPendingSamples_;

    std::array<const float*, numParameters> ports_{};
    std::array<Shared, numParameters> shared_;

    // Audio thread only.
    std::array<float, numParameters> lastPort_{};
    std::array<uint32_t, numParameters> echoedWrites_{};
    std::array<uint64_t, numParameters> pendingSamples_{};

    // UI thread only.
    std::array<float, numParameters> uiKnown_{};
};
