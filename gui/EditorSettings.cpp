// Stand-in until the settings file and factory presets land: the editor keeps
// its defaults and no file is read, written or copied.

#include "gui/PluginEditor.h"

void KlavorDroviaAudioProcessorEditor::installDefaultPresets (bool force)
{
    if (force)
        defaultsCopied_ = false;
}

void KlavorDroviaAudioProcessorEditor::readSettingsFile() { defaultsCopied_ = false; }

void KlavorDroviaAudioProcessorEditor::writeSettingsFile() {}

void KlavorDroviaAudioProcessorEditor::showPresetName (const juce::String& presetPath)
{
    topPanel_->presetList_->refreshPresetList();
    topPanel_->presetList_->selectPresetByPath (presetPath);
}
