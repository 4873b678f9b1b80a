#pragma once

#include "dsp/TubeTableLayout.h"

#include <cstddef>
#include <cstdint>

// The embedded block of tube tables, generated at build time.
extern "C" const float klavorTubeTables[];
extern "C" const std::uint64_t klavorTubeTablesSize;

inline std::size_t tubeTableBlockSize() { return (std::size_t) klavorTubeTablesSize; }

// The block's floats from a byte offset of TubeTableLayout on.
inline const float* tubeTableBlockAt (std::size_t byteOffset)
{
    return klavorTubeTables + byteOffset / TubeTableLayout::floatBytes;
}
