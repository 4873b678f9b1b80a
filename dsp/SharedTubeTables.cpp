#include "dsp/SharedTubeTables.h"

#include "resources/tubes/TubeTableBlock.h"

#include <mutex>

namespace
{
struct Registry
{
    std::mutex mutex;
    std::weak_ptr<const std::vector<float>> tables;
};
} // namespace

std::shared_ptr<const std::vector<float>> sharedTubeTables()
{
    // Never destroyed: a preamp made or freed while the process exits (a
    // plug-in's message thread may still run then) finds it intact.
    static auto* const registry = new Registry();
    const std::lock_guard<std::mutex> lock (registry->mutex);
    if (auto tables = registry->tables.lock())
        return tables;
    const float* block = tubeTableBlock();
    auto tables = std::make_shared<const std::vector<float>> (block, block + tubeTableBlockSize() / sizeof (float));
    registry->tables = tables;
    return tables;
}
