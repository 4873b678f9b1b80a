#include "dsp/SharedTubeTables.h"

#include "resources/tubes/TubeTableBlock.h"

#include <mutex>

std::shared_ptr<const std::vector<float>> sharedTubeTables()
{
    static std::mutex mutex;
    static std::weak_ptr<const std::vector<float>> shared;
    const std::lock_guard<std::mutex> lock (mutex);
    if (auto tables = shared.lock())
        return tables;
    const float* block = tubeTableBlock();
    auto tables = std::make_shared<const std::vector<float>> (block, block + tubeTableBlockSize() / sizeof (float));
    shared = tables;
    return tables;
}
