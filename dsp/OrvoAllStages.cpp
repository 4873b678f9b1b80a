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

void OrvoAllStages::setEdge (float position)
{
    edgePosition_ = position;
    edgeStage_.setPosition (position);
}

void OrvoAllStages::setGain (float position)
{
    gainPosition_ = position;
    levelStage_.setPosition (position);
}

void OrvoAllStages::setLow (float position)
{
    lowPosition_ = position;
    toneStackStage_.setLow (position);
}

void OrvoAllStages::setHigh (float position)
{
    highPosition_ = position;
    toneStackStage_.setHigh (position);
}

void OrvoAllStages::setLevel (float position)
{
    levelPosition_ = position;
    toneStackStage_.setLevel (position);
}

void OrvoAllStages::startPendingInterpolations()
{
    edgeStage_.startCoefficientInterpolation();
    levelStage_.startCoefficientInterpolation();
    toneStackStage_.startCoefficientInterpolation();
}

void OrvoAllStages::setCutoffs()
{
    lowPass1_.setCutoff (firstTubeLowPass);
    lowPass2_.setCutoff (secondTubeLowPass);
    lowPass3_.setCutoff (curveBLowPass);
    highPass_.setCutoff (outputHighPass);
}

void OrvoAllStages::pushPositions()
{
    edgeStage_.setPosition (edgePosition_);
    levelStage_.setPosition (gainPosition_);
    toneStackStage_.setLow (lowPosition_);
    toneStackStage_.setHigh (highPosition_);
    toneStackStage_.setLevel (levelPosition_);
}

OrvoBoostAllStages::OrvoBoostAllStages()
{
    clearState();
    setDefaults();
}

void OrvoBoostAllStages::setBoostLevel (float position)
{
    boostLevelPosition_ = position;
    gainStage_.setPosition (position);
}

void OrvoBoostAllStages::setEdge (float position)
{
    edgePosition_ = position;
    edgeStage_.setPosition (position);
}

void OrvoBoostAllStages::setGain (float position)
{
    gainPosition_ = position;
    levelStage_.setPosition (position);
}

void OrvoBoostAllStages::setLow (float position)
{
    lowPosition_ = position;
    toneStackStage_.setLow (position);
}

void OrvoBoostAllStages::setHigh (float position)
{
    highPosition_ = position;
    toneStackStage_.setHigh (position);
}

void OrvoBoostAllStages::setLevel (float position)
{
    levelPosition_ = position;
    toneStackStage_.setLevel (position);
}

void OrvoBoostAllStages::startPendingInterpolations()
{
    gainStage_.startCoefficientInterpolation();
    edgeStage_.startCoefficientInterpolation();
    levelStage_.startCoefficientInterpolation();
    toneStackStage_.startCoefficientInterpolation();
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
    edgeStage_.setPosition (edgePosition_);
    levelStage_.setPosition (gainPosition_);
    toneStackStage_.setLow (lowPosition_);
    toneStackStage_.setHigh (highPosition_);
    toneStackStage_.setLevel (levelPosition_);
}
