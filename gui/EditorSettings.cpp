// The editor's settings file and the first copy of the factory presets.

#include "gui/PluginEditor.h"
#include "gui/presets/PresetFiles.h"
#include "plugin/PluginProcessor.h"

namespace
{
Varnek::EditorSettingsValues settingsOf (const KlavorDroviaAudioProcessorEditor& editor)
{
    return { editor.defaultWidth_, editor.defaultHeight_, editor.defaultsCopied_ };
}
} // namespace

void KlavorDroviaAudioProcessorEditor::installDefaultPresets (bool force)
{
    if (force)
        defaultsCopied_ = false;
    else if (defaultsCopied_)
        return;

    if (!Varnek::installFactoryPresets (Varnek::getFolders(), force, false))
        return;

    // Recorded at once, not only when the editor closes: a host that quits
    // without closing it would otherwise have the copy run again.
    defaultsCopied_ = true;
    changedSettings_ |= Varnek::defaultsCopiedField;
    writeSettingsFile();
}

void KlavorDroviaAudioProcessorEditor::readSettingsFile()
{
    defaultsCopied_ = false;

    auto values = settingsOf (*this);
    const auto folders = Varnek::getFolders();

    // A damaged file without a backup tells nothing, but that the editor ran
    // here and wrote it, which it does once the presets are copied: a preset
    // folder then counts as copied, so that presets the user deleted stay so.
    if (Varnek::readSettingsFile (folders.settingsFile(), values) == Varnek::SettingsFileState::refused)
        values.defaultsCopied = folders.userPresetFolder().isDirectory();

    // The file may hold any number; the window cannot be outside its limits.
    defaultWidth_ = juce::jlimit (minimumWidth, maximumWidth, values.defaultWidth);
    defaultHeight_ = juce::jlimit (minimumHeight, maximumHeight, values.defaultHeight);
    defaultsCopied_ = values.defaultsCopied;
    changedSettings_ = 0;
}

// Only what this editor changed and has not written yet: another editor may
// have written the other settings meanwhile.
bool KlavorDroviaAudioProcessorEditor::writeSettingsFile()
{
    if (changedSettings_ == 0)
        return true;

    if (!Varnek::updateSettingsFile (Varnek::getFolders().settingsFile(), settingsOf (*this), changedSettings_))
        return false;

    changedSettings_ = 0;
    return true;
}

void KlavorDroviaAudioProcessorEditor::showPresetName (const juce::String& presetPath)
{
    topPanel_->presetList_->refreshPresetList();
    topPanel_->presetList_->selectPresetByPath (presetPath);
}
