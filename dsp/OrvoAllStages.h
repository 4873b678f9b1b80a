#pragma once

#include "dsp/DspBase.h"
#include "dsp/OnePole.h"
#include "dsp/OrvoStages.h"
#include "dsp/Oversampling.h"
#include "dsp/TubeTableLayout.h"
#include "dsp/TubeTableReaders.h"
#include "dsp/VectorPath.h"

#include <algorithm>
#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

// What the two preamp chains share: the block routines with zero-stuffing,
// the frame step at the active oversampling factor, lifecycle forwarding over
// the member list, and the re-preparation at a new factor. Chain supplies its
// members (members(), in signal order, which is also their declaration
// order) and its pot handling.
template <typename Chain>
class OrvoStageChain
    : public FxModuleBase
    , public OversamplingBase2
{
public:
    void setSampleRate (float fs) override
    {
        DspBase::setSampleRate (fs);
        forEachMember ([fs] (auto& m) { m.setSampleRate (fs); });
        setBaseSampleRate (fs);
    }

    void initialise() override
    {
        clearState();
        setDefaults();
    }

    void clearState() override
    {
        forEachMember ([] (auto& m) { m.clearState(); });
        OversamplingBase2::clearState();
    }

    void setDefaults() override
    {
        forEachMember ([] (auto& m) { m.setDefaults(); });
        resetTransition();
    }

    void update() override
    {
        chain().setCutoffs();
        forEachMember ([] (auto& m) { m.update(); });
    }

    void processMono (float* samples, int n) override
    {
        chain().startPendingInterpolations();
        const int k = getActiveIndex();
        if (k < 0 || k > 3)
            return;

        if (k > 0 && isVectorPathOn())
            processMonoWide (samples, n, k);
        else
            processMonoNarrow (samples, n, k);
    }

    void processStereo (float* left, float* right, int n) override
    {
        chain().startPendingInterpolations();
        const int k = getActiveIndex();
        if (k < 0 || k > 3)
            return;

        if (k > 0 && isVectorPathOn())
            processStereoWide (left, right, n, k);
        else
            processStereoNarrow (left, right, n, k);
    }

    // One frame at the active factor, on doubles; only the first of the 2^k
    // chain steps reaches the output.
    void processStereoFrame (double* left, double* right)
    {
        const int k = getActiveIndex();
        if (k < 0 || k > 3)
            return;

        const int steps = 1 << k;
        Lanes v = Lanes{ *left, *right } * (double) steps;
        runSample (v, 0);
        storeLanes (v, left, right);
        for (int s = 1; s < steps; ++s)
        {
            Lanes zero{};
            runSample (zero, s);
        }
    }

    // Frames of stereo silence, as processStereoFrame runs them (warm-up).
    void processSilentFrames (int frames)
    {
        const int k = getActiveIndex();
        if (k < 0 || k > 3)
            return;

        if (k > 0 && isVectorPathOn())
            processSilenceWide (frames, k);
        else
            processSilenceNarrow (frames, k);
    }

    // One sample through the whole chain at the oversampled rate.
    void processMonoSample (double* sample) { runSample (*sample, -1); }

    void processStereoSample (double* left, double* right)
    {
        Lanes v{ *left, *right };
        runSample (v, -1);
        storeLanes (v, left, right);
    }

    // processMonoSample, showing each member its input before it runs
    // (probe (member, input)): how tools and tests measure the levels the
    // chain delivers to its tubes.
    template <typename Probe>
    void processMonoSampleProbed (double* sample, Probe&& probe)
    {
        Head head{ *this, -1 };
        Tail tail{ *this };
        runStage (head, *sample);
        std::apply ([sample, &probe] (auto&... stage) { ((probe (stage, *sample), runStage (stage, *sample)), ...); },
                    chain().members());
        runStage (tail, *sample);
    }

    // Re-prepares the chain at the requested factor with its stored pot
    // positions, then clears and recomputes it.
    void loadFilterCoefficients() override
    {
        updateOversampledRate();
        chain().pushPositions();
        const float fsOS = getOversampledRate();
        chain().forEachFilter ([fsOS] (auto& m) { m.setSampleRate (fsOS); });
        const int k = getOversamplingIndex();
        chain().forEachReader ([k] (auto& m) { m.setOversamplingIndex (k); });
        OversamplingBase2::loadFilterCoefficients();
        // Coefficients of the old rate are meaningless at the new one: the
        // gliding stages take their first set at once instead of gliding.
        forEachMember ([] (auto& m) { m.setDefaults(); });
        clearState();
        update();
    }

    void prepareChain()
    {
        setDefaults();
        loadFilterCoefficients();
    }

    // Tube tables, handed straight on to the readers: ranges and counts
    // first, then the arrays (output grid, weights, means, state grid,
    // weights, means).
    void setPca1Ranges (float inMin, float inMax, int inCount, float stMin, float stMax, int stCount)
    {
        chain().tubeStage1_.setRanges (inMin, inMax, inCount, stMin, stMax, stCount);
    }
    void setPca1Tables (const float* outGrid, const float* outWeights, const float* outMeans, const float* stGrid,
                        const float* stWeights, const float* stMeans)
    {
        chain().tubeStage1_.setTables (outGrid, outWeights, outMeans, stGrid, stWeights, stMeans);
    }
    void setPca2Ranges (float inMin, float inMax, int inCount, float stMin, float stMax, int stCount)
    {
        chain().tubeStage2_.setRanges (inMin, inMax, inCount, stMin, stMax, stCount);
    }
    void setPca2Tables (const float* outGrid, const float* outWeights, const float* outMeans, const float* stGrid,
                        const float* stWeights, const float* stMeans)
    {
        chain().tubeStage2_.setTables (outGrid, outWeights, outMeans, stGrid, stWeights, stMeans);
    }
    void setCurveBTable (float minimum, float maximum, int count)
    {
        chain().transferCurveB_.setTable (minimum, maximum, count);
    }
    void setCurveBTableData (const float* data) { chain().transferCurveB_.setTableData (data); }

    // Hands a block laid out as TubeTableLayout (the embedded one or a copy)
    // to every reader of the chain.
    void setTubeTables (const float* block)
    {
        const auto& l = TubeTableLayout::stage1;
        const auto t1 = tubeStageTables (block, l);
        setPca1Ranges (l.inputMin, l.inputMax, l.inputPoints, l.stateMin, l.stateMax, l.statePoints);
        setPca1Tables (t1.outputGrid, t1.outputWeights, t1.outputMeans, t1.stateGrid, t1.stateWeights, t1.stateMeans);
        const auto& m = TubeTableLayout::stage2;
        const auto t2 = tubeStageTables (block, m);
        setPca2Ranges (m.inputMin, m.inputMax, m.inputPoints, m.stateMin, m.stateMax, m.statePoints);
        setPca2Tables (t2.outputGrid, t2.outputWeights, t2.outputMeans, t2.stateGrid, t2.stateWeights, t2.stateMeans);
        const auto& b = TubeTableLayout::curveB;
        setCurveBTable (b.inputMin, b.inputMax, b.points);
        setCurveBTableData (tubeTableAt (block, b.offset));
        chain().setOwnTubeTables (block);
    }

    // Pot setters store the position and hand it to the stage; no coefficient
    // work until the stage's update.
    void setEdge (float position)
    {
        chain().edgePosition_ = position;
        chain().edgeStage_.setPosition (position);
    }
    void setGain (float position)
    {
        chain().gainPosition_ = position;
        chain().levelStage_.setPosition (position);
    }
    void setLow (float position)
    {
        chain().lowPosition_ = position;
        chain().toneStackStage_.setLow (position);
    }
    void setHigh (float position)
    {
        chain().highPosition_ = position;
        chain().toneStackStage_.setHigh (position);
    }
    void setLevel (float position)
    {
        chain().levelPosition_ = position;
        chain().toneStackStage_.setLevel (position);
    }

    void updateEdgeStage() { chain().edgeStage_.update(); }
    void updateLevelStage() { chain().levelStage_.update(); }
    void updateToneStackStage() { chain().toneStackStage_.update(); }

    // Input gain into the first stage, in front of the tube model.
    static constexpr double inputGain = 1.58;

protected:
    OrvoStageChain() = default;

    // The stages both chains share: their glides start, and their stored
    // positions reach them.
    void startSharedInterpolations()
    {
        chain().edgeStage_.startCoefficientInterpolation();
        chain().levelStage_.startCoefficientInterpolation();
        chain().toneStackStage_.startCoefficientInterpolation();
    }

    void pushSharedPositions()
    {
        auto& c = chain();
        c.edgeStage_.setPosition (c.edgePosition_);
        c.levelStage_.setPosition (c.gainPosition_);
        c.toneStackStage_.setLow (c.lowPosition_);
        c.toneStackStage_.setHigh (c.highPosition_);
        c.toneStackStage_.setLevel (c.levelPosition_);
    }

private:
    Chain& chain() { return static_cast<Chain&> (*this); }

    // The block routines, built twice: for any x86-64 processor and for AVX2.
    // At 1x there are no filters to pack, and the baseline build runs.
    KLAVOR_VECTOR_TARGET void processMonoWide (float* samples, int n, int k) { runMono (samples, n, k); }
    void processMonoNarrow (float* samples, int n, int k) { runMono (samples, n, k); }
    KLAVOR_VECTOR_TARGET void processStereoWide (float* left, float* right, int n, int k)
    {
        runStereo (left, right, n, k);
    }
    void processStereoNarrow (float* left, float* right, int n, int k) { runStereo (left, right, n, k); }
    KLAVOR_VECTOR_TARGET void processSilenceWide (int frames, int k) { runSilence (frames, k); }
    void processSilenceNarrow (int frames, int k) { runSilence (frames, k); }

    forcedinline void runMono (float* samples, int n, int k)
    {
        runFrames<double> (
            k, n, [samples] (int i) KLAVOR_INLINE_LAMBDA { return (double) samples[i]; },
            [samples] (int i, double y) KLAVOR_INLINE_LAMBDA { samples[i] = (float) y; });
    }

    forcedinline void runStereo (float* left, float* right, int n, int k)
    {
        runFrames<Lanes> (
            k, n,
            [left, right] (int i) KLAVOR_INLINE_LAMBDA {
                return Lanes{ (double) left[i], (double) right[i] };
            },
            [left, right] (int i, Lanes y) KLAVOR_INLINE_LAMBDA
            {
                left[i] = (float) y[0];
                right[i] = (float) y[1];
            });
    }

    forcedinline void runSilence (int frames, int k)
    {
        runFrames<Lanes> (
            k, frames, [] (int) KLAVOR_INLINE_LAMBDA { return Lanes{}; }, [] (int, Lanes) KLAVOR_INLINE_LAMBDA {});
    }

    template <typename F>
    void forEachMember (F&& f)
    {
        std::apply ([&f] (auto&... m) { (f (m), ...); }, chain().members());
    }

    // The members are of exactly their declared types: the qualified calls
    // skip the virtual dispatch, so every stage is inlined.
    template <typename Stage>
    static forcedinline void runStage (Stage& stage, Lanes& v)
    {
        v = stage.Stage::processStereoLanes (v);
    }

    template <typename Stage>
    static forcedinline void runStage (Stage& stage, double& v)
    {
        stage.Stage::processMonoSample (&v);
    }

    // The oversampling filters and gains around the members. The head's
    // phase is the step's place in its zero-stuffed frame, -1 for any sample.
    struct Head
    {
        OrvoStageChain& c;
        int phase = -1;

        forcedinline void processMonoSample (double* sample)
        {
            if (phase < 0)
                c.upsampleMono (sample);
            else
                *sample = c.upsampleStuffedMono (*sample, phase);
            *sample *= inputGain;
        }

        forcedinline Lanes processStereoLanes (Lanes x)
        {
            return (phase < 0 ? c.upsampleStereo (x) : c.upsampleStuffedStereo (x, phase)) * inputGain;
        }
    };

    struct Tail
    {
        OrvoStageChain& c;

        forcedinline void processMonoSample (double* sample)
        {
            *sample *= Chain::outputGain;
            c.downsampleMono (sample);
        }

        forcedinline Lanes processStereoLanes (Lanes x) { return c.downsampleStereo (x * Chain::outputGain); }
    };

    // One step through every stage of the oversampled path, in signal order.
    template <typename Sample>
    forcedinline void runSample (Sample& v, int phase)
    {
        Head head{ *this, phase };
        Tail tail{ *this };
        std::apply ([&v] (auto&... stage) { (runStage (stage, v), ...); },
                    std::tuple_cat (std::tie (head), chain().members(), std::tie (tail)));
    }

    // Runs frames through the chain as a pipeline: in each round stage j
    // takes step r - j, so the stages of one round do not wait for each other
    // and their recursions overlap. Every stage still sees its own inputs in
    // order, so the result equals running each step through the whole chain.
    // read(i) gives input frame i, write(i, y) takes output frame i.
    template <typename Sample, typename Read, typename Write>
    forcedinline void runFrames (int k, int frames, Read&& read, Write&& write)
    {
        Head head{ *this, 0 };
        Tail tail{ *this };
        constexpr int numStages = (int) std::tuple_size<decltype (chain().members())>::value + 2;
        constexpr auto order = std::make_index_sequence<(std::size_t) numStages>();

        const int mask = (1 << k) - 1;
        const double gain = (double) (1 << k);
        const int steps = frames << k;
        // values[j] is the input of stage j, values[numStages] the output.
        Sample values[numStages + 1]{};

        const auto round = [&] (auto allRunning, int r) KLAVOR_INLINE_LAMBDA
        {
            head.phase = r & mask;
            if (r < steps)
                values[0] = head.phase == 0 ? read (r >> k) * gain : Sample{};
            if constexpr (decltype (allRunning)::value)
                runPackedRound (values, std::make_index_sequence<(std::size_t) numStages - 2>());
            else
                runRound<false> (head, tail, values, r, steps, order);
            const int done = r - (numStages - 1);
            if (done >= 0 && (done & mask) == 0)
                write (done >> k, values[numStages]);
        };

        // Filling, every stage busy, draining.
        int r = 0;
        for (; r < std::min (numStages - 1, steps); ++r)
            round (std::false_type(), r);
        for (; r < steps; ++r)
            round (std::true_type(), r);
        for (; r < steps + numStages - 1; ++r)
            round (std::false_type(), r);
    }

    // A round with every stage busy: the members last first, then the head's
    // interpolation and the tail's decimation in one step of both filters
    // (they share their coefficients), the tail's input taken before the
    // last member overwrites it.
    template <typename Sample, std::size_t... I>
    forcedinline void runPackedRound (Sample* values, std::index_sequence<I...>)
    {
        constexpr std::size_t numMembers = sizeof...(I);
        const Sample tailInput = values[numMembers + 1] * Chain::outputGain;
        (runInRound<(int) (numMembers - I), true> (std::get<numMembers - 1 - I> (chain().members()), values, 0, 0),
         ...);
        if constexpr (std::is_same_v<Sample, double>)
        {
            const Lanes4 both = stepBothFilters (Lanes4{ values[0], 0.0, tailInput, 0.0 });
            values[1] = both[0] * inputGain;
            values[numMembers + 2] = both[2];
        }
        else
        {
            const Lanes4 both = stepBothFilters (joinLanes (values[0], tailInput));
            values[1] = lowLanes (both) * inputGain;
            values[numMembers + 2] = highLanes (both);
        }
    }

    // Last stage first: each stage reads what the one before it left in the previous round.
    template <bool AllRunning, typename Sample, std::size_t... I>
    forcedinline void runRound (Head& head, Tail& tail, Sample* values, int r, int steps, std::index_sequence<I...>)
    {
        constexpr std::size_t last = sizeof...(I) - 1;
        (runInRound<(int) (last - I), AllRunning> (stageAt<last - I> (head, tail), values, r, steps), ...);
    }

    // Stage J of the path (head, members, tail), reached from this object
    // rather than through a tuple of references, so the compiler sees every
    // stage's address.
    template <std::size_t J>
    forcedinline auto& stageAt (Head& head, Tail& tail)
    {
        constexpr std::size_t numMembers = std::tuple_size<decltype (chain().members())>::value;
        if constexpr (J == 0)
            return head;
        else if constexpr (J == numMembers + 1)
            return tail;
        else
            return std::get<J - 1> (chain().members());
    }

    template <int J, bool AllRunning, typename Stage, typename Sample>
    static forcedinline void runInRound (Stage& stage, Sample* values, int r, int steps)
    {
        if (AllRunning || (r >= J && r - J < steps))
        {
            Sample v = values[J];
            runStage (stage, v);
            values[J + 1] = v;
        }
    }
};

// The preamp without the boost circuit.
class OrvoAllStages final : public OrvoStageChain<OrvoAllStages>
{
public:
    OrvoAllStages();

    void startPendingInterpolations() { startSharedInterpolations(); }

    static constexpr double outputGain = -0.16;

    void setOwnTubeTables (const float*) {}

private:
    friend class OrvoStageChain<OrvoAllStages>;

    auto members()
    {
        return std::tie (postFirstTubeStage_, tubeStage1_, lowPass1_, postSecondTubeStage_, edgeStage_, tubeStage2_,
                         lowPass2_, levelStage_, transferCurveB_, lowPass3_, toneStackStage_, highPass_);
    }

    template <typename F>
    void forEachFilter (F&& f)
    {
        f (postFirstTubeStage_);
        f (lowPass1_);
        f (postSecondTubeStage_);
        f (edgeStage_);
        f (lowPass2_);
        f (levelStage_);
        f (lowPass3_);
        f (toneStackStage_);
        f (highPass_);
    }

    template <typename F>
    void forEachReader (F&& f)
    {
        f (tubeStage1_);
        f (tubeStage2_);
        f (transferCurveB_);
    }

    void setCutoffs();
    void pushPositions();

    float edgePosition_ = 0.0f, gainPosition_ = 0.0f, lowPosition_ = 0.0f, highPosition_ = 0.0f, levelPosition_ = 0.0f;

    OrvoPostFirstTubeStage postFirstTubeStage_;
    Tube2TableReaderPCA tubeStage1_;
    OnePole lowPass1_;
    OrvoPostSecondTubeStage postSecondTubeStage_;
    OrvoEdgeStage edgeStage_;
    Tube2TableReaderPCA tubeStage2_;
    OnePole lowPass2_;
    OrvoLevelStage levelStage_;
    Tube1TableReader transferCurveB_;
    OnePole lowPass3_;
    OrvoToneStackStage toneStackStage_;
    OnePoleHighPass highPass_;
};

// The boost circuit (input high-pass, transfer curve, low-pass, gain network)
// in front of the same preamp, which replaces the first coupling network.
class OrvoBoostAllStages final : public OrvoStageChain<OrvoBoostAllStages>
{
public:
    OrvoBoostAllStages();

    void setBoostLevel (float position)
    {
        boostLevelPosition_ = position;
        gainStage_.setPosition (position);
    }
    void updateGainStage() { gainStage_.update(); }
    void startPendingInterpolations()
    {
        gainStage_.startCoefficientInterpolation();
        startSharedInterpolations();
    }

    void setCurveATable (float minimum, float maximum, int count)
    {
        transferCurveA_.setTable (minimum, maximum, count);
    }
    void setCurveATableData (const float* data) { transferCurveA_.setTableData (data); }

    void setOwnTubeTables (const float* block)
    {
        const auto& a = TubeTableLayout::curveA;
        setCurveATable (a.inputMin, a.inputMax, a.points);
        setCurveATableData (tubeTableAt (block, a.offset));
    }

    // Opposite in sign to the normal chain's: the boost front inverts.
    static constexpr double outputGain = 0.16;

private:
    friend class OrvoStageChain<OrvoBoostAllStages>;

    auto members()
    {
        return std::tie (inputHighPass_, transferCurveA_, boostLowPass_, gainStage_, tubeStage1_, lowPass1_,
                         postSecondTubeStage_, edgeStage_, tubeStage2_, lowPass2_, levelStage_, transferCurveB_,
                         lowPass3_, toneStackStage_, highPass_);
    }

    template <typename F>
    void forEachFilter (F&& f)
    {
        f (inputHighPass_);
        f (boostLowPass_);
        f (gainStage_);
        f (lowPass1_);
        f (postSecondTubeStage_);
        f (edgeStage_);
        f (lowPass2_);
        f (levelStage_);
        f (lowPass3_);
        f (toneStackStage_);
        f (highPass_);
    }

    template <typename F>
    void forEachReader (F&& f)
    {
        f (transferCurveA_);
        f (tubeStage1_);
        f (tubeStage2_);
        f (transferCurveB_);
    }

    void setCutoffs();
    void pushPositions();

    float boostLevelPosition_ = 0.0f, edgePosition_ = 0.0f, gainPosition_ = 0.0f, lowPosition_ = 0.0f,
          highPosition_ = 0.0f, levelPosition_ = 0.0f;

    OnePoleHighPass inputHighPass_;
    Tube1TableReader transferCurveA_;
    OnePole boostLowPass_;
    OrvoGainStage gainStage_;
    Tube2TableReaderPCA tubeStage1_;
    OnePole lowPass1_;
    OrvoPostSecondTubeStage postSecondTubeStage_;
    OrvoEdgeStage edgeStage_;
    Tube2TableReaderPCA tubeStage2_;
    OnePole lowPass2_;
    OrvoLevelStage levelStage_;
    Tube1TableReader transferCurveB_;
    OnePole lowPass3_;
    OrvoToneStackStage toneStackStage_;
    OnePoleHighPass highPass_;
};
