#pragma once

#include <juce_core/juce_core.h> // forcedinline

// The two channels of a stereo filter side by side in one vector. Each lane
// gets exactly the operations a scalar would (no fused or reordered
// arithmetic), so a channel's result does not depend on whether it ran alone
// or beside the other.
using Lanes = double __attribute__ ((vector_size (16)));
using FloatLanes = float __attribute__ ((vector_size (8)));
using IntLanes = int __attribute__ ((vector_size (8)));
// Four lanes: two stereo signals that share a filter's coefficients side by
// side, first signal in lanes 0 and 1. One AVX2 register, two SSE2 ones.
using Lanes4 = double __attribute__ ((vector_size (32)));

// Histories of stereo filters hold one Lanes per slot, left channel in lane
// 0; the mono path runs on the left lane alone. These pick what a step reads
// and writes, so one step serves both paths.
struct BothLanes
{
    using Value = Lanes;
    static Lanes get (const Lanes& slot) { return slot; }
    static void set (Lanes& slot, Lanes v) { slot = v; }
};

struct LeftLane
{
    using Value = double;
    static double get (const Lanes& slot) { return slot[0]; }
    static void set (Lanes& slot, double v) { slot[0] = v; }
};

// Two stereo pairs into four lanes and back.
inline Lanes4 joinLanes (Lanes low, Lanes high) { return __builtin_shufflevector (low, high, 0, 1, 2, 3); }
inline Lanes lowLanes (Lanes4 q) { return __builtin_shufflevector (q, q, 0, 1); }
inline Lanes highLanes (Lanes4 q) { return __builtin_shufflevector (q, q, 2, 3); }

inline void storeLanes (Lanes v, double* left, double* right)
{
    *left = v[0];
    *right = v[1];
}

// Rounds to single precision and back, on a sample or on both lanes.
inline double roundToFloat (double v) { return (double) (float) v; }
inline Lanes roundToFloat (Lanes v) { return __builtin_convertvector(__builtin_convertvector(v, FloatLanes), Lanes); }
