/*
 * Checks the behaviour that ModuleModel gives its subclasses, using a minimal module whose effects
 * are easy to recognise. The module logs two lifecycle hooks and scales its buffers by known
 * factors, so the tests can tell which hook or processing method the base class called. Each test,
 * and each channel mode case, starts from a new module, so no state carries over.
 */
#include "dsp/DspBase.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Smallest module: doubles its input and counts lifecycle calls in order.
class Doubler : public ModuleModel
{
public:
    Doubler() { numParameters_ = 0; }

    // Holds string literals, which the tests compare by content with EXPECT_STREQ rather than by
    // pointer.
    std::vector<const char*> calls;

    void clearState() override { calls.push_back ("clearState"); }
    void setDefaults() override { calls.push_back ("setDefaults"); }
    void processStereo (float* left, float* right, int n) override
    {
        for (int i = 0; i < n; ++i)
        {
            // The channels get different factors so that a swapped channel, or a mono result
            // copied to the right, shows up in the output.
            left[i] *= 2.0f;
            right[i] *= 3.0f;
        }
    }
    void processMono (float* samples, int n) override
    {
        for (int i = 0; i < n; ++i)
            samples[i] *= 2.0f;
    }

    // These hooks log nothing, so calls holds only clearState and setDefaults entries.
    void setParameter (int, float) override {}
    void parameterChanged (int) override {}
    float getParameterDefault (int) override { return 0.0f; }
    const char* getParameterName (int) override { return ""; }
    void setBlockSize (int n, bool) override { blockSize_ = n; }
    void allocateBuffers (int, bool) override {}
    void applyAllParameters() override {}

    // Writes the base class's name_ directly, which lets a test put null there.
    void setName (const char* name) { name_ = name; }
};
} // namespace

TEST (DspBase, NamesAndDefaults)
{
    Doubler module;
    EXPECT_STREQ (module.getName(), "ModuleModel");
    EXPECT_FLOAT_EQ (module.getSampleRate(), 44100.0f);
    EXPECT_EQ (module.getChannelMode(), 1);
    EXPECT_FLOAT_EQ (module.getAuxValue(), 120.0f);
    EXPECT_FALSE (module.supportsOption());

    // A module without a value array reads 0.
    EXPECT_EQ (module.getParameterValues(), nullptr);
    EXPECT_FLOAT_EQ (module.getParameter (3), 0.0f);

    // A null name reads as an empty string, never null.
    module.setName (nullptr);
    ASSERT_NE (module.getName(), nullptr);
    EXPECT_STREQ (module.getName(), "");
}

TEST (DspBase, InitialiseClearsStateBeforeDefaults)
{
    Doubler module;
    module.initialise();
    // The exact size also shows that construction logged nothing, and the ASSERT stops the test
    // before a missing entry could be indexed.
    ASSERT_EQ (module.calls.size(), 2u);
    EXPECT_STREQ (module.calls[0], "clearState");
    EXPECT_STREQ (module.calls[1], "setDefaults");

    module.calls.clear();
    module.reset();
    // A reset logs clearState alone, so it does not go through setDefaults again.
    ASSERT_EQ (module.calls.size(), 1u);
    EXPECT_STREQ (module.calls[0], "clearState");
}

TEST (DspBase, ProcessChannelsFollowsChannelMode)
{
    struct Case
    {
        int mode;
        std::vector<float> first, second;
    };
    const Case cases[] = {
        { 1, { 2.0f, -4.0f }, { 2.0f, -4.0f } }, // mono result copied into the second buffer
        { 2, { 2.0f, -4.0f }, { 9.0f, 15.0f } },
        { 0, { 1.0f, -2.0f }, { 3.0f, 5.0f } }, // unknown modes leave both untouched
        { 3, { 1.0f, -2.0f }, { 3.0f, 5.0f } },
    };

    for (const auto& c : cases)
    {
        // Processing works in place, so the buffers are refilled for every case. In mode 2 the
        // second buffer { 3, 5 } becomes { 9, 15 }; these small whole numbers are exact in float,
        // so plain equality is enough.
        Doubler module;
        module.setChannelMode (c.mode);
        std::vector<float> first{ 1.0f, -2.0f }, second{ 3.0f, 5.0f };
        module.processChannels (first.data(), second.data(), 2);
        EXPECT_EQ (first, c.first) << "mode " << c.mode;
        EXPECT_EQ (second, c.second) << "mode " << c.mode;
    }
}

TEST (DspBase, SpareOptionsRoundTrip)
{
    // The three values differ, so options that shared storage would fail the reads below, which
    // come after all the writes.
    Doubler module;
    module.setOptionA (7);
    module.setOptionB (-3);
    module.setModeOption (5);
    module.raiseFlag();
    EXPECT_EQ (module.getOptionA(), 7);
    EXPECT_EQ (module.getOptionB(), -3);
    EXPECT_EQ (module.getModeOption(), 5);
    EXPECT_TRUE (module.isFlagged());
    module.lowerFlag();
    EXPECT_FALSE (module.isFlagged());
}
