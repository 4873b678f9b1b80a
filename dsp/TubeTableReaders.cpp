#include "dsp/TubeTableReaders.h"

#include <algorithm>

namespace tubedetail
{
float oversampledRate (float hostRate, int oversamplingIndex)
{
    // 2^k truncated to an integer; the clamp only keeps the shift defined.
    const int k = std::clamp (oversamplingIndex, -1, 30);
    int factor = k < 0 ? 0 : 1 << k;
    if (hostRate > 68100.0f)
        factor = std::min (factor, 4);
    if (hostRate > 136200.0f)
        factor = std::min (factor, 2);
    return (float) factor * hostRate;
}

int rateClassOf (float oversampledRate)
{
    const float kiloHertz = oversampledRate / 1000.0f;
    if (!(kiloHertz >= 0.0f && kiloHertz < 1000.0f))
        return -1;
    switch ((int) kiloHertz)
    {
        case 44:
            return 0;
        case 48:
            return 1;
        case 88:
            return 2;
        case 96:
            return 3;
        case 176:
            return 4;
        case 192:
            return 5;
        case 352:
            return 6;
        case 384:
            return 7;
        default:
            return -1;
    }
}
} // namespace tubedetail

Tube1TableReader::~Tube1TableReader() { table_ = nullptr; }

void Tube1TableReader::setTable (float minimum, float maximum, int count)
{
    points_ = count;
    count_ = count;
    lastIndex_ = count - 1;
    inputMin_ = minimum;
    inputMax_ = maximum;
    range_ = maximum - minimum;
    offset_ = -minimum;
    scale_ = (float) (count - 1) / range_;
    axis_ = { offset_, scale_, lastIndex_ };
}

void Tube1TableReader::update()
{
    lastOversampledRate_ = tubedetail::oversampledRate (sampleRate_, oversamplingIndex_);
}

Tube2TableReaderPCA::Tube2TableReaderPCA() { clearState(); }

Tube2TableReaderPCA::~Tube2TableReaderPCA()
{
    outputGrid_ = outputWeights_ = outputMeans_ = nullptr;
    stateGrid_ = stateWeights_ = stateMeans_ = nullptr;
}

void Tube2TableReaderPCA::clearState()
{
    stateLeft_ = 0.0;
    stateRight_ = 0.0;
}

void Tube2TableReaderPCA::setRanges (float inputMin, float inputMax, int inputCount, float stateMin, float stateMax,
                                     int stateCount)
{
    inputCount_ = inputCount;
    stateCount_ = stateCount;
    gridSize_ = inputCount * stateCount;
    lastInput_ = inputCount - 1;
    lastState_ = stateCount - 1;
    inputMin_ = inputMin;
    inputMax_ = inputMax;
    stateMin_ = stateMin;
    stateMax_ = stateMax;
    inputRange_ = inputMax - inputMin;
    inputOffset_ = -inputMin;
    inputScale_ = (float) (inputCount - 1) / inputRange_;
    stateRange_ = stateMax - stateMin;
    stateOffset_ = -stateMin;
    stateScale_ = (float) (stateCount - 1) / stateRange_;
    inputAxis_ = { inputOffset_, inputScale_, lastInput_ };
    stateAxis_ = { stateOffset_, stateScale_, lastState_ };
    combineGrids();
}

void Tube2TableReaderPCA::setTables (const float* outputGrid, const float* outputWeights, const float* outputMeans,
                                     const float* stateGrid, const float* stateWeights, const float* stateMeans)
{
    outputGrid_ = outputGrid;
    outputWeights_ = outputWeights;
    outputMeans_ = outputMeans;
    stateGrid_ = stateGrid;
    stateWeights_ = stateWeights;
    stateMeans_ = stateMeans;
    combineGrids();
}

void Tube2TableReaderPCA::combineGrids()
{
    const auto combine =
        [this] (std::vector<float>& combined, const float* grid, const float* weights, const float* means)
    {
        combined.clear();
        if (grid == nullptr || weights == nullptr || means == nullptr || gridSize_ <= 0)
            return;
        const float a = weights[rateClass_], b = weights[rateClass_ + 8], m = means[rateClass_];
        const float* second = grid + gridSize_;
        combined.resize ((std::size_t) gridSize_);
        for (std::size_t k = 0; k < combined.size(); ++k)
            combined[k] = a * grid[k] + b * second[k] + m;
    };
    combine (outputCombined_, outputGrid_, outputWeights_, outputMeans_);
    combine (stateCombined_, stateGrid_, stateWeights_, stateMeans_);
    combinedClass_ = rateClass_;
}

void Tube2TableReaderPCA::update()
{
    const float rate = tubedetail::oversampledRate (sampleRate_, oversamplingIndex_);
    if (rate != lastOversampledRate_)
    {
        // Rates without tables keep the class of the last known rate.
        const int rateClass = tubedetail::rateClassOf (rate);
        if (rateClass >= 0)
            rateClass_ = rateClass;
    }
    lastOversampledRate_ = rate;
    if (rateClass_ != combinedClass_)
        combineGrids();
}
