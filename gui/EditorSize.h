#pragma once

#include <algorithm>
#include <cmath>

// The editor's sizes and scales, for the editor, its About page and the state
// reader. The editor is laid out at its base size and scaled with its window,
// between the smallest and the largest size at a fixed ratio; its scale is
// its width over the base width. A scale comes from a state, a host or the
// window, so any float may arrive: each is brought within these limits while
// it is still a float, and only then turned into pixels.
namespace EditorSize
{
inline constexpr int baseWidth = 650;
inline constexpr int baseHeight = 530;
inline constexpr int minimumWidth = 460;
inline constexpr int minimumHeight = 375;
inline constexpr int maximumWidth = 1300;
inline constexpr int maximumHeight = 1060;

inline constexpr float minimumScale = static_cast<float> (minimumWidth) / static_cast<float> (baseWidth);
inline constexpr float maximumScale = static_cast<float> (maximumWidth) / static_cast<float> (baseWidth);

// A stored scale below this (or NaN) opens the editor at the default size.
inline constexpr float defaultSizeBelow = 0.5f;

// The nearest scale the editor offers; NaN gives the base scale.
inline float withinLimits (float scale)
{
    return std::isnan (scale) ? 1.0f : std::clamp (scale, minimumScale, maximumScale);
}

// A SCALE read from a state as the processor keeps it: 0 (no size, so the
// default size) where the value asks for the default size or is no finite
// number, else the nearest scale the editor offers. Taken as a double, so a
// value beyond the float range is never narrowed.
inline float storedScale (double scale)
{
    if (!std::isfinite (scale) || scale < defaultSizeBelow)
        return 0.0f;

    return static_cast<float> (std::clamp (scale, (double) minimumScale, (double) maximumScale));
}
} // namespace EditorSize
