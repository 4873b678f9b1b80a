#include "plugin/Lv2ParameterPorts.h"

#include <lv2/atom/atom.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace
{
// The port values as a state holds them: an atom:Vector in parameter order, of
// atom:Double, which hosts that keep a state as Turtle (through sratom, as
// Ardour does) write with enough digits to give back every float; an
// atom:Float is written with 8 decimals, which rounds 1 value in 16 below 1.
struct SavedPorts
{
    LV2_Atom_Vector_Body body;
    double values[numParameters];
};

constexpr float noSavedPort = std::numeric_limits<float>::quiet_NaN(); // near no port value

// Hosts that keep their ports' values as text may give them back rounded
// (lilv's Turtle keeps 8 decimals): a port value within a tenth of a knob's
// step of the saved one is the saved one.
bool isSavedValue (float port, float saved) { return std::abs (port - saved) <= 1.0e-6f; }
} // namespace

Lv2ParameterPorts::Lv2ParameterPorts (juce::AudioProcessor& processor, uint32_t firstPortIndex, double sampleRate,
                                      const LV2_URID_Map* map)
    : processor_ (processor)
    , firstPort_ (firstPortIndex)
    , maxPendingSamples_ ((uint64_t) (maxPendingSeconds * sampleRate))
{
    jassert (processor_.getParameters().size() == numParameters);

    if (map != nullptr)
    {
        savedPortsKey_ = map->map (map->handle, JucePlugin_LV2URI ":HostPortValues");
        vectorType_ = map->map (map->handle, LV2_ATOM__Vector);
        doubleType_ = map->map (map->handle, LV2_ATOM__Double);
    }
    savedPort_.fill (noSavedPort);

    // A host that never sets a port leaves it at its default, the value the
    // parameter starts with: no change to hand over.
    for (size_t i = 0; i < numParameters; ++i)
    {
        lastPort_[i] = plainValue ((int) i);
        shared_[i].hostValue.store (lastPort_[i]);
        shared_[i].seenPort.store (lastPort_[i]);
    }
    forgetUiWrites();
}

bool Lv2ParameterPorts::connect (uint32_t port, void* data)
{
    if (port < firstPort_ || port - firstPort_ >= numParameters)
        return false;

    ports_[port - firstPort_] = static_cast<const float*> (data);
    return true;
}

void Lv2ParameterPorts::save (LV2_State_Store_Function store, LV2_State_Handle target) const
{
    if (savedPortsKey_ == 0)
        return;

    SavedPorts saved{};
    saved.body.child_size = sizeof (double);
    saved.body.child_type = doubleType_;
    for (size_t i = 0; i < numParameters; ++i)
        saved.values[i] = shared_[i].seenPort.load (std::memory_order_relaxed);

    store (target, savedPortsKey_, &saved, sizeof (saved), vectorType_, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

void Lv2ParameterPorts::takePortsAsSeen (LV2_State_Retrieve_Function retrieve, LV2_State_Handle source)
{
    savedPort_.fill (noSavedPort);

    size_t size = 0;
    uint32_t type = 0, flags = 0;
    const void* value = savedPortsKey_ != 0 ? retrieve (source, savedPortsKey_, &size, &type, &flags) : nullptr;
    if (value != nullptr && type == vectorType_ && size == sizeof (SavedPorts))
    {
        SavedPorts saved;
        std::memcpy (&saved, value, sizeof (saved));
        if (saved.body.child_size == sizeof (double) && saved.body.child_type == doubleType_)
            for (size_t i = 0; i < numParameters; ++i)
                if (std::abs (saved.values[i]) <= std::numeric_limits<float>::max()) // not NaN, fits a float
                    savedPort_[i] = (float) saved.values[i];
    }

    for (size_t i = 0; i < numParameters; ++i)
    {
        if (ports_[i] == nullptr || !std::isfinite (*ports_[i]))
            continue;

        lastPort_[i] = *ports_[i];
        shared_[i].seenPort.store (isSavedValue (lastPort_[i], savedPort_[i]) ? savedPort_[i] : lastPort_[i],
                                   std::memory_order_relaxed);
        echoedWrites_[i] = shared_[i].uiWrites.load (std::memory_order_acquire);
        pendingSamples_[i] = 0;
        shared_[i].hostValue.store (*ports_[i], std::memory_order_release);
    }
}

float Lv2ParameterPorts::plainValue (int index) const
{
    const auto* parameter = static_cast<const juce::RangedAudioParameter*> (processor_.getParameters()[index]);
    return parameter->convertFrom0to1 (parameter->getValue());
}

void Lv2ParameterPorts::apply (size_t index, float value)
{
    auto* parameter = static_cast<juce::RangedAudioParameter*> (processor_.getParameters()[(int) index]);
    const float normalised = parameter->convertTo0to1 (value);

    if (normalised != parameter->getValue())
        parameter->setValueNotifyingHost (normalised);

    // What the parameter made of it (a float snaps to its interval): the UI
    // must not take that for a change of its own.
    shared_[index].hostValue.store (plainValue ((int) index), std::memory_order_release);
}

void Lv2ParameterPorts::run (uint32_t numSamples)
{
    for (size_t i = 0; i < numParameters; ++i)
    {
        if (ports_[i] == nullptr)
            continue;

        const float port = *ports_[i];
        if (!std::isfinite (port))
            continue;

        auto& shared = shared_[i];
        const uint32_t writes = shared.uiWrites.load (std::memory_order_acquire);
        const bool echoPending = writes != echoedWrites_[i];

        if (port == lastPort_[i])
        {
            if (echoPending)
            {
                pendingSamples_[i] += numSamples;
                if (pendingSamples_[i] > maxPendingSamples_)
                {
                    // The host dropped the UI's write: its port rules again.
                    echoedWrites_[i] = writes;
                    pendingSamples_[i] = 0;
                    apply (i, port);
                }
            }
            continue;
        }

        lastPort_[i] = port;
        const float saved = std::exchange (savedPort_[i], noSavedPort);
        const bool savedWithState = isSavedValue (port, saved);
        shared.seenPort.store (savedWithState ? saved : port, std::memory_order_relaxed);

        if (echoPending)
        {
            if (port == shared.uiValue.load (std::memory_order_relaxed))
            {
                // The echo of the UI's last write: the parameter has that value or a later one.
                echoedWrites_[i] = writes;
                pendingSamples_[i] = 0;
                shared.hostValue.store (port, std::memory_order_release);
            }
            else
            {
                pendingSamples_[i] += numSamples;
            }
            continue;
        }

        if (savedWithState)
        {
            // The host wrote back what it held when the restored state was saved.
            shared.hostValue.store (port, std::memory_order_release);
            continue;
        }

        apply (i, port);
    }
}
