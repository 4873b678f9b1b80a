/*
 * Expands analog polynomials into z^-1 coefficients, from which the filter templates build their
 * normalised sets, and picks glide lengths by sample rate.
 */
#include "dsp/SZBase.h"

#include <cmath>

double factorial (int n) { return n <= 0 ? 1.0 : (double) n * factorial (n - 1); }

void SZBase::restartCoefficientRamp() {}

double SZBase::bilinearCoefficient (const double* analog, int order, int k, double sampleRate)
{
    if (order < 0)
        return 0.0;

    // s = K (1 - z^-1) / (1 + z^-1), multiplied through by (1 + z^-1)^N.
    const double bigK = 2.0 * sampleRate;
    double sum = 0.0;

    for (int i = 0; i <= order; ++i)
    {
        double s = 0.0;
        // Keeps every factorial argument below non-negative: factorial gives 1 for negatives, so a
        // j outside these bounds would add a false term instead of zero.
        const int jFirst = std::max (0, i + k - order);
        const int jLast = std::min (i, k);

        for (int j = jFirst; j <= jLast; ++j)
        {
            const double binomials =
                factorial (i) * factorial (order - i)
                / (factorial (j) * factorial (i - j) * factorial (k - j) * factorial (order - i - k + j));
            // The sign comes from (1 - z^-1)^i: order 1, k = 1 yields analog[0] - bigK *
            // analog[1].
            s += ((j & 1) != 0 ? -binomials : binomials);
        }

        sum += analog[i] * std::pow (bigK, (double) i) * s;
    }

    return sum;
}

// Lengths double with the band, so the duration holds: 2048 samples at 48000 and 4096 at 96000
// both last about 43 ms.
int SZBase::rampLengthForRate (float fs)
{
    if (fs < 34050.0f)
        return 1024;
    if (fs < 68000.0f)
        return 2048;
    if (fs < 136000.0f)
        return 4096;
    return 8192;
}
