#pragma once

#include "dsp/DspBase.h"

#include <atomic>
#include <cstdint>

// Linear gain ramp: each start moves the gain from where it is to the target
// in a fixed number of steps; the gain moves before it is applied and lands
// exactly on the target at the last step. The first start after reset()
// jumps to the target instead.
template <typename Gain>
class GainRamp
{
public:
    // A running ramp keeps its step; one the new length has already passed
    // lands on its target, and a settled ramp stays settled.
    void setLength (int length)
    {
        const bool settled = rampCounter_ >= rampLength_;
        rampLength_ = length;
        if (!settled && rampCounter_ >= rampLength_)
            currentGain_ = rampTarget_;
        if (settled || rampCounter_ >= rampLength_)
            rampCounter_ = (std::int16_t) rampLength_;
    }

    void reset()
    {
        firstRamp_ = true;
        rampCounter_ = 0;
        currentGain_ = 0;
        gainStep_ = 0;
    }

    void start (Gain target)
    {
        if (firstRamp_)
        {
            currentGain_ = target;
            firstRamp_ = false;
        }
        rampTarget_ = target;
        rampCounter_ = 0;
        gainStep_ = (Gain (1) / (Gain) rampLength_) * (target - currentGain_);
    }

    // The gain is known from here on, so the next start ramps from it.
    void jumpTo (Gain target)
    {
        firstRamp_ = false;
        rampTarget_ = target;
        currentGain_ = target;
        rampCounter_ = (std::int16_t) rampLength_;
        gainStep_ = 0;
    }

    Gain next()
    {
        if (rampCounter_ < rampLength_)
        {
            ++rampCounter_;
            currentGain_ += gainStep_;
            if (rampCounter_ == rampLength_)
                currentGain_ = rampTarget_;
        }
        return currentGain_;
    }

    Gain getCurrentGain() const { return currentGain_; }
    int getLength() const { return rampLength_; }
    bool isRamping() const { return rampCounter_ < rampLength_; }

private:
    Gain currentGain_ = 0;
    Gain rampTarget_ = 0;
    Gain gainStep_ = 0;
    std::int16_t rampCounter_ = 0;
    bool firstRamp_ = true;
    int rampLength_ = 2048;
};

// Input volume on float blocks: a new target set between blocks starts a ramp
// at the next block, over 1024 to 8192 samples by rate band (about 45 ms).
class SmoothVolumeFx : public FxModuleBase
{
public:
    SmoothVolumeFx();

    void setSampleRate (float fs) override;
    void initialise() override;
    void clearState() override;
    void setDefaults() override;
    // Starts a ramp to the target.
    void update() override;
    void processStereo (float* left, float* right, int n) override;
    void processMono (float* samples, int n) override;

    // Any thread; read by the audio thread once per block.
    void setTargetGain (float gain) { targetGain_.store (gain, std::memory_order_relaxed); }
    float getTargetGain() const { return targetGain_.load (std::memory_order_relaxed); }
    void jumpToTarget();

    float getCurrentGain() const { return ramp_.getCurrentGain(); }
    int getRampLength() const { return ramp_.getLength(); }

private:
    void startRampIfTargetChanged();

    std::atomic<float> targetGain_{ 0.0f };
    // The target the last ramp started at; -1 makes the first block start one.
    float lastTarget_ = -1.0f;
    GainRamp<float> ramp_;
};

// The same ramp on single double samples; its user starts each ramp.
class SmoothVolume : public CommonBase
{
public:
    SmoothVolume();

    void setSampleRate (float fs) override;
    void setDefaults() override;
    void processStereoSample (double* left, double* right) override;
    void processMonoSample (double* sample) override;

    void setTargetGain (float gain) { targetGain_ = (double) gain; }
    void startRamp() { ramp_.start (targetGain_); }
    void jumpToTarget() { ramp_.jumpTo (targetGain_); }

    double getCurrentGain() const { return ramp_.getCurrentGain(); }
    int getRampLength() const { return ramp_.getLength(); }

private:
    double targetGain_ = 0.0;
    GainRamp<double> ramp_;
};
