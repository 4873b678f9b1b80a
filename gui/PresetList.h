#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Varnek::List
{
// Stand-in until the preset browser lands: what the top bar and the editor
// call, doing nothing.
template <typename P, typename E>
class Preset : public juce::Component
{
public:
    Preset (P*, E*) {}

    void refreshPresetList() {}
    void selectPresetByPath (const juce::String&) {}
    void refreshPresetModifiedMark() {}
};
} // namespace Varnek::List
