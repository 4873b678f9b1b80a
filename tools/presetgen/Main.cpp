// Writes the factory presets (presets/FactoryPresets.h) into a folder, each
// through the processor's own preset writer, so that every file carries the
// identifier and version this build was made with.
#include "gui/presets/FileWriter.h"
#include "plugin/PluginProcessor.h"
#include "presets/FactoryPresets.h"

#include <iostream>

namespace
{
bool writePreset (const FactoryPreset& preset, const juce::File& folder, const juce::String& extension)
{
    KlavorDroviaAudioProcessor processor;

    *processor.onBypassParam_ = preset.on;
    *processor.inputVolParam_ = preset.inputVol;
    *processor.boostOffOnParam_ = preset.boost ? 1 : 0;
    *processor.boostLevelParam_ = preset.boostLevel;
    *processor.edgeParam_ = preset.edge;
    *processor.gainParam_ = preset.gain;
    *processor.lowParam_ = preset.low;
    *processor.highParam_ = preset.high;
    *processor.levelParam_ = preset.level;
    *processor.dryWetParam_ = preset.dryWet;
    *processor.oversamplingParam_ = preset.oversampling;

    const auto file = folder.getChildFile (juce::String (preset.name) + "." + extension);
    return Varnek::writeXmlChecked (file, processor.createStateXml (true)).wasOk();
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: " << argv[0] << " <output folder>\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    if (!folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    const juce::String extension = KlavorDroviaAudioProcessor().presetFileExtension_;

    // A preset renamed or dropped from the table must not linger.
    for (const auto& old : folder.findChildFiles (juce::File::findFiles, false, "*." + extension))
        old.deleteFile();

    for (const auto& preset : factoryPresets)
    {
        if (!writePreset (preset, folder, extension))
        {
            std::cerr << "cannot write the preset " << preset.name << " into " << folder.getFullPathName() << "\n";
            return 1;
        }
    }

    return 0;
}
