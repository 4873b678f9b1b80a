#include "dsp/OrvoAllStages.h"

namespace
{
// Low-pass corners after the tube stages and the output DC blocker, in Hz.
constexpr float firstTubeLowPass = 16000.0f;
constexpr float secondTubeLowPass = 954.0f;
constexpr float curveBLowPass = 16000.0f;
constexpr float outputHighPass = 10.0f;
// Boost front: input coupling and the treble roll-off after its transfer curve.
constexpr float boostInputHighPass = 1.59f;
constexpr float boostLowPass = 11980.0f;
} // namespace

OrvoAllStages::OrvoAllStages()
{
    clearState();
    setDefaults();
}

void OrvoAllStages::setCutoffs()
{
    lowPass1_.setCutoff (firstTubeLowPass);
    lowPass2_.setCutoff (secondTubeLowPass);
    lowPass3_.setCutoff (curveBLowPass);
    highPass_.setCutoff (outputHighPass);
}

void OrvoAllStages::pushPositions() { pushSharedPositions(); }

OrvoBoostAllStages::OrvoBoostAllStages()
{
    clearState();
    setDefaults();
}

void OrvoBoostAllStages::setCutoffs()
{
    inputHighPass_.setCutoff (boostInputHighPass);
    boostLowPass_.setCutoff (boostLowPass);
    lowPass1_.setCutoff (firstTubeLowPass);
    lowPass2_.setCutoff (secondTubeLowPass);
    lowPass3_.setCutoff (curveBLowPass);
    highPass_.setCutoff (outputHighPass);
}

void OrvoBoostAllStages::pushPositions()
{
    gainStage_.setPosition (boostLevelPosition_);
    pushSharedPositions();
}
