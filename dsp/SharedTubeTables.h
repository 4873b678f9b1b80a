#pragma once

#include <memory>
#include <vector>

// The tube tables as the preamps read them: one copy of the embedded block
// for every preamp in the process, made by the first (off the audio thread,
// thread-safe) and released with the last.
std::shared_ptr<const std::vector<float>> sharedTubeTables();
