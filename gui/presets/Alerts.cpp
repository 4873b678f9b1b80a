/*
 * Builds the plugin's message boxes as heap-allocated JUCE alert windows and shows them without
 * blocking. The functions with fixed texts go through showYesNoAlert or showOkAlert, which add the
 * buttons and wrap the caller's callback; both then hand the window to showAlert. When the box
 * closes, the wrapper turns JUCE's modal result into the button index the caller expects.
 */
#include "gui/presets/Alerts.h"

#include "resources/BuildSettings.h"

namespace
{
const juce::String productName{ "Klavor Drovia" };

// The alert's own result codes. JUCE's two-button boxes on Linux give the
// first button 1 and a dismissal 0, so a dismissal would read as "NO" in one
// box and "YES" in another; here only the "YES" button's code means yes.
constexpr int yesResult = 1;
constexpr int noResult = 2;
constexpr int okResult = 3;

// Takes over the alert: the last argument of enterModalState makes JUCE delete the window once it
// is dismissed, so callers must not delete it or keep the pointer.
void showAlert (juce::AlertWindow* alert, std::function<void (int)> onResult)
{
    alert->setEscapeKeyCancels (true);
    alert->enterModalState (true, juce::ModalCallbackFunction::create (std::move (onResult)), true);
}
} // namespace

void showYesNoAlert (const juce::String& title, const juce::String& message, juce::Component* associatedComponent,
                     AlertCallback callback)
{
    auto* alert = new juce::AlertWindow (title, message, juce::MessageBoxIconType::QuestionIcon, associatedComponent);
    alert->addButton ("YES", yesResult, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress ('y'));
    alert->addButton ("NO", noResult, juce::KeyPress (juce::KeyPress::escapeKey), juce::KeyPress ('n'));

    // The callback is moved into the lambda because this function returns while the box is still
    // open.
    showAlert (alert,
               [callback = std::move (callback)] (int result)
               {
                   // Code 1 becomes 0; code 2 and a dismissal's 0 both become 1. The test matters
                   // because calling an empty std::function throws.
                   if (callback)
                       callback (result == yesResult ? 0 : 1);
               });
}

void showOkAlert (const juce::String& title, const juce::String& message, juce::Component* associatedComponent,
                  AlertCallback callback, juce::MessageBoxIconType icon)
{
    auto* alert = new juce::AlertWindow (title, message, icon, associatedComponent);
    // Return and Escape both press the one button.
    alert->addButton ("OK", okResult, juce::KeyPress (juce::KeyPress::returnKey),
                      juce::KeyPress (juce::KeyPress::escapeKey));

    // The result is ignored, so the button's 3 and a dismissal's 0 look the same to the caller.
    showAlert (alert,
               [callback = std::move (callback)] (int)
               {
                   if (callback)
                       callback (0);
               });
}

// Only asks the question: the overwriting is left to the callback, which must do it on 0 alone.
void confirmOverwritePreset (const juce::String& presetName, juce::Component* associatedComponent,
                             AlertCallback callback)
{
    showYesNoAlert (presetName + " is already exist.", "Are you sure you want to overwrite this preset?",
                    associatedComponent, std::move (callback));
}

void showNewerVersionNotice (const juce::String& presetFileName, juce::Component* associatedComponent,
                             AlertCallback callback)
{
    // The file name is the title and the message carries on from it, so the two read as one
    // sentence.
    showOkAlert (presetFileName,
                 "was made using a newer version of " + productName
                     + "\nTo use this preset correctly, please install the newest version from: \n"
                     + juce::String (downloadPageAddress),
                 associatedComponent, std::move (callback), juce::MessageBoxIconType::WarningIcon);
}

void showUserManualNotFound (juce::Component* associatedComponent)
{
    // The empty callback is allowed here, since showOkAlert tests it before the call; nobody is
    // told when this notice closes.
    showOkAlert (productName, "User Manual not found", associatedComponent, {}, juce::MessageBoxIconType::WarningIcon);
}

void showIrPathTooLong (juce::Component* associatedComponent)
{
    showOkAlert ("Impulse Response file name or location is too long",
                 "Please choose another location with shorter name or location.", associatedComponent, {},
                 juce::MessageBoxIconType::WarningIcon);
}

void showIrFormatNotRecognised (juce::Component* associatedComponent)
{
    showOkAlert ("Impulse Response file format not recognised", "Please choose another file.", associatedComponent, {},
                 juce::MessageBoxIconType::WarningIcon);
}

void showPresetNotSaved (const juce::String& path, juce::Component* associatedComponent)
{
    // The path goes on a line of its own, after the line break.
    showOkAlert (productName, "The preset could not be saved to:\n" + path, associatedComponent, {},
                 juce::MessageBoxIconType::WarningIcon);
}

void showSettingsNotSaved (const juce::String& path, juce::Component* associatedComponent)
{
    showOkAlert (productName, "The default size could not be saved to:\n" + path, associatedComponent, {},
                 juce::MessageBoxIconType::WarningIcon);
}

void showCannotOpen (const juce::String& message, juce::Component* associatedComponent)
{
    // The message is shown unchanged under the product name, so the caller must supply the
    // complete text.
    showOkAlert (productName, message, associatedComponent, {}, juce::MessageBoxIconType::WarningIcon);
}
