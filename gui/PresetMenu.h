#pragma once

#include "gui/IconButtons.h"

#include <memory>

namespace Varnek::Klavor::Menu
{
// Stand-in until the preset menu lands: its button, without a menu.
template <typename P, typename E>
class Preset : public juce::Component
{
public:
    Preset (P*, E*, int, int)
    {
        hamburger_ = std::make_unique<Varnek::Button::Hamburger>();
        addAndMakeVisible (*hamburger_);
    }

    void resized() override { hamburger_->setBounds (getLocalBounds()); }

    std::unique_ptr<Varnek::Button::Hamburger> hamburger_;
};
} // namespace Varnek::Klavor::Menu
