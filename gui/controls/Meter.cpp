#include "gui/controls/Meter.h"

#include "resources/SharedResources.h"

#include <cmath>

namespace Varnek
{
namespace
{
constexpr float outlineAlpha = 0.08f;
} // namespace

Meter::Meter() = default;

void Meter::setLevel (float level)
{
    // Clamped before the conversion: a float outside the int range (or NaN)
    // has no defined conversion.
    const auto bars = level * (float) numBars;
    level_ = std::isnan (bars) ? 0 : (juce::int32) juce::jlimit (0.0f, (float) numBars, bars);
    repaint();
}

void Meter::paint (juce::Graphics& g)
{
    drawing_ = std::make_unique<juce::DrawableComposite>();

    for (int i = 0; i <= level_; ++i)
    {
        auto* bar = new juce::DrawablePath();
        bar->setPath (meterSegmentPaths[i]);
        bar->setFill (meterSegmentColours[i].withAlpha (i == 0 ? outlineAlpha : 1.0f));
        drawing_->addAndMakeVisible (bar);
    }

    const auto area = getLocalBounds().reduced (4, 7).toFloat();
    drawing_->drawWithin (g, area, juce::RectanglePlacement::centred, 1.0f);
}
} // namespace Varnek
