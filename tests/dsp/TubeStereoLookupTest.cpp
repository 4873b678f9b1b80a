/*
 * Compares stereo table lookups with mono lookups of the same samples, demanding bit-equal
 * results. The layouts give the axis ranges and the byte offsets into one shared table block, from
 * which prepare() sets up a reader. One input list per table is run forwards on the left channel
 * and backwards on the right, so the two channels mostly sit at different places in the table. The
 * two-axis readers carry state from sample to sample and therefore need a separate reader for each
 * channel.
 */
#include "dsp/TubeTableLayout.h"
#include "dsp/TubeTableReaders.h"
#include "resources/tubes/TubeTableBlock.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
// Layout offsets count bytes while the block is an array of float, so with 4-byte floats an offset
// of 64 means element 16.
const float* tableAt (std::size_t byteOffset) { return tubeTableBlock() + byteOffset / sizeof (float); }

// The order matters to the caller: ranges, tables, rate and oversampling index are all in place
// before update() is called.
void prepare (Tube2TableReaderPCA& reader, const TubeStageLayout& s, int oversamplingIndex)
{
    reader.setRanges (s.inputMin, s.inputMax, s.inputPoints, s.stateMin, s.stateMax, s.statePoints);
    reader.setTables (tableAt (s.outputGrid), tableAt (s.outputWeights), tableAt (s.outputMeans), tableAt (s.stateGrid),
                      tableAt (s.stateWeights), tableAt (s.stateMeans));
    reader.setSampleRate (48000.0f);
    reader.setOversamplingIndex (oversamplingIndex);
    reader.update();
}

void prepare (Tube1TableReader& reader, const TubeCurveLayout& c)
{
    reader.setTable (c.inputMin, c.inputMax, c.points);
    reader.setTableData (tableAt (c.offset));
}

// Across an axis and beyond both ends: between grid points, on grid points,
// on the ends themselves, and infinities and NaN.
std::vector<double> inputsAround (float minimum, float maximum, int points)
{
    std::vector<double> inputs;
    const double span = (double) maximum - (double) minimum;
    // The sweep runs a tenth of the span past each end in steps of span / 997, about 1200 values,
    // most of them off the grid.
    for (double x = minimum - 0.1 * span; x <= maximum + 0.1 * span; x += span / 997.0)
        inputs.push_back (x);
    // Takes every 37th grid point, which can miss the last one, so both ends are added separately
    // below. It needs at least two points, or the division is by zero.
    for (int i = 0; i < points; i += 37)
        inputs.push_back ((double) minimum + span * i / (points - 1));
    for (const double x : { (double) minimum, (double) maximum, std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() })
        inputs.push_back (x);
    return inputs;
}
} // namespace

// The stereo lookups read both channels in one vector. Each channel must
// come out exactly as a lookup of that channel alone gives it, inside the
// tables and where either axis is clamped (a cleared state lies below the
// state axis).
TEST (TubeStereoLookups, EachChannelAsAlone)
{
    for (const auto* layout : { &TubeTableLayout::stage1, &TubeTableLayout::stage2 })
    {
        for (int k = 0; k < 4; ++k)
        {
            SCOPED_TRACE ("stage input range " + std::to_string (layout->inputMax) + ", k " + std::to_string (k));
            Tube2TableReaderPCA stereo, left, right;
            for (auto* reader : { &stereo, &left, &right })
                prepare (*reader, *layout, k);

            const auto inputs = inputsAround (layout->inputMin, layout->inputMax, layout->inputPoints);
            for (std::size_t i = 0; i < inputs.size(); ++i)
            {
                // Clears all three readers together, since their histories must match for the
                // outputs to be equal. It also brings the cleared state back at many places along
                // the input axis.
                if (i % 300 == 0)
                    for (auto* reader : { &stereo, &left, &right })
                        reader->clearState();

                double l = inputs[i], r = inputs[inputs.size() - 1 - i];
                double a = l, b = r;
                stereo.processStereoSample (&l, &r);
                left.processMonoSample (&a);
                right.processMonoSample (&b);
                // NaN never equals NaN, so this also demands that a NaN input comes out as a
                // number on both paths.
                ASSERT_EQ (l, a) << "input " << inputs[i];
                ASSERT_EQ (r, b) << "input " << inputs[inputs.size() - 1 - i];
            }
        }
    }

    for (const auto* layout : { &TubeTableLayout::curveA, &TubeTableLayout::curveB })
    {
        Tube1TableReader reader;
        prepare (reader, *layout);
        const auto inputs = inputsAround (layout->inputMin, layout->inputMax, layout->points);
        for (std::size_t i = 0; i < inputs.size(); ++i)
        {
            double l = inputs[i], r = inputs[inputs.size() - 1 - i];
            double a = l, b = r;
            // One reader serves both paths here, which relies on a curve lookup leaving nothing
            // behind for the next call.
            reader.processStereoSample (&l, &r);
            reader.lookup (&a);
            reader.lookup (&b);
            ASSERT_EQ (l, a) << "input " << inputs[i];
            ASSERT_EQ (r, b) << "input " << inputs[inputs.size() - 1 - i];
        }
    }
}
