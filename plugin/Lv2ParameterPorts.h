#pragma once

#include "plugin/Parameters.h"

#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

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
// The port values run() last saw are saved with the state: a host that
// restores a state writes back the port values it held when it saved, often
// after the restore (Ardour in its next block), and those are no edit, though
// the plug-in may have changed program since the host last moved them.
class Lv2ParameterPorts
{
public:
    static constexpr double maxPendingSeconds = 0.5;

    // map: the host's, for the key the port values are saved under (none: not saved).
    Lv2ParameterPorts (juce::AudioProcessor& processor, uint32_t firstPortIndex, double sampleRate,
                       const LV2_URID_Map* map);

    uint32_t firstPortIndex() const { return firstPort_; }
    // True when the port belongs to a parameter; the port is then connected here.
    bool connect (uint32_t port, void* data);

    // Audio thread, before JUCE's wrapper runs the block.
    void run (uint32_t numSamples);

    // Any thread, also while run() runs (LV2 lets a host save then): stores
    // the port values run() last saw under the plug-in's own key, beside
    // JUCE's state. A host that cannot keep them still keeps JUCE's state.
    void save (LV2_State_Store_Function store, LV2_State_Handle target) const;

    // After a state restore (never concurrent with run): the ports' values
    // are what the host held before, so they count as handed over, and so do
    // the values the restored state says the host's ports held when it was
    // saved, which the host may write back later; only a change of a port to
    // another value overrides the restored parameters. A state without them
    // (saved by an earlier version, or a program preset) has the ports alone.
    // The UI then tells the host the restored values.
    void takePortsAsSeen (LV2_State_Retrieve_Function retrieve, LV2_State_Handle source);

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
        std::atomic<float> seenPort{ unknown };  // the port's value as run() last saw it (the saved value
                                                 // it stood for), for save()
    };

    juce::AudioProcessor& processor_;
    const uint32_t firstPort_;
    const uint64_t maxPendingSamples_;
    LV2_URID savedPortsKey_ = 0, vectorType_ = 0, doubleType_ = 0;

    std::array<const float*, numParameters> ports_{};
    std::array<Shared, numParameters> shared_;

    // Audio thread only.
    std::array<float, numParameters> lastPort_{};
    std::array<uint32_t, numParameters> echoedWrites_{};
    std::array<uint64_t, numParameters> pendingSamples_{};
    // The port value the restored state was saved with, until the port changes.
    std::array<float, numParameters> savedPort_{};

    // UI thread only.
    std::array<float, numParameters> uiKnown_{};
};
