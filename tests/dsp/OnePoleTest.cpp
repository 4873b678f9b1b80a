#include "dsp/OnePole.h"
#include "tests/support/Response.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
OnePole prepared (float cutoff, float fs)
{
    OnePole filter;
    filter.setCutoff (cutoff);
    filter.setSampleRate (fs);
    filter.update();
    return filter;
}
} // namespace

// The impulse response of the low-pass is (1 - p) p^n: its first sample and
// the ratio of neighbours read the pole off the running filter.
TEST (OnePole, PoleFromImpulseResponse)
{
    struct Case
    {
        float cutoff;
        float fs;
        double pole;
        double tolerance;
    };
    const Case cases[] = { { 16000.0f, 44100.0f, 0.1023, 5e-5 }, { 10.0f, 44100.0f, 0.99858, 5e-6 } };

    for (const auto& c : cases)
    {
        auto filter = prepared (c.cutoff, c.fs);
        double y0 = 1.0, y1 = 0.0, y2 = 0.0;
        filter.processMonoSample (&y0);
        filter.processMonoSample (&y1);
        filter.processMonoSample (&y2);
        EXPECT_NEAR (y0, 1.0 - c.pole, c.tolerance) << c.cutoff;
        EXPECT_NEAR (y1 / y0, c.pole, c.tolerance) << c.cutoff;
        EXPECT_NEAR (y2 / y1, y1 / y0, 1e-12) << c.cutoff;
    }
}

// The 10 Hz high-pass removes a constant, which decays by the pole per sample;
// the low-pass converges to the constant.
TEST (OnePole, ConstantInput)
{
    auto highPass = prepared (10.0f, 44100.0f);
    auto lowPass = prepared (954.0f, 44100.0f);
    double previous = 1.0, hp = 0.0, lp = 0.0;
    for (int n = 0; n < 100000; ++n)
    {
        hp = 0.8;
        lp = 0.8;
        highPass.processHighPass (&hp);
        lowPass.processMonoSample (&lp);
        if (n > 0 && n < 1000)
        {
            ASSERT_NEAR (hp / previous, 0.99858, 5e-6) << n;
        }
        previous = hp;
    }
    EXPECT_NEAR (hp, 0.0, 1e-12);
    EXPECT_NEAR (lp, 0.8, 1e-12);
}

TEST (OnePole, BeforeUpdateLowPassIsSilentHighPassTransparent)
{
    OnePole filter;
    filter.setCutoff (1000.0f);
    EXPECT_STREQ (filter.getName(), "ModuleBase");
    EXPECT_EQ (filter.getCutoff(), 1000.0f);
    for (const double x : { 0.5, -1.0, 3.0 })
    {
        double l = x, r = -x, m = x, hl = x, hr = -x, hm = x;
        filter.processStereoSample (&l, &r);
        filter.processMonoSample (&m);
        filter.processHighPass (&hl, &hr);
        filter.processHighPass (&hm);
        EXPECT_EQ (l, 0.0);
        EXPECT_EQ (r, 0.0);
        EXPECT_EQ (m, 0.0);
        EXPECT_EQ (hl, x);
        EXPECT_EQ (hr, -x);
        EXPECT_EQ (hm, x);
    }
}

// Low-pass and high-pass sum to the input; the low-pass is 3 dB down near its
// cutoff when the cutoff is well below the rate, at the host rate and oversampled.
TEST (OnePole, MeasuredResponse)
{
    for (const float fs : { 44100.0f, 352800.0f })
    {
        for (const float cutoff : { 10.0f, 954.0f })
        {
            auto lowPass = prepared (cutoff, fs);
            const double lp = klavortest::measureGain (
                [&] (double x)
                {
                    lowPass.processMonoSample (&x);
                    return x;
                },
                cutoff, fs, 1.0);
            EXPECT_NEAR (klavortest::toDecibels (lp), -3.01, 0.1) << cutoff << " at " << fs;
        }
    }

    auto lowPass = prepared (2000.0f, 48000.0f);
    auto highPass = prepared (2000.0f, 48000.0f);
    for (int n = 0; n < 500; ++n)
    {
        const double x = std::sin (0.3 * n) + 0.2;
        double l = x, h = x;
        lowPass.processMonoSample (&l);
        highPass.processHighPass (&h);
        ASSERT_NEAR (l + h, x, 1e-15);
    }
}

TEST (OnePole, StereoChannelsKeepTheirOwnState)
{
    auto stereo = prepared (500.0f, 48000.0f);
    auto mono = prepared (500.0f, 48000.0f);
    auto stereoHp = prepared (500.0f, 48000.0f);
    auto monoHp = prepared (500.0f, 48000.0f);
    for (int n = 0; n < 300; ++n)
    {
        double l = std::sin (0.05 * n), r = 0.0, m = l;
        double hl = l, hr = 0.0, hm = l;
        stereo.processStereoSample (&l, &r);
        mono.processMonoSample (&m);
        stereoHp.processHighPass (&hl, &hr);
        monoHp.processHighPass (&hm);
        ASSERT_EQ (l, m);
        ASSERT_EQ (r, 0.0);
        ASSERT_EQ (hl, hm);
        ASSERT_EQ (hr, 0.0);
    }
}

// A new cutoff is taken at update, at once, and the state carries over: on
// silence the output decays by the pole of whichever cutoff is in use.
TEST (OnePole, CutoffChangeKeepsState)
{
    auto poleOf = [] (float cutoff)
    {
        auto fresh = prepared (cutoff, 48000.0f);
        double y0 = 1.0, y1 = 0.0;
        fresh.processMonoSample (&y0);
        fresh.processMonoSample (&y1);
        return y1 / y0;
    };

    auto changed = prepared (100.0f, 48000.0f);
    double held = 0.0;
    for (int n = 0; n < 100; ++n)
    {
        held = 1.0;
        changed.processMonoSample (&held);
    }

    changed.setCutoff (5000.0f);
    double y = 0.0;
    changed.processMonoSample (&y);
    EXPECT_NEAR (y / held, poleOf (100.0f), 1e-12) << "old cutoff until update";

    changed.update();
    double z = 0.0;
    changed.processMonoSample (&z);
    EXPECT_NEAR (z / y, poleOf (5000.0f), 1e-12);
}
