#pragma once

#include "gui/EditorSize.h"
#include "gui/about/Animations.h"

#include <type_traits>

namespace Varnek::Klavor::About
{
// The page's lengths at UI scale 1, in the order of Content's size tables.
enum Metric
{
    frameThickness,
    frameInset,
    margin,
    logoPadding,
    titleHeight,
    textHeight,
    smallTextHeight,
    gap,
    valueBoxHeight,
    cornerSize,
    numMetrics
};

// The layout rectangles, in the order of Content's area list.
enum Area
{
    logoArea,
    productNameArea,
    versionRowArea,
    noticesArea,
    creditsArea,
    headingArea,
    namesArea,
    numAreas
};

// A borderless modal window that closes itself when it loses the keyboard focus.
class DialogWindow : public juce::DialogWindow
{
public:
    DialogWindow (const juce::String& title, juce::Colour backgroundColour, bool escapeCloses, float scale);
    ~DialogWindow() override;

    void focusLost (FocusChangeType) override;
    void closeButtonPressed() override;
};

// Ends the modal state of the About window that holds the component, which
// then deletes itself; does nothing when that window is not modal. Only this
// window is closed: an alert raised over the page keeps its own modal state.
void dismissPage (juce::Component& partOfThePage);

// The animation strip, the developers' names and the page's texts, drawn in
// the style of the page.
std::unique_ptr<Animation::Strip> makeLogoAnimation();
std::unique_ptr<Animation::ScrollingString> makeCreditsRoll();

struct PageDrawing
{
    const juce::Array<float>& sizes;
    const juce::Array<juce::Rectangle<int>>& areas;
    bool showFftCredit;
};

void drawPage (juce::Graphics&, juce::Rectangle<int> localBounds, const PageDrawing&);

// Lays out the page for its size and scale: fills sizes with the metrics at
// that scale and areas with the layout rectangles.
void layOutPage (juce::Rectangle<int> localBounds, float uiScale, const juce::Array<float>& baseSizes,
                 juce::Array<float>& sizes, juce::Array<juce::Rectangle<int>>& areas);

juce::Array<float> baseMetrics();

// The page's size at a UI scale (one the editor offers, uiScaleOf): the
// unscaled box times the scale, truncated.
juce::Rectangle<int> pageBounds (float uiScale);

// The editor's UI scale: its getUiScale where it has one, else its width over
// the base width; whatever the editor gives, the nearest scale the editor
// offers (the base scale for NaN), so every length of the page stays a few
// hundred pixels.
template <typename E, typename = void>
struct HasUiScale : std::false_type
{
};

template <typename E>
struct HasUiScale<E, std::void_t<decltype (std::declval<const E&>().getUiScale())>> : std::true_type
{
};

template <typename E>
float uiScaleOf (const E& editor)
{
    if constexpr (HasUiScale<E>::value)
        return EditorSize::withinLimits (editor.getUiScale());
    else
        return EditorSize::withinLimits (static_cast<float> (editor.getWidth())
                                         / static_cast<float> (EditorSize::baseWidth));
}

//==============================================================================
// The About page's content: logo animation (a click opens the maker's web
// site), product name and version, the developers' names rolling by, the
// format credits and the notices. Sized and laid out from the editor's UI
// scale. The editor may close while the page is open: the page then keeps
// the last scale it read.
template <typename E>
class Content : public juce::Component
{
public:
    Content (E* editor, bool showFftCredit)
        : editor_ (editor)
        , baseSizes_ (baseMetrics())
        , showFftCredit_ (showFftCredit)
    {
        lastScale_ = currentScale();

        strip_ = makeLogoAnimation();
        addAndMakeVisible (*strip_);

        creditsRoll_ = makeCreditsRoll();
        addAndMakeVisible (*creditsRoll_);

        sizes_ = baseSizes_;
        setSize (pageBounds (lastScale_).getWidth(), pageBounds (lastScale_).getHeight());
    }

    const juce::Array<juce::Rectangle<int>>& getAreas() const { return areas_; }
    Animation::Strip& getLogoAnimation() { return *strip_; }
    Animation::ScrollingString& getCreditsRoll() { return *creditsRoll_; }

    void paint (juce::Graphics& g) override
    {
        drawPage (g, getLocalBounds(), PageDrawing{ sizes_, areas_, showFftCredit_ });
    }

    void resized() override
    {
        lastScale_ = currentScale();
        layOutPage (getLocalBounds(), lastScale_, baseSizes_, sizes_, areas_);

        strip_->setBounds (areas_[logoArea]);
        creditsRoll_->setBounds (areas_[namesArea]);
        creditsRoll_->setScale (lastScale_);
    }

    void mouseDown (const juce::MouseEvent&) override { dismissPage (*this); }

private:
    float currentScale() const
    {
        if (auto* editor = editor_.getComponent())
            return uiScaleOf (*static_cast<const E*> (editor));

        return lastScale_;
    }

    juce::Component::SafePointer<E> editor_;
    juce::Array<juce::Rectangle<int>> areas_;
    std::unique_ptr<Animation::Strip> strip_;
    std::unique_ptr<Animation::ScrollingString> creditsRoll_;
    juce::Array<float> baseSizes_;
    juce::Array<float> sizes_;
    bool showFftCredit_;
    float lastScale_ = 1.0f;

    JUCE_DECLARE_NON_COPYABLE (Content)
};
} // namespace Varnek::Klavor::About

// Opens the About page over the editor. Returns at once: the page runs
// modally and deletes itself when it is dismissed.
template <typename E>
void launchAboutDialog (E* editor, bool showFftCredit)
{
    using namespace Varnek::Klavor::About;

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = {};
    options.dialogBackgroundColour = juce::Colours::black;
    options.content.setOwned (new Content<E> (editor, showFftCredit));
    options.componentToCentreAround = editor;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;

    const auto desktopScale =
        editor != nullptr ? juce::Component::getApproximateScaleFactorForComponent (editor) : 1.0f;

    auto* window = new DialogWindow (options.dialogTitle, options.dialogBackgroundColour,
                                     options.escapeKeyTriggersCloseButton, desktopScale);
    window->setUsingNativeTitleBar (options.useNativeTitleBar);
    window->setAlwaysOnTop (true);
    // No title bar before the window fits itself to the page: taken away
    // afterwards, its height would be added to the page.
    window->setTitleBarHeight (0);
    window->setContentOwned (options.content.release(), true);
    window->centreAroundComponent (options.componentToCentreAround, window->getWidth(), window->getHeight());
    window->setResizable (options.resizable, options.useBottomRightCornerResizer);
    window->enterModalState (true, nullptr, true);
}
