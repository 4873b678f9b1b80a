#pragma once

#include "gui/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "tests/gui/Driving.h"
#include "tests/gui/GuiChecks.h"
#include "tests/support/GuiTestEnvironment.h"

#include <memory>

namespace klavortest
{
using Editor = KlavorDroviaAudioProcessorEditor;
using TopPanel = Editor::TopPanel;
using SettingsPanel = Editor::SettingsPanel;

// A prepared processor and its editor, whose top bar and settings strip the
// tests drive.
class PanelsTest : public GuiTest
{
protected:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    PanelsTest()
    {
        processor_.prepareToPlay (sampleRate, blockSize);
        editor_ = std::make_unique<Editor> (processor_);
    }

    ~PanelsTest() override { editor_.reset(); }

    TopPanel& top() { return *editor_->topPanel_; }
    SettingsPanel& strip() { return *editor_->settingsPanel_; }

    KlavorDroviaAudioProcessor processor_;
    std::unique_ptr<Editor> editor_;
};
} // namespace klavortest
