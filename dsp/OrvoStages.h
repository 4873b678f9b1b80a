#pragma once

#include "dsp/SZBase.h"

// The preamp's passive networks. Each update() builds the network's H(s) from
// its parts and pot positions and hands it to the filter base, which turns it
// into digital coefficients at the stage's sample rate. Positions take effect
// only through update(); the pot-controlled stages then glide from the next
// startCoefficientInterpolation().

// Coupling network after the first tube: fixed, second order.
class OrvoPostFirstTubeStage : public SZBase2s
{
public:
    OrvoPostFirstTubeStage();
    void update() override;

private:
    static constexpr double networkDen[] = { 1.0, 0.003514, 1.7028e-6 };
    static constexpr double networkNum[] = { 0.0, 0.0015, 7.26e-7 };
};

// Coupling network after the second tube: a divider whose upper leg is bypassed
// by a capacitor, so DC sees 3.3 M / 5.1 M and the top passes at unity.
class OrvoPostSecondTubeStage : public SZBase1s
{
public:
    OrvoPostSecondTubeStage();
    void update() override;

private:
    static constexpr double networkDen[] = { 5100000.0, 498.96 };
    static constexpr double networkNum[] = { 3300000.0, 498.96 };
};

// Edge network: two RC sections around a 1 M linear pot.
class OrvoEdgeStage : public ModSZBase3y
{
public:
    OrvoEdgeStage();
    void setPosition (float position);
    void update() override;

    static constexpr double potResistance = 1000000.0;
    static constexpr double r1 = 220000.0;
    static constexpr double r2 = 470000.0;
    static constexpr double c1 = 22.0e-9;
    static constexpr double c2 = 10.0e-9;
    static constexpr double c3 = 360.0e-12;

private:
    float position_ = 0.0f;
};

// Level network: a 100 k audio-taper pot with 470 k, 270 k and 100 nF.
class OrvoLevelStage : public ModSZBase1y
{
public:
    OrvoLevelStage();
    void setPosition (float position);
    void update() override;

    static constexpr double potResistance = 100000.0;
    static constexpr double r1 = 470000.0;
    static constexpr double r2 = 270000.0;
    static constexpr double c1 = 100.0e-9;
    // t = (361^p - 1) / 360: 5 % of the track at mid-travel.
    static constexpr float taperBase = 361.0f;
    static constexpr float taperDivisor = 360.0f;

private:
    float position_ = 0.0f;
};

// Tone stack: 1 M audio-taper low pot, 1 M linear high pot, 100 k linear level pot.
class OrvoToneStackStage : public ModSZBase3y
{
public:
    OrvoToneStackStage();
    void setLow (float position);
    void setHigh (float position);
    void setLevel (float position);
    void update() override;

    static constexpr double lowPotResistance = 1000000.0;
    static constexpr double highPotResistance = 1000000.0;
    static constexpr double levelPotResistance = 100000.0;
    // t = (81^p - 1) / 80: 10 % of the track at mid-travel.
    static constexpr float taperBase = 81.0f;
    static constexpr float taperScale = 0.0125f;

private:
    float low_ = 0.0f;
    float high_ = 0.0f;
    float level_ = 0.0f;
};

// Boost circuit's gain network around a 250 k audio-taper pot.
class OrvoGainStage : public ModSZBase3y
{
public:
    OrvoGainStage();
    void setPosition (float position);
    void update() override;

    static constexpr double potResistance = 250000.0;
    static constexpr float taperBase = 81.0f;
    static constexpr float taperScale = 0.0125f;

private:
    float position_ = 0.0f;
};
