#include "gui/about/AboutPage.h"
#include "gui/PluginEditor.h"
#include "gui/presets/Opener.h"
#include "plugin/PluginProcessor.h"
#include "resources/About.h"
#include "resources/SharedResources.h"
#include "tests/gui/Driving.h"
#include "tests/gui/PanelTestHelpers.h"
#include "tests/gui/PresetTestTools.h"
#include "tests/support/GuiTestEnvironment.h"

#include <cmath>
#include <limits>
#include <set>
#include <utility>

namespace
{
using klavortest::GuiTest;
using Varnek::Klavor::About::DialogWindow;
using R = juce::Rectangle<int>;

// What the page needs of an editor: a component on screen with a UI scale.
// Like the editor, it ends the modal state of whatever is modal when it
// closes; it counts the calls it gets after that.
class FakeEditor : public juce::Component
{
public:
    explicit FakeEditor (float scale)
        : scale_ (scale)
    {
        alive().insert (this);
        // At the size of the nearest scale it could be shown at.
        const auto shown = std::isnan (scale) ? 1.0f : juce::jlimit (460.0f / 650.0f, 2.0f, scale);
        setSize (static_cast<int> (650.0f * shown), static_cast<int> (530.0f * shown));
        addToDesktop (0);
        setVisible (true);
    }

    ~FakeEditor() override
    {
        alive().erase (this);

        if (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->exitModalState (0);
    }

    float getUiScale() const
    {
        if (alive().count (this) == 0)
            ++callsAfterClosing;

        return scale_;
    }

    static inline int callsAfterClosing = 0;

private:
    static std::set<const FakeEditor*>& alive()
    {
        static std::set<const FakeEditor*> editors;
        return editors;
    }

    float scale_;
};

using Content = Varnek::Klavor::About::Content<FakeEditor>;

DialogWindow* openPage() { return dynamic_cast<DialogWindow*> (juce::Component::getCurrentlyModalComponent()); }

Content* contentOf (DialogWindow* window)
{
    return window == nullptr ? nullptr : dynamic_cast<Content*> (window->getContentComponent());
}

// A dismissed modal window is deleted from the message loop: runs it until
// the window is gone (the caller checks that it is).
void letItClose (const juce::Component::SafePointer<DialogWindow>& window)
{
    klavortest::pumpUntil ([&window] { return window == nullptr; });
}

TEST_F (GuiTest, AboutPageSizeFollowsTheEditorScale)
{
    struct Case
    {
        float scale;
        int width;
        int height;
    };

    // Whatever scale an editor gives, the page has the size of the nearest
    // scale the editor offers, the base size for NaN.
    const float infinity = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        { 1.0f, 460, 350 },     { 460.0f / 650.0f, 325, 247 },
        { 2.0f, 920, 700 },     { 919.0f / 650.0f, 650, 494 },
        { 0.01f, 325, 247 },    { 0.0f, 325, 247 },
        { -1.0f, 325, 247 },    { -infinity, 325, 247 },
        { 40.0f, 920, 700 },    { 1.0e30f, 920, 700 },
        { infinity, 920, 700 }, { std::numeric_limits<float>::quiet_NaN(), 460, 350 },
    };

    for (const auto& c : cases)
    {
        FakeEditor editor (c.scale);
        editor.setTopLeftPosition (30, 40);
        launchAboutDialog (&editor, false);

        auto* window = openPage();
        ASSERT_NE (window, nullptr) << "scale " << c.scale;
        auto* content = contentOf (window);
        ASSERT_NE (content, nullptr);

        EXPECT_EQ (content->getWidth(), c.width) << "scale " << c.scale;
        EXPECT_EQ (content->getHeight(), c.height) << "scale " << c.scale;
        EXPECT_EQ (window->getTitleBarHeight(), 0);
        EXPECT_TRUE (window->isAlwaysOnTop());
        EXPECT_FALSE (window->isResizable());

        // Centred over the editor.
        const auto offset = window->getScreenBounds().getCentre() - editor.getScreenBounds().getCentre();
        EXPECT_LE (std::abs (offset.x), 1) << "scale " << c.scale;
        EXPECT_LE (std::abs (offset.y), 1) << "scale " << c.scale;

        juce::Component::SafePointer<DialogWindow> closing (window);
        window->exitModalState (0);
        letItClose (closing);
    }
}

TEST_F (GuiTest, AboutPageAreas)
{
    struct Case
    {
        float scale;
        R areas[Varnek::Klavor::About::numAreas]; // logo, name, version, notices, credits, heading, names
    };

    const Case cases[] = {
        { 1.0f,
          { R (49, 34, 131, 131), R (206, 24, 230, 24), R (206, 64, 230, 41), R (24, 302, 412, 24),
            R (24, 249, 412, 48), R (24, 175, 412, 16), R (24, 201, 412, 38) } },
        { 2.0f,
          { R (99, 68, 262, 262), R (413, 48, 459, 48), R (413, 128, 459, 82), R (48, 604, 824, 48),
            R (48, 498, 824, 96), R (48, 350, 824, 32), R (48, 402, 824, 76) } },
        // Every length truncated on its own: 16.98 gives 16, 11.32 gives 11.
        { 460.0f / 650.0f,
          { R (34, 23, 93, 93), R (146, 16, 163, 16), R (146, 43, 163, 29), R (16, 215, 293, 16), R (16, 179, 293, 33),
            R (16, 123, 293, 11), R (16, 141, 293, 31) } },
    };

    for (const auto& c : cases)
    {
        FakeEditor editor (c.scale);
        Content content (&editor, false);

        ASSERT_EQ (content.getAreas().size(), Varnek::Klavor::About::numAreas);

        for (int i = 0; i < Varnek::Klavor::About::numAreas; ++i)
            EXPECT_EQ (content.getAreas()[i], c.areas[i]) << "scale " << c.scale << ", area " << i;

        EXPECT_EQ (content.getLogoAnimation().getBounds(), c.areas[Varnek::Klavor::About::logoArea]);
        EXPECT_EQ (content.getCreditsRoll().getBounds(), c.areas[Varnek::Klavor::About::namesArea]);
    }
}

// Rows of an image that hold any drawn pixel within the given columns.
int inkedRows (const juce::Image& image, R area)
{
    auto rows = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
            {
                ++rows;
                break;
            }

    return rows;
}

TEST_F (GuiTest, AboutPageDrawing)
{
    struct Case
    {
        float scale;
        bool showFftCredit;
        juce::Point<int> onFrame;
        juce::Point<int> outsideFrame;
        juce::Point<int> inValueBox;
        R fourthCreditRow;
        bool fourthRowInked;
    };

    const Case cases[] = {
        { 1.0f, false, { 12, 175 }, { 8, 175 }, { 210, 95 }, R (24, 285, 412, 12), false },
        { 1.0f, true, { 12, 175 }, { 8, 175 }, { 210, 95 }, R (24, 285, 412, 12), true },
        { 2.0f, false, { 24, 350 }, { 17, 350 }, { 420, 190 }, R (48, 570, 824, 24), false },
    };

    for (const auto& c : cases)
    {
        FakeEditor editor (c.scale);
        Content content (&editor, c.showFftCredit);
        const auto image = content.createComponentSnapshot (content.getLocalBounds(), false);

        EXPECT_TRUE (klavortest::samePixel (image.getPixelAt (c.onFrame.x, c.onFrame.y), accentOrange))
            << "scale " << c.scale;
        EXPECT_EQ (image.getPixelAt (c.outsideFrame.x, c.outsideFrame.y).getAlpha(), 0) << "scale " << c.scale;
        EXPECT_TRUE (
            klavortest::samePixel (image.getPixelAt (c.inValueBox.x, c.inValueBox.y), foregroundGrey.withAlpha (0.15f)))
            << "scale " << c.scale;

        // The credits: three rows always, the library's as a fourth only when asked for.
        EXPECT_EQ (inkedRows (image, c.fourthCreditRow) > 0, c.fourthRowInked)
            << "scale " << c.scale << ", fft credit " << c.showFftCredit;
        EXPECT_GT (inkedRows (image, content.getAreas()[Varnek::Klavor::About::noticesArea]), 0);
        EXPECT_GT (inkedRows (image, content.getAreas()[Varnek::Klavor::About::productNameArea]), 0);
        EXPECT_GT (inkedRows (image, content.getAreas()[Varnek::Klavor::About::headingArea]), 0);
    }
}

TEST_F (GuiTest, AboutPageClosesOnEscapeAClickOrLostFocus)
{
    struct Case
    {
        const char* gesture;
        std::function<void (DialogWindow&, Content&)> act;
        bool closes;
    };

    const Case cases[] = {
        { "Escape",
          [] (DialogWindow& w, Content&)
          { static_cast<juce::Component&> (w).keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); },
          true },
        { "click on the page",
          [] (DialogWindow&, Content& c) {
              klavortest::click (c, { 5.0f, 5.0f });
          },
          true },
        { "modal state ended", [] (DialogWindow& w, Content&) { w.exitModalState (0); }, true },
        { "focus lost", [] (DialogWindow& w, Content&) { w.focusLost (juce::Component::focusChangedByMouseClick); },
          true },
        { "close button", [] (DialogWindow& w, Content&) { w.closeButtonPressed(); }, true },
        { "click on the names",
          [] (DialogWindow&, Content& c) {
              klavortest::click (c.getCreditsRoll(), { 5.0f, 5.0f });
          },
          false },
        { "click on the animation",
          [] (DialogWindow&, Content& c) {
              klavortest::click (c.getLogoAnimation(), { 5.0f, 5.0f });
          },
          false },
        { "another key",
          [] (DialogWindow& w, Content&) { static_cast<juce::Component&> (w).keyPressed (juce::KeyPress ('a')); },
          false },
    };

    for (const auto& c : cases)
    {
        klavortest::RecordingOpener opener;
        const Varnek::ScopedOpener scope (opener);

        FakeEditor editor (1.0f);
        launchAboutDialog (&editor, false);

        juce::Component::SafePointer<DialogWindow> window (openPage());
        ASSERT_NE (window, nullptr) << c.gesture;
        c.act (*window, *contentOf (window));
        // A page that stays open is given what the gesture posted, to go all the same.
        if (c.closes)
            letItClose (window);
        else
            ASSERT_TRUE (klavortest::deliverPendingMessages());

        EXPECT_EQ (window == nullptr, c.closes) << c.gesture;
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent() == nullptr, c.closes) << c.gesture;

        // Only the animation opens the maker's web site.
        const auto clickedAnimation = juce::String (c.gesture) == "click on the animation";
        EXPECT_EQ (opener.opened, clickedAnimation ? juce::StringArray (makerWebAddress) : juce::StringArray())
            << c.gesture;

        if (window != nullptr)
        {
            window->exitModalState (0);
            letItClose (window);
        }
    }
}

TEST_F (GuiTest, AboutPageOutlivesItsEditor)
{
    FakeEditor::callsAfterClosing = 0;
    auto editor = std::make_unique<FakeEditor> (2.0f);
    launchAboutDialog (editor.get(), false);

    juce::Component::SafePointer<DialogWindow> window (openPage());
    ASSERT_NE (window, nullptr);
    juce::Component::SafePointer<Content> content (contentOf (window));
    const auto areas = content->getAreas();

    // The editor goes while the page is still there, until the message loop deletes it.
    editor.reset();
    ASSERT_NE (content, nullptr);

    content->setSize (content->getWidth() + 1, content->getHeight());
    content->setSize (content->getWidth() - 1, content->getHeight());
    content->createComponentSnapshot (content->getLocalBounds());
    content->getLogoAnimation().timerCallback();
    content->getCreditsRoll().timerCallback();

    EXPECT_EQ (FakeEditor::callsAfterClosing, 0);
    EXPECT_EQ (content->getAreas(), areas) << "keeps the scale it last read";

    letItClose (window);
    EXPECT_EQ (window, nullptr);
}

TEST_F (GuiTest, AboutPageUsesTheEditorWidthWithoutAScale)
{
    // A plain component as the editor: its width over 650 is the scale.
    juce::Component editor;
    editor.setSize (1300, 1060);
    Varnek::Klavor::About::Content<juce::Component> content (&editor, false);
    EXPECT_EQ (content.getWidth(), 920);
    EXPECT_EQ (content.getHeight(), 700);
}
//==============================================================================
// The page over the product's editor, opened by the top bar's logo.
class AboutOverEditorTest : public GuiTest
{
protected:
    using Size = std::pair<int, int>; // width, height

    static Size sizeOf (const juce::Component& c) { return { c.getWidth(), c.getHeight() }; }

    using Editor = KlavorDroviaAudioProcessorEditor;
    using EditorContent = Varnek::Klavor::About::Content<Editor>;

    std::unique_ptr<Editor> openEditor (int width, int height)
    {
        auto editor = std::make_unique<Editor> (processor_);
        editor->setSize (width, height);
        return editor;
    }

    static juce::Component::SafePointer<DialogWindow> clickLogo (Editor& editor)
    {
        klavortest::mouse::click (*editor.topPanel_->logoButton_);
        return openPage();
    }

    // The size of the page the logo opens, (0, 0) when none opens; the page is
    // closed again.
    static Size pageSizeOver (Editor& editor)
    {
        auto window = clickLogo (editor);

        if (window == nullptr || window->getContentComponent() == nullptr)
            return {};

        const auto size = sizeOf (*window->getContentComponent());
        window->exitModalState (0);
        letItClose (window);
        EXPECT_EQ (window, nullptr);
        return size;
    }

    // The processor's own state with SCALE's value replaced by the text,
    // given back as a host restores it.
    void restoreScale (const char* text)
    {
        juce::MemoryBlock state;
        processor_.getStateInformation (state);
        auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        ASSERT_NE (xml, nullptr);
        auto* scale = xml->getChildByAttribute (idKey, scaleKey);
        ASSERT_NE (scale, nullptr);
        scale->setAttribute (valueKey, text);
        juce::AudioProcessor::copyXmlToBinary (*xml, state);
        processor_.setStateInformation (state.getData(), (int) state.getSize());
    }

    KlavorDroviaAudioProcessor processor_;
};

TEST_F (AboutOverEditorTest, LogoOpensThePageAtTheEditorScale)
{
    struct Case
    {
        int editorWidth;
        int editorHeight;
        int pageWidth;
        int pageHeight;
    };

    const Case cases[] = { { 460, 375, 325, 247 }, { 650, 530, 460, 350 }, { 1300, 1060, 920, 700 } };

    for (const auto& c : cases)
    {
        auto editor = openEditor (c.editorWidth, c.editorHeight);
        auto window = clickLogo (*editor);
        ASSERT_NE (window, nullptr) << c.editorWidth;

        auto* content = dynamic_cast<EditorContent*> (window->getContentComponent());
        ASSERT_NE (content, nullptr);
        EXPECT_EQ (content->getWidth(), c.pageWidth) << c.editorWidth;
        EXPECT_EQ (content->getHeight(), c.pageHeight) << c.editorWidth;

        window->exitModalState (0);
        letItClose (window);
        EXPECT_EQ (window, nullptr);
    }
}

// A state restored while the editor is open (a host's undo or preset) may hold
// any SCALE. It is kept as 0 (the default size) or as a scale the editor
// offers: the open editor keeps its size, the page opened over it takes that
// size's scale, and the next editor opens at the kept scale.
TEST_F (AboutOverEditorTest, RestoredScaleIsKeptWithinTheEditorSizes)
{
    struct Case
    {
        const char* text; // SCALE's value in the state
        float kept;
        Size reopened;
        Size pageOverReopened;
    };

    const float smallest = 460.0f / 650.0f;
    const Case cases[] = {
        { "nan", 0.0f, { 650, 530 }, { 460, 350 } },     { "0", 0.0f, { 650, 530 }, { 460, 350 } },
        { "0.01", 0.0f, { 650, 530 }, { 460, 350 } },    { "0.49", 0.0f, { 650, 530 }, { 460, 350 } },
        { "0.5", smallest, { 460, 375 }, { 325, 247 } }, { "1", 1.0f, { 650, 530 }, { 460, 350 } },
        { "2", 2.0f, { 1300, 1060 }, { 920, 700 } },     { "40", 2.0f, { 1300, 1060 }, { 920, 700 } },
        { "1e9", 2.0f, { 1300, 1060 }, { 920, 700 } },   { "1e30", 2.0f, { 1300, 1060 }, { 920, 700 } },
        { "-1", 0.0f, { 650, 530 }, { 460, 350 } },      { "inf", 0.0f, { 650, 530 }, { 460, 350 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        auto editor = openEditor (919, 749);
        restoreScale (c.text);
        EXPECT_EQ (processor_.uiScale_.load(), c.kept);
        EXPECT_EQ (sizeOf (*editor), Size (919, 749));
        EXPECT_EQ (pageSizeOver (*editor), Size (650, 494));
        editor.reset();

        Editor reopened (processor_);
        EXPECT_EQ (sizeOf (reopened), c.reopened);
        EXPECT_EQ (pageSizeOver (reopened), c.pageOverReopened);
    }
}

// A host may give the editor any size (JUCE's VST3 client passes the host's
// size on unchecked). Outside its limits the editor draws at the nearest scale
// it offers and keeps that scale, and the page opened over it has that
// scale's size: never empty, never larger than at the largest editor.
TEST_F (AboutOverEditorTest, HostSizeOutsideTheLimits)
{
    struct Case
    {
        Size hostSize;
        float scale;
        Size page;
    };

    const Case cases[] = {
        { { 0, 0 }, 460.0f / 650.0f, { 325, 247 } },
        { { 100, 82 }, 460.0f / 650.0f, { 325, 247 } },
        { { 5000, 4076 }, 2.0f, { 920, 700 } },
        { { 919, 749 }, 919.0f / 650.0f, { 650, 494 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::PrintToString (c.hostSize));
        auto editor = openEditor (650, 530);
        editor->setSize (c.hostSize.first, c.hostSize.second);
        EXPECT_FLOAT_EQ (processor_.uiScale_.load(), c.scale);
        EXPECT_EQ (editor->topPanel_->getTransform(), juce::AffineTransform::scale (c.scale));
        EXPECT_EQ (pageSizeOver (*editor), c.page);
    }
}

TEST_F (AboutOverEditorTest, ResizingOrClosingTheEditorClosesThePage)
{
    struct Case
    {
        const char* what;
        std::function<void (std::unique_ptr<Editor>&)> event;
    };

    const Case cases[] = {
        { "resize", [] (std::unique_ptr<Editor>& e) { e->setSize (919, 749); } },
        { "close", [] (std::unique_ptr<Editor>& e) { e.reset(); } },
    };

    for (const auto& c : cases)
    {
        auto editor = openEditor (650, 530);
        auto window = clickLogo (*editor);
        ASSERT_NE (window, nullptr) << c.what;
        juce::Component::SafePointer<EditorContent> content (
            dynamic_cast<EditorContent*> (window->getContentComponent()));
        const auto areas = content->getAreas();

        c.event (editor);

        // Until the message loop deletes it, the page still lays itself out
        // and draws; without its editor it keeps the scale it had.
        ASSERT_NE (content, nullptr) << c.what;
        content->setSize (content->getWidth() + 1, content->getHeight());
        content->setSize (content->getWidth() - 1, content->getHeight());
        content->createComponentSnapshot (content->getLocalBounds());

        if (editor == nullptr)
        {
            EXPECT_EQ (content->getAreas(), areas);
        }

        letItClose (window);
        EXPECT_EQ (window, nullptr) << c.what;
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr) << c.what;
    }
}
} // namespace

namespace
{
// Text rows as the page lays them out, each row centred in its own band of
// the area, in the page's colour: drawn here from the texts a user must read,
// to be compared with the page's pixels.
juce::Image inkOfRows (juce::Rectangle<int> bounds, R area, const juce::StringArray& rows,
                       const juce::Typeface::Ptr& typeface, float rowHeight, bool fitted, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
    juce::Graphics g (image);
    juce::Font font (typeface);
    font.setHeight (rowHeight);
    g.setFont (font);
    g.setColour (colour);

    for (const auto& text : rows)
    {
        const auto band = fitted ? area : area.removeFromTop (static_cast<int> (rowHeight));

        if (fitted)
            g.drawFittedText (text, band, juce::Justification::centred, 1, 1.0f);
        else
            g.drawText (text, band, juce::Justification::centred, true);
    }

    return image;
}

int pixelsThatDiffer (const juce::Image& a, const juce::Image& b, R area)
{
    int differing = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (!klavortest::samePixel (a.getPixelAt (x, y), b.getPixelAt (x, y), 8))
                ++differing;

    return differing;
}

// What the page says: the product's name in capitals, the format credits
// (VST, AU, AAX) and the notices, copyright first.
TEST_F (GuiTest, AboutPageTexts)
{
    using namespace Varnek::Klavor::About;

    FakeEditor editor (1.0f);
    Content content (&editor, false);
    const auto bounds = content.getLocalBounds();
    const auto page = content.createComponentSnapshot (bounds, false);
    const auto& areas = content.getAreas();
    constexpr float small = 12.0f; // the small text's height at scale 1

    const auto year = juce::String (juce::Time::getCurrentTime().getYear());

    struct Case
    {
        const char* name;
        int area;
        juce::StringArray rows;
        const juce::Typeface::Ptr* typeface;
        float height;
        bool fitted;
        juce::Colour colour;
    };

    const Case cases[] = {
        { "product name", productNameArea, { "KLAVOR DROVIA" }, &openSansBold, 24.0f, true, accentOrange },
        { "format credits",
          creditsArea,
          { "VST by Steinberg Media Technologies, GmbH.", "AU by Apple Computer, Inc.",
            "AAX by Avid Technology, Inc." },
          &openSansRegular,
          small,
          false,
          foregroundGrey.brighter (0.2f) },
        { "notices",
          noticesArea,
          { juce::String (juce::CharPointer_UTF8 ("Copyright \xc2\xa9 ")) + year + " " + companyName
                + ". All rights reserved.",
            "Klavor Drovia is a trademark of " + companyName + "." },
          &openSansRegular,
          small,
          false,
          foregroundGrey.darker (0.4f) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto area = areas[c.area];
        const auto expected = inkOfRows (bounds, area, c.rows, *c.typeface, c.height, c.fitted, c.colour);
        ASSERT_GT (inkedRows (expected, area), 0);
        EXPECT_EQ (pixelsThatDiffer (page, expected, area), 0);
    }
}
} // namespace
