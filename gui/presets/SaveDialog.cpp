#include "gui/presets/SaveDialog.h"

namespace Varnek
{
namespace
{
SaveDialog*& currentSaveDialog()
{
    static SaveDialog* dialog = nullptr;
    return dialog;
}
} // namespace

void launchSaveDialog (std::unique_ptr<juce::FileChooser>& holder, const SaveDialogRequest& request,
                       SaveDialogCallback onChosen)
{
    if (auto* dialog = currentSaveDialog())
    {
        dialog->launch (request, std::move (onChosen));
        return;
    }

    holder = std::make_unique<juce::FileChooser> (request.title, request.startingFolder, request.pattern, false, false);

    // JUCE's browser lists no files and asserts without canSelectFiles; the
    // caller asks before overwriting, so the chooser does not.
    holder->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                         [onChosen = std::move (onChosen)] (const juce::FileChooser& chooser)
                         { onChosen (chooser.getResult()); });

    // JUCE centres its dialog on the screen; the user looks at the editor.
    if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent()))
        if (request.centreOn != nullptr)
            box->centreAroundComponent (request.centreOn, box->getWidth(), box->getHeight());
}

ScopedSaveDialog::ScopedSaveDialog (SaveDialog& dialog)
    : previous_ (currentSaveDialog())
{
    currentSaveDialog() = &dialog;
}

ScopedSaveDialog::~ScopedSaveDialog() { currentSaveDialog() = previous_; }
} // namespace Varnek
