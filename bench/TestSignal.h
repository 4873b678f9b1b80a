#pragma once

#include <cmath>
#include <vector>

namespace klavorbench
{
// Two sines well inside the audio band, so no filter sees silence or denormals.
inline std::vector<double> testSignal (int n)
{
    std::vector<double> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = 0.5 * std::sin (0.031 * i) + 0.2 * std::sin (0.27 * i);
    return v;
}
} // namespace klavorbench
