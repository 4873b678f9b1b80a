#pragma once

#include "dsp/OrvoPreamp.h"

#include <memory>

namespace klavorbench
{
constexpr float preampRate = 48000.0f;
constexpr int preampBlockSize = 1024;

// A preamp prepared as the processor prepares it, with the factory
// preset's pots, the given chain (0 normal, 1 boost) and oversampling index.
inline std::unique_ptr<OrvoPreamp> preparedPreamp (int chain, int oversamplingIndex)
{
    auto preamp = std::make_unique<OrvoPreamp>();
    const float values[] = { 1.0f,  0.5f, chain == 1 ? 0.99999905f : 0.0f,        0.784f, 0.768f, 0.568f, 1.0f, 0.236f,
                             0.42f, 1.0f, (float) oversamplingIndex / 3.00000095f };
    preamp->setSampleRate (preampRate);
    preamp->setBlockSize (preampBlockSize, true);
    preamp->initialise();
    for (int i = 0; i < OrvoPreamp::numParameters; ++i)
        preamp->setParameter (i, values[i]);
    preamp->applyAllParameters();
    return preamp;
}
} // namespace klavorbench
