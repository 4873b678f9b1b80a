#pragma once

#include "tests/support/TemporaryFolders.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Loads the plug-in binaries of this build through JUCE's own hosting
// classes, as a host would. The locations come from the build.
namespace PluginHost
{
enum class Format
{
    vst3,
    lv2
};

inline const char* getFormatName (Format format) { return format == Format::vst3 ? "VST3" : "LV2"; }

inline juce::File getVst3Bundle()
{
    // The binary lies in <bundle>/Contents/<architecture>/.
    return juce::File (KLAVOR_VST3_BINARY_DIR).getParentDirectory().getParentDirectory();
}

inline juce::File getLv2Bundle() { return juce::File (KLAVOR_LV2_BUNDLE_DIR); }

class Loader
{
public:
    Loader()
    {
        formats_.addFormat (vst3_ = new juce::VST3PluginFormat());

        // The LV2 format scans its default folders, ~/.lv2 first, once when it
        // is made, and a second scan leaks inside lilv. It is made while HOME
        // is a folder whose .lv2 holds this build's bundle alone, so a copy of
        // the plug-in installed for the user is never the one loaded. The
        // folder stays while lilv may load the binary from it.
        getLv2Bundle().getParentDirectory().createSymbolicLink (lv2Home_.getFolder().getChildFile (".lv2"), true);
        {
            const klavortest::ScopedEnvironmentVariable home ("HOME", lv2Home_.getFolder().getFullPathName());
            formats_.addFormat (lv2_ = new juce::LV2PluginFormat());
        }

        if (describe (Format::lv2).name.isEmpty())
            lv2_->searchPathsForPlugins (juce::FileSearchPath (getLv2Bundle().getParentDirectory().getFullPathName()),
                                         false, false);
    }

    // The plug-in's description as the format finds it; empty when not found.
    juce::PluginDescription describe (Format format)
    {
        juce::OwnedArray<juce::PluginDescription> found;

        if (format == Format::vst3)
            vst3_->findAllTypesForFile (found, getVst3Bundle().getFullPathName());
        else
            lv2_->findAllTypesForFile (found, KLAVOR_LV2_URI);

        if (const auto* first = found.getFirst())
            return *first;

        return {};
    }

    std::unique_ptr<juce::AudioPluginInstance> load (Format format, double sampleRate, int blockSize,
                                                     juce::String& error)
    {
        return load (describe (format), sampleRate, blockSize, error);
    }

    // Describing a VST3 plug-in makes an instance of it; this skips that step.
    std::unique_ptr<juce::AudioPluginInstance> load (const juce::PluginDescription& description, double sampleRate,
                                                     int blockSize, juce::String& error)
    {
        return formats_.createPluginInstance (description, sampleRate, blockSize, error);
    }

private:
    klavortest::TemporaryFolder lv2Home_{ "klavor-lv2-home" };
    juce::AudioPluginFormatManager formats_;
    juce::VST3PluginFormat* vst3_ = nullptr;
    juce::LV2PluginFormat* lv2_ = nullptr;
};
} // namespace PluginHost
