#pragma once

#include "gui/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "tests/gui/PresetTestTools.h"

#include <memory>

namespace klavortest
{
// A processor and, once opened, its editor, with the product's folders in the
// test's temporary HOME (GuiTest): the user preset folder, the settings file
// and a machine-wide folder of its own in place of /opt. They are in force
// before the editor opens, since opening reads the settings and copies
// factory presets.
class PresetEditorTest : public GuiTest
{
protected:
    using Editor = KlavorDroviaAudioProcessorEditor;
    using Processor = KlavorDroviaAudioProcessor;

    ~PresetEditorTest() override
    {
        editor_.reset();
        // An alert left open would answer a later test's question.
        while (auto* alert = findModalAlert())
        {
            alert->exitModalState (0);
            deliverPendingMessages();
        }
    }

    Editor& openEditor()
    {
        editor_ = std::make_unique<Editor> (processor_);
        return *editor_;
    }

    static Varnek::Folders folders() { return Varnek::getFolders(); }
    static juce::File presetFolder() { return folders().userPresetFolder(); }
    static juce::File settingsFile() { return folders().settingsFile(); }
    static juce::File factoryFolder (const char* version) { return folders().factoryPresetFolder (version); }

    // A preset file as the product writes it, with the gain knob at `gain`.
    static void writePreset (const juce::File& file, float gain)
    {
        Processor writer;
        *writer.gainParam_ = gain;
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (writer.createStateXml (true).writeTo (file)) << file.getFullPathName();
    }

    SharedPresetPath& activePresetPath()
    {
        auto& slot = processor_.programs_[processor_.currentProgram_.load()];
        return slot.presetPath[slot.activeChannel.load()];
    }

    Processor processor_;
    std::unique_ptr<Editor> editor_;
};
} // namespace klavortest
