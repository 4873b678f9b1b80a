#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace Varnek
{
// What a save dialog shows: its title, the folder it starts in and the
// pattern of the files it lists.
struct SaveDialogRequest
{
    juce::String title;
    juce::File startingFolder;
    juce::String pattern;
    juce::Component* centreOn = nullptr; // the dialog is centred on it (the editor)
};

// Called on the message thread with the chosen file, or with a default
// juce::File when the dialog was cancelled.
using SaveDialogCallback = std::function<void (const juce::File&)>;

// Something that shows a save dialog in place of JUCE's (tests install one).
class SaveDialog
{
public:
    virtual ~SaveDialog() = default;
    virtual void launch (const SaveDialogRequest& request, SaveDialogCallback onChosen) = 0;
};

// Shows JUCE's own file chooser, never a desktop helper such as zenity or
// kdialog, which change the working folder of the whole host. The chooser is
// kept in `holder` while it runs; a later call replaces it. With a
// ScopedSaveDialog in force, that one is shown instead.
void launchSaveDialog (std::unique_ptr<juce::FileChooser>& holder, const SaveDialogRequest& request,
                       SaveDialogCallback onChosen);

// Replaces the save dialog for its lifetime.
class ScopedSaveDialog
{
public:
    explicit ScopedSaveDialog (SaveDialog& dialog);
    ~ScopedSaveDialog();

private:
    SaveDialog* previous_;

    JUCE_DECLARE_NON_COPYABLE (ScopedSaveDialog)
};
} // namespace Varnek
