/*
 * Checks the normal and the boost chain on their own, at 48 kHz unless a test changes the rate, by
 * comparing instances sample for sample. A helper builds a prepared chain with fixed pot
 * positions, and the typed tests run once for each of the two chain types. Since a chain carries
 * state from sample to sample, two ways of processing are compared on two fresh instances, not on
 * one used twice.
 */
#include "dsp/OrvoAllStages.h"
#include "dsp/TubeTableLayout.h"
#include "resources/tubes/TubeTableBlock.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
template <typename Chain>
std::unique_ptr<Chain> makeChain (int oversamplingIndex, float edge = 0.5f)
{
    auto chain = std::make_unique<Chain>();
    chain->setTubeTables (tubeTableBlock()); // read-only: no copy needed
    chain->setSampleRate (48000.0f);
    chain->setEdge (edge);
    chain->setGain (0.568f);
    chain->setLow (1.0f);
    chain->setHigh (0.236f);
    chain->setLevel (0.42f);
    // The branch is discarded at compile time for the normal chain, so this compiles whether or
    // not that type has the setter.
    if constexpr (std::is_same_v<Chain, OrvoBoostAllStages>)
        chain->setBoostLevel (0.784f);
    chain->setOversamplingIndex (oversamplingIndex);
    chain->prepareChain();
    return chain;
}
} // namespace

template <typename Chain>
class Chains : public ::testing::Test
{
};
using ChainTypes = ::testing::Types<OrvoAllStages, OrvoBoostAllStages>;
TYPED_TEST_SUITE (Chains, ChainTypes);

TYPED_TEST (Chains, OversamplingIndexIsCappedByTheRate)
{
    auto chain = makeChain<TypeParam> (3);
    EXPECT_EQ (chain->getActiveIndex(), 3);
    EXPECT_EQ (chain->getOversampledRate(), 384000.0f);

    chain->setSampleRate (96000.0f);
    // Index 3 would need 8 x 96000 = 768000 Hz. The chain settles for index 2, and 4 x 96000 gives
    // the same 384000 Hz as 8 x 48000 above.
    chain->setOversamplingIndex (3);
    chain->loadFilterCoefficients();
    EXPECT_EQ (chain->getActiveIndex(), 2);
    EXPECT_EQ (chain->getOversampledRate(), 384000.0f);
}

// A frame at 8x runs the chain eight times and returns the first step's output:
// the same as the block routine, which keeps only the first of every eight.
TYPED_TEST (Chains, FrameAtEightTimesMatchesTheBlockRoutine)
{
    auto byFrame = makeChain<TypeParam> (3);
    auto byBlock = makeChain<TypeParam> (3);
    const auto input = klavortest::guitarPhrase (48000.0, 0.05, 0.5f);

    auto left = input, right = input;
    byBlock->processStereo (left.data(), right.data(), (int) left.size());
    for (size_t i = 0; i < input.size(); ++i)
    {
        double l = (double) input[i], r = (double) input[i];
        // The frame call works in place on doubles; its results are narrowed because the block
        // routine hands back floats.
        byFrame->processStereoFrame (&l, &r);
        ASSERT_EQ ((float) l, left[i]) << i;
        ASSERT_EQ ((float) r, right[i]) << i;
    }
}

TYPED_TEST (Chains, MonoAndStereoAgree)
{
    for (int k = 0; k < 4; ++k)
    {
        auto mono = makeChain<TypeParam> (k);
        auto stereo = makeChain<TypeParam> (k);
        auto x = klavortest::guitarPhrase (48000.0, 0.05, 0.5f);
        auto l = x, r = x;
        mono->processMono (x.data(), (int) x.size());
        stereo->processStereo (l.data(), r.data(), (int) l.size());
        EXPECT_EQ (x, l) << k;
        EXPECT_EQ (x, r) << k;
    }
}

// Pot positions stored while a chain is idle are heard once it is re-prepared.
TYPED_TEST (Chains, StoredPositionsReachTheStagesOnPreparation)
{
    auto moved = makeChain<TypeParam> (1, 0.5f);
    // No audio runs between the move and the reload, so the chain has had no chance to glide to
    // the new position.
    moved->setEdge (0.0f);
    moved->loadFilterCoefficients();
    auto reference = makeChain<TypeParam> (1, 0.0f);

    auto a = klavortest::guitarPhrase (48000.0, 0.05, 0.5f);
    auto b = a;
    moved->processMono (a.data(), (int) a.size());
    reference->processMono (b.data(), (int) b.size());
    EXPECT_EQ (a, b);
}

TEST (Chains, TheTwoChainsSoundDifferent)
{
    auto normal = makeChain<OrvoAllStages> (0);
    auto boost = makeChain<OrvoBoostAllStages> (0);
    auto a = klavortest::guitarPhrase (48000.0, 0.2, 0.5f);
    auto b = a;
    normal->processMono (a.data(), (int) a.size());
    boost->processMono (b.data(), (int) b.size());
    // A silent chain would also differ from a sounding one, so both must be heard before the
    // inequality means anything.
    EXPECT_GT (klavortest::rms (b, 4800), 1.0e-3);
    EXPECT_GT (klavortest::rms (a, 4800), 1.0e-3);
    EXPECT_NE (a, b);
}
