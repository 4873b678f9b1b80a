// Stand-in until the preset step's alerts land.

#include "gui/Alerts.h"

void showCannotOpen (const juce::String& message, juce::Component* associatedComponent)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, {}, message, {},
                                            associatedComponent);
}
