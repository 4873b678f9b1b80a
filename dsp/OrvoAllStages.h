#pragma once

#include "dsp/DspBase.h"
#include "dsp/OnePole.h"
#include "dsp/OrvoStages.h"
#include "dsp/Oversampling.h"
#include "dsp/TubeTableReaders.h"

#include <tuple>

// Shape of one tube-stage table set as the preamp hands it to a chain.
struct TubeStageTables
{
    float inputMin, inputMax;
    int inputCount;
    float stateMin, stateMax;
    int stateCount;
    const float* outputGrid;
    const float* outputWeights;
    const float* outputMeans;
    const float* stateGrid;
    const float* stateWeights;
    const float* stateMeans;
};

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

    void setPca1Ranges (const TubeStageTables& t) { setRanges (chain().tubeStage1_, t); }
    void setPca1Tables (const TubeStageTables& t) { setTables (chain().tubeStage1_, t); }
    void setPca2Ranges (const TubeStageTables& t) { setRanges (chain().tubeStage2_, t); }
    void setPca2Tables (const TubeStageTables& t) { setTables (chain().tubeStage2_, t); }
    void setCurveBTable (float minimum, float maximum, int count)
    {
        chain().transferCurveB_.setTable (minimum, maximum, count);
    }
    void setCurveBTableData (const float* data) { chain().transferCurveB_.setTableData (data); }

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

    static void setRanges (Tube2TableReaderPCA& reader, const TubeStageTables& t)
    {
        reader.setRanges (t.inputMin, t.inputMax, t.inputCount, t.stateMin, t.stateMax, t.stateCount);
    }

    static void setTables (Tube2TableReaderPCA& reader, const TubeStageTables& t)
    {
        reader.setTables (t.outputGrid, t.outputWeights, t.outputMeans, t.stateGrid, t.stateWeights, t.stateMeans);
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
    // Inline, so the chain's sample loop holds every stage and both channels overlap.
    forcedinline void runMono (double& x)
    {
        postFirstTubeStage_.processMonoSample (&x);
        tubeStage1_.processMonoSample (&x);
        lowPass1_.processMonoSample (&x);
        postSecondTubeStage_.processMonoSample (&x);
        edgeStage_.processMonoSample (&x);
        tubeStage2_.processMonoSample (&x);
        lowPass2_.processMonoSample (&x);
        levelStage_.processMonoSample (&x);
        transferCurveB_.processMonoSample (&x);
        lowPass3_.processMonoSample (&x);
        toneStackStage_.processMonoSample (&x);
        highPass_.processHighPass (&x);
    }

    forcedinline void runStereo (double& l, double& r)
    {
        postFirstTubeStage_.processStereoSample (&l, &r);
        tubeStage1_.processStereoSample (&l, &r);
        lowPass1_.processStereoSample (&l, &r);
        postSecondTubeStage_.processStereoSample (&l, &r);
        edgeStage_.processStereoSample (&l, &r);
        tubeStage2_.processStereoSample (&l, &r);
        lowPass2_.processStereoSample (&l, &r);
        levelStage_.processStereoSample (&l, &r);
        transferCurveB_.processStereoSample (&l, &r);
        lowPass3_.processStereoSample (&l, &r);
        toneStackStage_.processStereoSample (&l, &r);
        highPass_.processHighPass (&l, &r);
    }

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
    // Inline, so the chain's sample loop holds every stage and both channels overlap.
    forcedinline void runMono (double& x)
    {
        inputHighPass_.processHighPass (&x);
        transferCurveA_.processMonoSample (&x);
        boostLowPass_.processMonoSample (&x);
        gainStage_.processMonoSample (&x);
        tubeStage1_.processMonoSample (&x);
        lowPass1_.processMonoSample (&x);
        postSecondTubeStage_.processMonoSample (&x);
        edgeStage_.processMonoSample (&x);
        tubeStage2_.processMonoSample (&x);
        lowPass2_.processMonoSample (&x);
        levelStage_.processMonoSample (&x);
        transferCurveB_.processMonoSample (&x);
        lowPass3_.processMonoSample (&x);
        toneStackStage_.processMonoSample (&x);
        highPass_.processHighPass (&x);
    }

    forcedinline void runStereo (double& l, double& r)
    {
        inputHighPass_.processHighPass (&l, &r);
        transferCurveA_.processStereoSample (&l, &r);
        boostLowPass_.processStereoSample (&l, &r);
        gainStage_.processStereoSample (&l, &r);
        tubeStage1_.processStereoSample (&l, &r);
        lowPass1_.processStereoSample (&l, &r);
        postSecondTubeStage_.processStereoSample (&l, &r);
        edgeStage_.processStereoSample (&l, &r);
        tubeStage2_.processStereoSample (&l, &r);
        lowPass2_.processStereoSample (&l, &r);
        levelStage_.processStereoSample (&l, &r);
        transferCurveB_.processStereoSample (&l, &r);
        lowPass3_.processStereoSample (&l, &r);
        toneStackStage_.processStereoSample (&l, &r);
        highPass_.processHighPass (&l, &r);
    }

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
