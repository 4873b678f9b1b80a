#pragma once

#include "dsp/DspBase.h"
#include "dsp/StereoLanes.h"

#include <array>
#include <atomic>
#include <cstdint>

// n! as a double.
double factorial (int n);

// Digital filter made from an analog prototype H(s) = N(s) / D(s) by the
// bilinear transform at twice the object's sample rate (no pre-warping).
class SZBase : public ModuleBase
{
public:
    virtual void restartCoefficientRamp();
    virtual void setAnalogCoefficients (const double* denominator, const double* numerator) = 0;

    // k-th coefficient of z^-k of the transformed polynomial of the given order.
    static double bilinearCoefficient (const double* analog, int order, int k, double sampleRate);

    // Glide length in samples for the rate band of fs.
    static int rampLengthForRate (float fs);
};

namespace szdetail
{
template <int Order>
struct Coefficients
{
    std::array<double, Order> a{};     // a1..aN
    std::array<double, Order + 1> b{}; // b0..bN
};

// A coefficient set with each coefficient in both lanes, as the filter step reads it.
template <int Order>
struct LaneCoefficients
{
    std::array<Lanes, Order> a{};
    std::array<Lanes, Order + 1> b{};

    LaneCoefficients() = default;
    explicit LaneCoefficients (const Coefficients<Order>& c)
    {
        for (size_t i = 0; i < (size_t) Order; ++i)
            a[i] = Lanes{ c.a[i], c.a[i] };
        for (size_t i = 0; i <= (size_t) Order; ++i)
            b[i] = Lanes{ c.b[i], c.b[i] };
    }
};

// Both channels' histories, newest first; the left channel in lane 0.
template <int Order>
struct History
{
    std::array<Lanes, Order> x{};
    std::array<Lanes, Order> y{};
};

template <int Order>
Coefficients<Order> transform (const double* denominator, const double* numerator, double fs, double& normaliser)
{
    Coefficients<Order> c;
    normaliser = SZBase::bilinearCoefficient (denominator, Order, 0, fs);
    for (int k = 1; k <= Order; ++k)
        c.a[(size_t) k - 1] = SZBase::bilinearCoefficient (denominator, Order, k, fs) / normaliser;
    for (int k = 0; k <= Order; ++k)
        c.b[(size_t) k] = SZBase::bilinearCoefficient (numerator, Order, k, fs) / normaliser;
    return c;
}

// Direct form I on the lanes Lane picks; returns y and shifts the histories.
// No denormal guard: its two dependent adds sat on every step's critical
// path, and the preamp runs with denormals flushed to zero.
template <typename Lane, int Order>
forcedinline typename Lane::Value runDirectForm1 (const LaneCoefficients<Order>& c, History<Order>& h,
                                                  typename Lane::Value x)
{
    // The input terms and the output terms are summed apart: under a steady
    // input the first sum is a constant, and the recursion on the second
    // keeps the output's own precision instead of that of a large input, so
    // the filter settles on one value and stays there.
    auto feedForward = Lane::get (c.b[0]) * x;
    for (size_t i = 0; i < (size_t) Order; ++i)
        feedForward += Lane::get (c.b[i + 1]) * Lane::get (h.x[i]);
    auto feedBack = Lane::get (c.a[0]) * Lane::get (h.y[0]);
    for (size_t i = 1; i < (size_t) Order; ++i)
        feedBack += Lane::get (c.a[i]) * Lane::get (h.y[i]);
    const auto y = feedForward - feedBack;

    for (size_t i = (size_t) Order - 1; i > 0; --i)
    {
        Lane::set (h.x[i], Lane::get (h.x[i - 1]));
        Lane::set (h.y[i], Lane::get (h.y[i - 1]));
    }
    Lane::set (h.x[0], x);
    Lane::set (h.y[0], y);
    return y;
}
} // namespace szdetail

// Fixed network: a new coefficient set is the working set at once.
template <int Order>
class SwitchingSZ : public SZBase
{
public:
    SwitchingSZ()
    {
        SwitchingSZ::clearState();
        SwitchingSZ::setDefaults();
    }

    void clearState() override { history_ = {}; }

    void setDefaults() override
    {
        normaliser_ = 1.0;
        coefficients_ = {};
        lanes_ = {};
    }

    void setAnalogCoefficients (const double* denominator, const double* numerator) override
    {
        coefficients_ = szdetail::transform<Order> (denominator, numerator, (double) sampleRate_, normaliser_);
        lanes_ = szdetail::LaneCoefficients<Order> (coefficients_);
    }

    forcedinline void processStereoSample (double* left, double* right) override
    {
        storeLanes (processStereoLanes (Lanes{ *left, *right }), left, right);
    }

    forcedinline Lanes processStereoLanes (Lanes x)
    {
        return szdetail::runDirectForm1<BothLanes> (lanes_, history_, x);
    }

    forcedinline void processMonoSample (double* sample) override
    {
        *sample = szdetail::runDirectForm1<LeftLane> (lanes_, history_, *sample);
    }

    double getNormaliser() const { return normaliser_; }
    const szdetail::Coefficients<Order>& getCoefficients() const { return coefficients_; }

private:
    double normaliser_ = 1.0;
    szdetail::Coefficients<Order> coefficients_;
    szdetail::LaneCoefficients<Order> lanes_;
    szdetail::History<Order> history_;
};

// Pot-controlled network whose coefficients glide linearly to a new target
// over L samples, started once per block by startCoefficientInterpolation.
//
// setAnalogCoefficients may run on a control thread while the audio thread
// filters. Targets travel through a three-slot exchange, so the audio thread
// only ever reads a complete set; the freeze of a running glide and the first
// set after setDefaults reach it through flags in the same atomic word.
template <int Order>
class GlidingSZ : public SZBase
{
public:
    using Coefficients = szdetail::Coefficients<Order>;

    GlidingSZ()
    {
        setRampLength (2048);
        GlidingSZ::clearState();
        GlidingSZ::setDefaults();
    }

    void setSampleRate (float fs) override
    {
        DspBase::setSampleRate (fs);
        setRampLength (rampLengthForRate (fs));
    }

    void initialise() override
    {
        setDefaults();
        clearState();
    }

    void clearState() override { history_ = {}; }

    // Not for use while the audio thread runs this filter.
    void setDefaults() override
    {
        normaliser_ = 1.0;
        for (auto& slot : slots_)
            slot = {};
        setCurrent ({});
        start_ = {};
        increment_ = {};
        firstSetSlot_ = {};
        counter_ = rampLength_;
        firstSet_ = true;
        writeSlot_ = 0;
        readSlot_ = 1;
        exchange_.store (2, std::memory_order_release);
    }

    void setAnalogCoefficients (const double* denominator, const double* numerator) override
    {
        const auto target = szdetail::transform<Order> (denominator, numerator, (double) sampleRate_, normaliser_);

        std::uint32_t flags = hasNewTarget | freezeGlide;
        if (firstSet_)
        {
            firstSetSlot_ = target;
            firstSet_ = false;
            flags |= applyFirstSet;
        }

        slots_[(size_t) writeSlot_] = target;
        auto previous = exchange_.load (std::memory_order_relaxed);
        while (!exchange_.compare_exchange_weak (previous,
                                                 (std::uint32_t) writeSlot_ | flags | (previous & applyFirstSet),
                                                 std::memory_order_acq_rel, std::memory_order_relaxed))
        {
        }
        writeSlot_ = (int) (previous & slotMask);
    }

    // Audio thread, before the first sample of a block.
    void startCoefficientInterpolation()
    {
        takeFirstSetIfRequested();

        if ((exchange_.load (std::memory_order_relaxed) & hasNewTarget) == 0)
            return;

        const auto previous = exchange_.exchange ((std::uint32_t) readSlot_, std::memory_order_acq_rel);
        readSlot_ = (int) (previous & slotMask);
        if ((previous & applyFirstSet) != 0)
            setCurrent (firstSetSlot_);

        const auto& target = slots_[(size_t) readSlot_];
        start_ = current_;
        for (size_t i = 0; i < (size_t) Order; ++i)
            increment_.a[i] = (target.a[i] - current_.a[i]) * inverseRampLength_;
        for (size_t i = 0; i <= (size_t) Order; ++i)
            increment_.b[i] = (target.b[i] - current_.b[i]) * inverseRampLength_;
        counter_ = 0;
    }

    forcedinline void processStereoSample (double* left, double* right) override
    {
        storeLanes (processStereoLanes (Lanes{ *left, *right }), left, right);
    }

    forcedinline Lanes processStereoLanes (Lanes x)
    {
        advance();
        return roundToFloat (szdetail::runDirectForm1<BothLanes> (currentLanes_, history_, x));
    }

    forcedinline void processMonoSample (double* sample) override
    {
        advance();
        *sample = roundToFloat (szdetail::runDirectForm1<LeftLane> (currentLanes_, history_, *sample));
    }

    int getRampLength() const { return rampLength_; }
    double getNormaliser() const { return normaliser_; }
    // The set the filter runs on (audio thread).
    const Coefficients& getCurrentCoefficients() const { return current_; }
    bool isGliding() const { return counter_ < rampLength_; }

private:
    static constexpr std::uint32_t slotMask = 0x3;
    static constexpr std::uint32_t hasNewTarget = 0x4;
    static constexpr std::uint32_t freezeGlide = 0x8;
    static constexpr std::uint32_t applyFirstSet = 0x10;

    void setCurrent (const Coefficients& c)
    {
        current_ = c;
        currentLanes_ = szdetail::LaneCoefficients<Order> (c);
    }

    // A glide under way lands on its target: it was computed for the old rate
    // and length, and stopping it midway would leave the filter between sets.
    void setRampLength (int length)
    {
        if (counter_ < rampLength_)
            setCurrent (slots_[(size_t) readSlot_]);
        rampLength_ = length;
        inverseRampLength_ = 1.0 / (double) length;
        counter_ = length;
    }

    void takeFirstSetIfRequested()
    {
        if ((exchange_.load (std::memory_order_relaxed) & applyFirstSet) == 0)
            return;

        if ((exchange_.fetch_and (~applyFirstSet, std::memory_order_acquire) & applyFirstSet) != 0)
            setCurrent (firstSetSlot_);
    }

    // Per sample: the glide and the hand-over flags cost a call only while
    // there is something to do.
    forcedinline void advance()
    {
        const auto word = exchange_.load (std::memory_order_relaxed);
        if ((word & (applyFirstSet | freezeGlide)) != 0 || counter_ < rampLength_)
            advanceGlide (word);
    }

    void advanceGlide (std::uint32_t word)
    {
        if ((word & (applyFirstSet | freezeGlide)) != 0)
        {
            takeFirstSetIfRequested();
            if ((word & freezeGlide) != 0)
            {
                counter_ = rampLength_;
                exchange_.fetch_and (~freezeGlide, std::memory_order_relaxed);
            }
        }

        if (counter_ >= rampLength_)
            return;

        ++counter_;
        if (counter_ == rampLength_)
        {
            setCurrent (slots_[(size_t) readSlot_]);
            return;
        }

        const auto n = (double) counter_;
        Coefficients c;
        for (size_t i = 0; i < (size_t) Order; ++i)
            c.a[i] = start_.a[i] + n * increment_.a[i];
        for (size_t i = 0; i <= (size_t) Order; ++i)
            c.b[i] = start_.b[i] + n * increment_.b[i];
        setCurrent (c);
    }

    double normaliser_ = 1.0;
    std::array<Coefficients, 3> slots_{};
    Coefficients current_, start_, increment_, firstSetSlot_;
    szdetail::LaneCoefficients<Order> currentLanes_;
    szdetail::History<Order> history_;
    int counter_ = 0;
    bool firstSet_ = true;
    int rampLength_ = 2048;
    double inverseRampLength_ = 1.0 / 2048.0;

    // Control-thread side of the exchange.
    int writeSlot_ = 0;
    // Audio-thread side.
    int readSlot_ = 1;
    std::atomic<std::uint32_t> exchange_{ 2 };
};

class SZBase2s : public SwitchingSZ<2>
{
};

class SZBase1s : public SwitchingSZ<1>
{
};

class ModSZBase3y : public GlidingSZ<3>
{
};

class ModSZBase1y : public GlidingSZ<1>
{
};
