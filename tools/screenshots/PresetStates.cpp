// The preset menu open, the preset browser's list open over the factory
// presets with a user folder, and the question before a preset is
// overwritten, at the base size. Menus and alerts are windows of their own:
// each is drawn over the editor's picture where the screen shows it.

#include "Screenshots.h"
#include "gui/presets/Alerts.h"
#include "gui/presets/PresetFiles.h"
#include "tests/support/TemporaryFolders.h"
#include "tests/support/Waiting.h"

namespace
{
using screenshots::openEditor;
using screenshots::snapshot;

// The factory presets as the build wrote them, installed in the machine-wide
// folder of new temporary product folders, so the editor copies them as it
// would on a user's first opening.
struct InstalledPresets
{
    InstalledPresets()
    {
        juce::File (KLAVOR_FACTORY_PRESETS_DIR)
            .copyDirectoryTo (Varnek::getFolders().factoryPresetFolder ("Ver.1.0.0"));
    }

    klavortest::TemporaryProductFolders folders;
};

// The editor placed as a window would be; menus and alerts go on the
// desktop themselves and take their place from it.
std::unique_ptr<KlavorDroviaAudioProcessorEditor> openOnScreen (KlavorDroviaAudioProcessor& processor)
{
    auto editor = openEditor (processor, 650, 530);
    editor->setTopLeftPosition (200, 100);
    editor->setVisible (true);
    return editor;
}

// The editor with the open modal window (menu or alert) drawn where it lies
// on the screen, clipped to the editor.
juce::Image withModalWindow (KlavorDroviaAudioProcessorEditor& editor)
{
    klavortest::pumpUntil (
        []
        {
            const auto* modal = juce::Component::getCurrentlyModalComponent();
            return modal != nullptr && modal->isShowing();
        });
    klavortest::deliverPendingMessages();
    auto image = snapshot (editor);

    if (auto* modal = juce::Component::getCurrentlyModalComponent())
    {
        const auto at = modal->getScreenPosition() - editor.getScreenPosition();
        juce::Graphics g (image);
        g.drawImageAt (snapshot (*modal), at.x, at.y);
        modal->exitModalState (0);
    }

    klavortest::deliverPendingMessages();
    return image;
}

juce::Image presetMenuOpen (KlavorDroviaAudioProcessor& processor)
{
    InstalledPresets presets;
    auto editor = openOnScreen (processor);
    editor->topPanel_->presetMenu_->showPresetMenu();
    return withModalWindow (*editor);
}

juce::Image presetListOpen (KlavorDroviaAudioProcessor& processor)
{
    InstalledPresets presets;
    auto editor = openOnScreen (processor);

    // A user folder of their own beside the factory presets, and a preset
    // loaded and then changed, so its name carries the mark.
    auto& browser = *editor->topPanel_->presetList_;
    const auto folder = getPresetFolder();
    const auto mine = folder.getChildFile ("My Sounds");
    mine.createDirectory();
    processor.createStateXml (true).writeTo (mine.getChildFile ("Sunday Gig.vdrnp"));
    browser.refreshPresetList();
    browser.loadPresetAtIndex (browser.presetFiles_.indexOf (folder.getChildFile ("Classic Crunch.vdrnp")));
    *processor.gainParam_ = processor.gainParam_->get() + 0.05f;
    editor->timerCallback();

    browser.comboBox_->showPopup();
    return withModalWindow (*editor);
}

juce::Image overwriteQuestion (KlavorDroviaAudioProcessor& processor)
{
    InstalledPresets presets;
    auto editor = openOnScreen (processor);
    editor->topPanel_->presetMenu_->menuItemChosen (1);
    return withModalWindow (*editor);
}

const bool added = screenshots::add ("preset-menu-open-650x530", presetMenuOpen)
                   && screenshots::add ("preset-list-open-650x530", presetListOpen)
                   && screenshots::add ("overwrite-question-650x530", overwriteQuestion);
} // namespace
