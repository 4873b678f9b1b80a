#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Varnek::Button
{
// The SVG documents of one set of icons: normal, under the mouse, pressed.
struct IconSet
{
    juce::String normal;
    juce::String over;
    juce::String down;
};

// Gives the button the icons of both sets (off, and toggled on), without
// disabled images, so a disabled button shows its normal icon at 0.4 opacity.
// A document that does not parse gives no icon; without a normal icon the
// button keeps no icons at all and draws nothing.
void setIconImages (juce::DrawableButton& button, const IconSet& off, const IconSet& on);

// Icon buttons drawn from vector icons; clicks, placement and visibility
// belong to their owners.

// Copies one channel to the other: points right while off (A to B), left
// while toggled on (B to A).
class Copy : public juce::DrawableButton
{
public:
    Copy();
    ~Copy() override;
};

class Gear : public juce::DrawableButton
{
public:
    Gear();
    ~Gear() override;
};

class Hamburger : public juce::DrawableButton
{
public:
    Hamburger();
    ~Hamburger() override;
};

class Logo : public juce::DrawableButton
{
public:
    Logo();
    ~Logo() override;
};

class Next : public juce::DrawableButton
{
public:
    Next();
    ~Next() override;
};

class Prev : public juce::DrawableButton
{
public:
    Prev();
    ~Prev() override;
};
} // namespace Varnek::Button
