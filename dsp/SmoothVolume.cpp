#include "dsp/SmoothVolume.h"

#include "dsp/SZBase.h"

SmoothVolumeFx::SmoothVolumeFx()
{
    SmoothVolumeFx::clearState();
    SmoothVolumeFx::setDefaults();
}

void SmoothVolumeFx::setSampleRate (float fs)
{
    DspBase::setSampleRate (fs);
    ramp_.setLength (SZBase::rampLengthForRate (fs));
}

void SmoothVolumeFx::initialise()
{
    clearState();
    setDefaults();
}

void SmoothVolumeFx::clearState() {}

// Forgetting the last target makes the next block start the first ramp,
// which jumps to the target, whether or not the target changed meanwhile.
void SmoothVolumeFx::setDefaults()
{
    ramp_.reset();
    lastTarget_ = -1.0f;
}

void SmoothVolumeFx::update()
{
    lastTarget_ = targetGain_.load (std::memory_order_relaxed);
    ramp_.start (lastTarget_);
}

void SmoothVolumeFx::jumpToTarget()
{
    lastTarget_ = targetGain_.load (std::memory_order_relaxed);
    ramp_.jumpTo (lastTarget_);
}

// A NaN target compares unequal and so starts a ramp, like any new value.
void SmoothVolumeFx::startRampIfTargetChanged()
{
    const auto target = targetGain_.load (std::memory_order_relaxed);
    if (!(lastTarget_ == target))
    {
        ramp_.start (target);
        lastTarget_ = target;
    }
}

void SmoothVolumeFx::processStereo (float* left, float* right, int n)
{
    startRampIfTargetChanged();
    for (int i = 0; i < n; ++i)
    {
        const auto gain = ramp_.next();
        left[i] *= gain;
        right[i] *= gain;
    }
}

void SmoothVolumeFx::processMono (float* samples, int n)
{
    startRampIfTargetChanged();
    for (int i = 0; i < n; ++i)
        samples[i] *= ramp_.next();
}

SmoothVolume::SmoothVolume() { SmoothVolume::setDefaults(); }

void SmoothVolume::setSampleRate (float fs)
{
    CommonBase::setSampleRate (fs);
    ramp_.setLength (SZBase::rampLengthForRate (fs));
}

void SmoothVolume::setDefaults() { ramp_.reset(); }

void SmoothVolume::processStereoSample (double* left, double* right)
{
    const auto gain = ramp_.next();
    *left *= gain;
    *right *= gain;
}

void SmoothVolume::processMonoSample (double* sample) { *sample *= ramp_.next(); }
