#pragma once

#include "dsp/DspBase.h"

// First-order recursive low-pass y = (1 - p) x + p y1 with p = exp(-2 pi fc / fs);
// the high-pass is the input minus the low-pass. No denormal guard: the audio
// callback runs with denormals flushed to zero.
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
        *left = lowPass (left_, *left);
        *right = lowPass (right_, *right);
    }

    forcedinline void processMonoSample (double* sample) override { *sample = lowPass (left_, *sample); }

    forcedinline void processHighPass (double* sample) { *sample -= lowPass (left_, *sample); }

    forcedinline void processHighPass (double* left, double* right)
    {
        *left -= lowPass (left_, *left);
        *right -= lowPass (right_, *right);
    }

private:
    forcedinline double lowPass (double& state, double x) const
    {
        state = b0_ * x - a1_ * state;
        return state;
    }

    float cutoff_ = 0.0f;
    double b0_ = 0.0;
    double a1_ = 0.0;
    double left_ = 0.0;
    double right_ = 0.0;
};

// A OnePole used as a high-pass: its sample calls run the high-pass, so a
// chain can run all its members the same way.
class OnePoleHighPass final : public OnePole
{
public:
    forcedinline void processStereoSample (double* left, double* right) override { processHighPass (left, right); }
    forcedinline void processMonoSample (double* sample) override { processHighPass (sample); }
};
