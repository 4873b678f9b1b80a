/*
 * Draws and lays out the About page and closes its window. layOutPage scales the base metrics and
 * cuts the page into rectangles; the page component keeps both arrays and hands them to drawPage,
 * so layout has to come before painting. The enum orders of Metric and Area are what ties the two
 * steps together. The logo and names rectangles are not painted here: they place the two animation
 * components built by the make functions. Loss of focus and a click on the page both go through
 * dismissPage, while the close button deletes the window directly.
 */
#include "gui/about/AboutPage.h"

#include "resources/About.h"
#include "resources/BinaryResources.h"
#include "resources/SharedResources.h"

namespace Varnek::Klavor::About
{
namespace
{
// The strip's frames are 240 pixels high.
constexpr int logoFrameHeight = 240;

juce::Font fontOf (const juce::Typeface::Ptr& typeface, float height)
{
    juce::Font font (typeface);
    font.setHeight (height);
    return font;
}

int truncated (float length) { return static_cast<int> (length); }

// The row is a copy, cut from the top down. At scale 1 the label takes 0 to 16, the gap 16 to 21
// and the value box 21 to 41, which fills the 41 pixels layOutPage reserves.
void drawLabelAndValue (juce::Graphics& g, juce::Rectangle<int> row, const juce::String& label,
                        const juce::String& value, const juce::Array<float>& sizes)
{
    const auto textSize = sizes[textHeight];

    g.setFont (fontOf (openSansRegular, textSize));
    g.setColour (foregroundGrey);
    g.drawText (label, row.removeFromTop (truncated (textSize)), juce::Justification::centredLeft, true);

    row.removeFromTop (truncated (sizes[gap]));
    const auto box = row.removeFromTop (truncated (sizes[valueBoxHeight]));
    g.setColour (foregroundGrey.withAlpha (0.15f));
    g.fillRoundedRectangle (box.toFloat(), sizes[cornerSize]);

    g.setFont (fontOf (openSansSemiBold, textSize));
    g.setColour (juce::Colours::white);
    g.drawText (value, box, juce::Justification::centred, true);
}

void drawRows (juce::Graphics& g, juce::Rectangle<int> area, const juce::StringArray& rows, float rowHeight)
{
    g.setFont (fontOf (openSansRegular, rowHeight));

    for (const auto& text : rows)
        g.drawText (text, area.removeFromTop (truncated (rowHeight)), juce::Justification::centred, true);
}

// The same three formats whatever format the host loaded.
void drawFormatCredits (juce::Graphics& g, const PageDrawing& page)
{
    juce::StringArray rows{ pluginFormatCredits[1], pluginFormatCredits[3], pluginFormatCredits[6] };

    if (page.showFftCredit)
        rows.add (fftLibraryCredit);

    g.setColour (foregroundGrey.brighter (0.2f));
    drawRows (g, page.areas[creditsArea], rows, page.sizes[smallTextHeight]);
}

void drawNotices (juce::Graphics& g, const PageDrawing& page)
{
    g.setColour (foregroundGrey.darker (0.4f));
    drawRows (g, page.areas[noticesArea], { copyrightNotice, trademarkNotice }, page.sizes[smallTextHeight]);
}
} // namespace

//==============================================================================
DialogWindow::DialogWindow (const juce::String& title, juce::Colour backgroundColour, bool escapeCloses, float scale)
    : juce::DialogWindow (title, backgroundColour, escapeCloses, true, scale)
{
}

DialogWindow::~DialogWindow() = default;

void DialogWindow::focusLost (FocusChangeType) { dismissPage (*this); }

// The window must live on the heap, and nothing may touch it after this call.
void DialogWindow::closeButtonPressed() { delete this; }

void dismissPage (juce::Component& partOfThePage)
{
    auto* window = partOfThePage.findParentComponentOfClass<DialogWindow>();

    // The parent search skips the component itself, so focusLost, which passes the window, needs
    // this cast.
    if (window == nullptr)
        window = dynamic_cast<DialogWindow*> (&partOfThePage);

    // The false argument also accepts a window that is modal beneath another one. A second call
    // after the modal state has ended does nothing.
    if (window != nullptr && window->isCurrentlyModal (false))
        window->exitModalState (0);
}

//==============================================================================
std::unique_ptr<Animation::Strip> makeLogoAnimation()
{
    auto strip = std::make_unique<Animation::Strip> (resourceLoaders.image (aboutAnimationPng, aboutAnimationPngSize),
                                                     logoFrameHeight);
    strip->setUrl (makerWebAddress);
    return strip;
}

std::unique_ptr<Animation::ScrollingString> makeCreditsRoll()
{
    auto roll = std::make_unique<Animation::ScrollingString> (developerNames);
    // Only the typeface matters here: setScale sets the height later, when the page is laid out.
    roll->setFont (juce::Font (openSansRegular));
    return roll;
}

juce::Array<float> baseMetrics()
{
    juce::Array<float> sizes;
    // Sized first so that each set lands on its Metric index; on a shorter array JUCE's set would
    // append instead.
    sizes.resize (numMetrics);
    sizes.set (frameThickness, 4.0f);
    sizes.set (frameInset, 10.0f);
    sizes.set (margin, 24.0f);
    sizes.set (logoPadding, 10.0f);
    sizes.set (titleHeight, 24.0f);
    sizes.set (textHeight, 16.0f);
    sizes.set (smallTextHeight, 12.0f);
    sizes.set (gap, 5.0f);
    sizes.set (valueBoxHeight, 20.0f);
    sizes.set (cornerSize, 1.5f);
    return sizes;
}

juce::Rectangle<int> pageBounds (float uiScale)
{
    return { truncated (static_cast<float> (aboutBoxSize.width) * uiScale),
             truncated (static_cast<float> (aboutBoxSize.height) * uiScale) };
}

void layOutPage (juce::Rectangle<int> localBounds, float uiScale, const juce::Array<float>& baseSizes,
                 juce::Array<float>& sizes, juce::Array<juce::Rectangle<int>>& areas)
{
    // This empties the output before the base sizes are read, so the two must be separate arrays.
    sizes.clearQuick();

    for (const auto base : baseSizes)
        sizes.add (base * uiScale);

    areas.clearQuick();

    const auto marginSize = truncated (sizes[margin]);
    auto area = localBounds.reduced (marginSize);
    auto top = area.removeFromTop (area.getHeight() / 2);
    auto bottom = area;

    // removeFromLeft shrinks top, so what remains of it becomes the right column; its height is
    // unchanged and still serves for the logo below.
    auto left = top.removeFromLeft (static_cast<int> (top.getWidth() * 0.444));
    auto right = top;

    // For a page 400 high at scale 1: 400 - 48 = 352, half is 176, less two paddings of 10 gives
    // 156. The floor of 0 covers a page too small for the padding.
    const auto side = juce::jmax (0, top.getHeight() - 2 * truncated (sizes[logoPadding]));
    const auto logo = left.withSizeKeepingCentre (side, side);

    const auto productName = right.removeFromTop (truncated (sizes[titleHeight]));
    right.removeFromTop (truncated (sizes[textHeight]));
    const auto versionRow = right.removeFromTop (truncated (sizes[gap] + sizes[textHeight] + sizes[valueBoxHeight]));

    const auto notices = bottom.removeFromBottom (truncated (2.0f * sizes[smallTextHeight]));
    bottom.removeFromBottom (truncated (sizes[gap]));
    // Room for three format rows and the optional FFT credit; without that credit the last row
    // stays blank.
    const auto credits = bottom.removeFromBottom (truncated (4.0f * sizes[smallTextHeight]));
    const auto heading = bottom.removeFromTop (truncated (sizes[textHeight]));

    const auto namesInset = truncated (2.0f * sizes[gap]);
    bottom.removeFromTop (namesInset);
    bottom.removeFromBottom (namesInset);

    // Must follow the order of the Area enum, since readers index this list by its enumerators.
    areas.add (logo, productName, versionRow, notices, credits, heading, bottom);
}

void drawPage (juce::Graphics& g, juce::Rectangle<int> localBounds, const PageDrawing& page)
{
    // Until the first layout the list is short, and nothing is drawn.
    if (page.areas.size() < numAreas)
        return;

    const auto& sizes = page.sizes;

    g.setColour (accentOrange);
    // At scale 1 the frame covers 10 to 14 pixels from the edge, inside the margin of 24 that the
    // contents keep.
    g.drawRect (localBounds.toFloat().reduced (sizes[frameInset]), sizes[frameThickness]);

    // The product's display name, never squeezed.
    g.setFont (fontOf (openSansBold, sizes[titleHeight]));
    g.drawFittedText (juce::String ("Klavor Drovia").toUpperCase(), page.areas[productNameArea],
                      juce::Justification::centred, 1, 1.0f);

    drawLabelAndValue (g, page.areas[versionRowArea], versionLabel, versionString, sizes);
    drawFormatCredits (g, page);
    drawNotices (g, page);

    g.setFont (fontOf (openSansRegular, sizes[textHeight]));
    g.setColour (foregroundGrey);
    g.drawText (developedByText, page.areas[headingArea], juce::Justification::centred, true);
}
} // namespace Varnek::Klavor::About
