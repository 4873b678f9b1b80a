// The LV2 entry point, built into the LV2 binary only. It hands out JUCE's
// plug-in descriptor (JUCE's entry point is renamed by the build) with
// activation added: LV2 requires activate to reset everything that depends
// on the instance's history, and JUCE's wrapper does nothing there, so
// offline renders started after a host's deactivate and activate depended on
// what the instance had processed before.

#include "plugin/PluginProcessor.h"

#include <lv2/core/lv2.h>

#include <map>
#include <mutex>

extern "C" const LV2_Descriptor* klavor_juce_lv2_descriptor (uint32_t index);

namespace
{
const LV2_Descriptor& juceDescriptor() { return *klavor_juce_lv2_descriptor (0); }

// The processor inside each of JUCE's instances, found when it is made.
class Instances
{
public:
    void add (LV2_Handle handle, KlavorDroviaAudioProcessor* processor)
    {
        const std::lock_guard<std::mutex> lock (mutex_);
        processors_[handle] = processor;
    }

    void remove (LV2_Handle handle)
    {
        const std::lock_guard<std::mutex> lock (mutex_);
        processors_.erase (handle);
    }

    KlavorDroviaAudioProcessor* find (LV2_Handle handle)
    {
        const std::lock_guard<std::mutex> lock (mutex_);
        const auto it = processors_.find (handle);
        return it != processors_.end() ? it->second : nullptr;
    }

private:
    std::mutex mutex_;
    std::map<LV2_Handle, KlavorDroviaAudioProcessor*> processors_;
};

Instances& instances()
{
    static Instances all;
    return all;
}

LV2_Descriptor makeDescriptor()
{
    auto descriptor = juceDescriptor();

    // JUCE's instance makes its processor on the calling thread.
    descriptor.instantiate = [] (const LV2_Descriptor*, double sampleRate, const char* bundlePath,
                                 const LV2_Feature* const* features) -> LV2_Handle
    {
        const auto& juce = juceDescriptor();
        auto* handle = juce.instantiate (&juce, sampleRate, bundlePath, features);

        if (handle != nullptr)
            instances().add (handle, KlavorDroviaAudioProcessor::getLastCreatedOnThisThread());

        return handle;
    };

    descriptor.activate = [] (LV2_Handle handle)
    {
        if (auto* activate = juceDescriptor().activate)
            activate (handle);

        if (auto* processor = instances().find (handle))
            processor->activateLv2Instance();
    };

    descriptor.cleanup = [] (LV2_Handle handle)
    {
        instances().remove (handle);
        juceDescriptor().cleanup (handle);
    };

    return descriptor;
}
} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    static const LV2_Descriptor descriptor = makeDescriptor();
    return index == 0 ? &descriptor : nullptr;
}
