/*
 * Prepares table lookups for two tube models: axis scales that turn a sample into a table
 * coordinate and, for the stage with a state, grids already combined for the current rate class.
 * Setting ranges or tables hashes the component grids, then takes each combined grid from a
 * process-wide registry keyed by content, or builds it there. update() derives the rate class from
 * the host rate and oversampling index and combines again when the class has changed. The stage's
 * lookups read only the combined points, so ranges and tables must be set before the first sample.
 */
#include "dsp/TubeTableReaders.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

namespace tubedetail
{
// At 96000 Hz with index 3 the factor 8 is cut to 4, giving 384000 Hz. A negative index gives
// factor 0 and so rate 0, which has no rate class.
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
    // Written so that NaN fails it too; what passes is small enough to convert to int. Truncation
    // drops the fraction: 88200 Hz gives 88.2, so 88 and class 2.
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
    // Table steps per input unit: 2049 points over -40 to 40 give 2048 / 80 = 25.6, so input 0
    // lands at (40 + 0) * 25.6 = 1024, the middle point. The range must not be empty.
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
    // Zero lies below both state ranges of the tube table layout, which start at 0.3 and 0.6, so
    // the first lookup after a clear reads state point 0.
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
    // The hashes come first because combineGrids() uses them in its key. Grids already set are
    // read here at the new size, so they must hold 2 * gridSize_ floats.
    hashGrids();
    combineGrids();
}

void Tube2TableReaderPCA::setTables (const float* outputGrid, const float* outputWeights, const float* outputMeans,
                                     const float* stateGrid, const float* stateWeights, const float* stateMeans)
{
    // Only the pointers are kept, and a later change of rate class reads the arrays again, so they
    // must still exist then.
    outputGrid_ = outputGrid;
    outputWeights_ = outputWeights;
    outputMeans_ = outputMeans;
    stateGrid_ = stateGrid;
    stateWeights_ = stateWeights;
    stateMeans_ = stateMeans;
    hashGrids();
    combineGrids();
}

namespace
{
// FNV-1a over the grid's bits: tells tables apart by content, so a copy at a
// reused address is never taken for another.
std::uint64_t hashOf (const float* values, std::size_t count)
{
    std::uint64_t h = 14695981039346656037ull;
    for (std::size_t i = 0; i < count; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, values + i, sizeof (bits));
        h = (h ^ bits) * 1099511628211ull;
    }
    return h;
}

// Everything a combined grid is made of: the component grids (by content),
// their size, and the weights and mean of the rate class.
struct CombinedKey
{
    std::uint64_t gridHash;
    std::int32_t gridSize;
    float a, b, m;

    bool operator== (const CombinedKey& o) const
    {
        // Comparing bits lets a NaN weight match itself, where == would build a new grid each
        // time, and keeps 0 and -0 apart.
        return gridHash == o.gridHash && gridSize == o.gridSize && std::memcmp (&a, &o.a, sizeof (a)) == 0
               && std::memcmp (&b, &o.b, sizeof (b)) == 0 && std::memcmp (&m, &o.m, sizeof (m)) == 0;
    }
};

// The combined grids in use anywhere in the process; each is built once, by
// the first reader that needs it, and freed with the last reader holding it.
std::shared_ptr<const std::vector<float>> sharedCombinedGrid (const CombinedKey& key, const float* grid)
{
    // Never destroyed, like the tube tables' registry: readers may come and
    // go while the process exits.
    struct Registry
    {
        std::mutex mutex;
        std::vector<std::pair<CombinedKey, std::weak_ptr<const std::vector<float>>>> grids;
    };
    static auto* const registry = new Registry();
    // Held through the build, so a second reader wanting the same grid waits and then shares it.
    const std::lock_guard<std::mutex> lock (registry->mutex);
    auto& grids = registry->grids;
    grids.erase (std::remove_if (grids.begin(), grids.end(), [] (const auto& g) { return g.second.expired(); }),
                 grids.end());
    // The last holder can release a grid without taking this mutex, so lock() may come back empty
    // even after the purge; the grid is then built again.
    for (const auto& [k, weak] : grids)
        if (k == key)
            if (auto combined = weak.lock())
                return combined;

    auto combined = std::make_shared<std::vector<float>> ((std::size_t) key.gridSize);
    const float* second = grid + key.gridSize;
    for (std::size_t k = 0; k < combined->size(); ++k)
        (*combined)[k] = key.a * grid[k] + key.b * second[k] + key.m;
    grids.emplace_back (key, combined);
    return combined;
}
} // namespace

void Tube2TableReaderPCA::hashGrids()
{
    const auto size = gridSize_ > 0 ? 2 * (std::size_t) gridSize_ : 0;
    outputGridHash_ = outputGrid_ != nullptr ? hashOf (outputGrid_, size) : 0;
    stateGridHash_ = stateGrid_ != nullptr ? hashOf (stateGrid_, size) : 0;
}

void Tube2TableReaderPCA::combineGrids()
{
    const auto combine = [this] (std::shared_ptr<const std::vector<float>>& combined, const float* grid,
                                 std::uint64_t hash, const float* weights, const float* means)
    {
        combined.reset();
        if (grid == nullptr || weights == nullptr || means == nullptr || gridSize_ <= 0)
            return;
        // Class 3 takes a from weights[3], b from weights[11] and m from means[3].
        combined = sharedCombinedGrid (
            { hash, gridSize_, weights[rateClass_], weights[rateClass_ + 8], means[rateClass_] }, grid);
    };
    combine (outputCombined_, outputGrid_, outputGridHash_, outputWeights_, outputMeans_);
    combine (stateCombined_, stateGrid_, stateGridHash_, stateWeights_, stateMeans_);
    // Raw pointers for the lookups, valid while the shared pointers hold the grids; the lookups do
    // not test them for null.
    outputPoints_ = outputCombined_ != nullptr ? outputCombined_->data() : nullptr;
    statePoints_ = stateCombined_ != nullptr ? stateCombined_->data() : nullptr;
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
