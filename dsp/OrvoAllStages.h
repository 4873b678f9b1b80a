#pragma once

#include "dsp/DspBase.h"
#include "dsp/OnePole.h"
#include "dsp/OrvoStages.h"
#include "dsp/Oversampling.h"
#include "dsp/TubeTableLayout.h"
#include "dsp/TubeTableReaders.h"

#include <tuple>

// What the two preamp chains share: the block routines with zero-stuffing,
// the frame step at the active oversampling factor, lifecycle forwarding over
// the member list, and the re-preparation at a new factor. Chain supplies its
// members (members()), its per-sample paths and its pot handling.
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

        const int steps = 1 << k;
        const double gain = (double) steps;
        for (int i = 0; i < n; ++i)
        {
            double y = (double) samples[i] * gain;
            processMonoSample (&y);
            samples[i] = (float) y;
            for (int s = 1; s < steps; ++s)
            {
                double zero = 0.0;
                processMonoSample (&zero);
            }
        }
    }

    void processStereo (float* left, float* right, int n) override
    {
        chain().startPendingInterpolations();
        const int k = getActiveIndex();
        if (k < 0 || k > 3)
            return;

        for (int i = 0; i < n; ++i)
        {
            double l = (double) left[i], r = (double) right[i];
            stepFrame (l, r, k);
            left[i] = (float) l;
            right[i] = (float) r;
        }
    }

    // One frame at the active factor, on doubles; only the first of the 2^k
    // chain steps reaches the output.
    void processStereoFrame (double* left, double* right)
    {
        const int k = getActiveIndex();
        if (k >= 0 && k <= 3)
            stepFrame (*left, *right, k);
    }

    // One sample through the whole chain at the oversampled rate.
    void processMonoSample (double* sample)
    {
        upsampleMono (sample);
        *sample *= inputGain;
        chain().runMono (*sample);
        *sample *= Chain::outputGain;
        downsampleMono (sample);
    }

    void processStereoSample (double* left, double* right)
    {
        upsampleStereo (left, right);
        *left *= inputGain;
        *right *= inputGain;
        chain().runStereo (*left, *right);
        *left *= Chain::outputGain;
        *right *= Chain::outputGain;
        downsampleStereo (left, right);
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

    // Input gain into the first stage, in front of the tube model.
    static constexpr double inputGain = 1.58;

protected:
    OrvoStageChain() = default;

private:
    Chain& chain() { return static_cast<Chain&> (*this); }

    template <typename F>
    void forEachMember (F&& f)
    {
        std::apply ([&f] (auto&... m) { (f (m), ...); }, chain().members());
    }

    void stepFrame (double& l, double& r, int k)
    {
        const int steps = 1 << k;
        const double gain = (double) steps;
        l *= gain;
        r *= gain;
        processStereoSample (&l, &r);
        for (int s = 1; s < steps; ++s)
        {
            double zl = 0.0, zr = 0.0;
            processStereoSample (&zl, &zr);
        }
    }
};

// The preamp without the boost circuit.
class OrvoAllStages final : public OrvoStageChain<OrvoAllStages>
{
public:
    OrvoAllStages();

    void setEdge (float position);
    void setGain (float position);
    void setLow (float position);
    void setHigh (float position);
    void setLevel (float position);

    void updateEdgeStage() { edgeStage_.update(); }
    void updateLevelStage() { levelStage_.update(); }
    void updateToneStackStage() { toneStackStage_.update(); }
    void startPendingInterpolations();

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
    void runMono (double& x);
    void runStereo (double& l, double& r);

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
    OnePole highPass_;
};

// The boost circuit (input high-pass, transfer curve, low-pass, gain network)
// in front of the same preamp, which replaces the first coupling network.
class OrvoBoostAllStages final : public OrvoStageChain<OrvoBoostAllStages>
{
public:
    OrvoBoostAllStages();

    void setBoostLevel (float position);
    void setEdge (float position);
    void setGain (float position);
    void setLow (float position);
    void setHigh (float position);
    void setLevel (float position);

    void updateGainStage() { gainStage_.update(); }
    void updateEdgeStage() { edgeStage_.update(); }
    void updateLevelStage() { levelStage_.update(); }
    void updateToneStackStage() { toneStackStage_.update(); }
    void startPendingInterpolations();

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
    void runMono (double& x);
    void runStereo (double& l, double& r);

    float boostLevelPosition_ = 0.0f, edgePosition_ = 0.0f, gainPosition_ = 0.0f, lowPosition_ = 0.0f,
          highPosition_ = 0.0f, levelPosition_ = 0.0f;

    OnePole inputHighPass_;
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
    OnePole highPass_;
};
