#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Varnek
{
// The input level meter: ten slanted bars lit from left to right (six green,
// three yellow, one red) over a faint outline of all ten. It shows the last
// level it was given and keeps no peak hold of its own.
class Meter : public juce::Component
{
public:
    static constexpr int numBars = 10;

    Meter();

    // Lights level x 10 bars (truncated). Anything outside 0 to 1, NaN
    // included, shows no bar or all of them.
    void setLevel (float level);

    void paint (juce::Graphics&) override;

    juce::int32 level_ = 0;
    std::unique_ptr<juce::DrawableComposite> drawing_;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Meter)
};
} // namespace Varnek
