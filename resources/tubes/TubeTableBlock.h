#pragma once

#include "dsp/TubeTableLayout.h"

#include <cstddef>
#include <cstdint>

// The embedded block of tube tables, generated at build time.
extern "C" const float klavorTubeTables[];
extern "C" const int klavorTubeTablesSize;

// The block's floats and its size in bytes (TubeTableLayout::blockBytes).
inline const float* tubeTableBlock() { return klavorTubeTables; }
inline std::size_t tubeTableBlockSize() { return (std::size_t) klavorTubeTablesSize; }
