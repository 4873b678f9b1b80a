/*
 * Turns cutoff and sample rate into coefficients in update(), which leaves the running state
 * alone, so a retune does not restart the filter.
 */
#include "dsp/OnePole.h"

#include <cmath>

OnePole::OnePole()
{
    OnePole::clearState();
    OnePole::setDefaults();
}

void OnePole::clearState()
{
    state_ = Lanes{};
    highPassState_ = Lanes{};
    lastInput_ = Lanes{};
}

// Low-pass silent, high-pass transparent until the first update().
void OnePole::setDefaults()
{
    b0_ = 0.0;
    a1_ = 0.0;
    b0Lanes_ = Lanes{};
    a1Lanes_ = Lanes{};
    highPassPoleLanes_ = Lanes{ 1.0, 1.0 };
}

void OnePole::update()
{
    constexpr double twoPi = 6.283185307179586;
    const double pole = std::exp ((double) cutoff_ * -twoPi / (double) sampleRate_);
    a1_ = -pole;
    // Keeps the low-pass gain at DC at one: 1000 Hz at 48000 Hz gives pole 0.877 and b0 0.123.
    b0_ = a1_ + 1.0;
    b0Lanes_ = Lanes{ b0_, b0_ };
    a1Lanes_ = Lanes{ a1_, a1_ };
    highPassPoleLanes_ = Lanes{ pole, pole };
}
