#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Message boxes with fixed texts. Each returns at once; the box is modal but
// asynchronous, and the callback runs on the message thread with the index of
// the pressed button in the order the buttons were added.
using AlertCallback = std::function<void (int)>;

// "YES" calls back 0 and "NO" 1. Every other way the box goes away (Escape,
// closing it, an owner leaving modal state with 0) counts as "NO".
void showYesNoAlert (const juce::String& title, const juce::String& message, juce::Component* associatedComponent,
                     AlertCallback callback);

// One "OK" button; the callback, when there is one, receives 0 however the
// box goes away.
void showOkAlert (const juce::String& title, const juce::String& message, juce::Component* associatedComponent,
                  AlertCallback callback, juce::MessageBoxIconType icon);

void confirmOverwritePreset (const juce::String& presetName, juce::Component* associatedComponent,
                             AlertCallback callback);
void showNewerVersionNotice (const juce::String& presetFileName, juce::Component* associatedComponent,
                             AlertCallback callback);
void showUserManualNotFound (juce::Component* associatedComponent);
void showIrPathTooLong (juce::Component* associatedComponent);
void showIrFormatNotRecognised (juce::Component* associatedComponent);

// A preset file that could not be written, named by its full path.
void showPresetNotSaved (const juce::String& path, juce::Component* associatedComponent);
// "Set current as default" could not write the settings file; the size stays
// this editor's default and is written again with its next settings.
void showSettingsNotSaved (const juce::String& path, juce::Component* associatedComponent);

// Something the desktop could not open; the message says what and why.
void showCannotOpen (const juce::String& message, juce::Component* associatedComponent);
