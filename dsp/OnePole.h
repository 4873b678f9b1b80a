#pragma once

#include "dsp/DspBase.h"
#include "dsp/StereoLanes.h"

// First-order recursive low-pass y = (1 - p) x + p y1 with p = exp(-2 pi fc / fs);
// the high-pass is the input minus the low-pass, run as h = p (h1 + x - x1) so
// that a steady input gives exactly nothing once h1 has decayed (x minus a
// low-pass that settled within its last bit would leave a constant). No
// denormal guard: the audio callback runs with denormals flushed to zero.
class OnePole : public ModuleBase
{
public:
    OnePole();

    // Takes effect at the next update().
    void setCutoff (float hz) { cutoff_ = hz; }
    float getCutoff() const { return cutoff_; }

    void clearState() override;
    void setDefaults() override;
    void update() override;

    forcedinline void processStereoSample (double* left, double* right) override
    {
        storeLanes (processStereoLanes (Lanes{ *left, *right }), left, right);
    }

    forcedinline void processMonoSample (double* sample) override { *sample = lowPass<LeftLane> (*sample); }
    forcedinline Lanes processStereoLanes (Lanes x) { return lowPass<BothLanes> (x); }

    forcedinline void processHighPass (double* sample) { *sample = highPass<LeftLane> (*sample); }

    forcedinline void processHighPass (double* left, double* right)
    {
        storeLanes (highPassLanes (Lanes{ *left, *right }), left, right);
    }

    forcedinline Lanes highPassLanes (Lanes x) { return highPass<BothLanes> (x); }

private:
    // Left channel in lane 0.
    template <typename Lane>
    forcedinline typename Lane::Value lowPass (typename Lane::Value x)
    {
        const auto y = Lane::get (b0Lanes_) * x - Lane::get (a1Lanes_) * Lane::get (state_);
        Lane::set (state_, y);
        return y;
    }

    template <typename Lane>
    forcedinline typename Lane::Value highPass (typename Lane::Value x)
    {
        const auto y = Lane::get (highPassPoleLanes_) * (Lane::get (highPassState_) + (x - Lane::get (lastInput_)));
        Lane::set (highPassState_, y);
        Lane::set (lastInput_, x);
        return y;
    }

    float cutoff_ = 0.0f;
    double b0_ = 0.0;
    double a1_ = 0.0;
    // b0 and a1 in both lanes.
    Lanes b0Lanes_{}, a1Lanes_{};
    Lanes state_{};
    // The high-pass: its pole (1 until the first update, which passes the
    // input), its last output and its last input.
    Lanes highPassPoleLanes_{ 1.0, 1.0 };
    Lanes highPassState_{}, lastInput_{};
};

// A OnePole used as a high-pass: its sample calls run the high-pass, so a
// chain can run all its members the same way.
class OnePoleHighPass final : public OnePole
{
public:
    forcedinline void processStereoSample (double* left, double* right) override { processHighPass (left, right); }
    forcedinline void processMonoSample (double* sample) override { processHighPass (sample); }
    forcedinline Lanes processStereoLanes (Lanes x) { return highPassLanes (x); }
};
