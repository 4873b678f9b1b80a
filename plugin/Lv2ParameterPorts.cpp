#include "plugin/Lv2ParameterPorts.h"

#include <cmath>

Lv2ParameterPorts::Lv2ParameterPorts (juce::AudioProcessor& processor, uint32_t firstPortIndex, double sampleRate)
    : processor_ (processor)
    , firstPort_ (firstPortIndex)
    , maxPendingSamples_ ((uint64_t) (maxPendingSeconds * sampleRate))
{
    jassert (processor_.getParameters().size() == numParameters);

    // A host that never sets a port leaves it at its default, the value the
    // parameter starts with: no change to hand over.
    for (size_t i = 0; i < numParameters; ++i)
    {
        lastPort_[i] = plainValue ((int) i);
        shared_[i].hostValue.store (lastPort_[i]);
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

void Lv2ParameterPorts::takePortsAsSeen()
{
    for (size_t i = 0; i < numParameters; ++i)
    {
        if (ports_[i] == nullptr || !std::isfinite (*ports_[i]))
            continue;

        lastPort_[i] = *ports_[i];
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

        apply (i, port);
    }
}
