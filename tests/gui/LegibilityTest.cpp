#include "gui/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "tests/gui/GuiChecks.h"
#include "tests/support/GuiTestEnvironment.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

// What a user reads at every size: the settings strip's value bubbles inside
// the window and as large as the face's, and small text whose "i" keeps its
// dot apart from its stem.
namespace
{
using Editor = KlavorDroviaAudioProcessorEditor;
using Processor = KlavorDroviaAudioProcessor;
using klavortest::mouse::centreOf;

class LegibilityTest : public klavortest::GuiTest
{
protected:
    std::unique_ptr<Editor> openAt (int width)
    {
        processor_.uiScale_ = (float) width / (float) Editor::baseWidth;
        return std::make_unique<Editor> (processor_);
    }

    Processor processor_;
};

// Presses a knob: its value bubble opens, as while the user drags it.
juce::Component* pressForBubble (juce::Slider& knob)
{
    const auto at = centreOf (knob);
    knob.mouseDown (klavortest::mouse::event (knob, at, juce::ModifierKeys::leftButtonModifier, at));
    return knob.getCurrentPopupDisplay();
}

// The bubble's font height in the editor's pixels.
float textHeightOnEditor (Editor& editor, juce::Slider& knob, juce::Component& bubble)
{
    const auto unit = editor.getLocalArea (&bubble, juce::Rectangle<float> (0.0f, 0.0f, 100.0f, 100.0f));
    return knob.getLookAndFeel().getSliderPopupFont (knob).getHeight() * unit.getHeight() / 100.0f;
}

void release (juce::Slider& knob)
{
    const auto at = centreOf (knob);
    knob.mouseUp (klavortest::mouse::event (knob, at, juce::ModifierKeys::leftButtonModifier, at));
}

TEST_F (LegibilityTest, StripReadoutsAreBubblesInsideTheEditorAtEverySize)
{
    processor_.settingsVisible_ = true;
    // The widest texts each knob shows.
    *processor_.inputVolParam_ = 0.25f;
    *processor_.dryWetParam_ = 0.5f;

    for (const int width : { 460, 650, 1300 })
    {
        SCOPED_TRACE (width);
        auto editor = openAt (width);
        ASSERT_EQ (editor->getWidth(), width);
        auto& strip = *editor->settingsPanel_;

        // A face knob's bubble, for the height of its text on the screen.
        auto& faceKnob = *editor->gainKnob_;
        auto* faceBubble = pressForBubble (faceKnob);
        ASSERT_NE (faceBubble, nullptr);
        const auto faceText = textHeightOnEditor (*editor, faceKnob, *faceBubble);
        release (faceKnob);
        // Never smaller on the screen than at the base size: 14 pixels.
        EXPECT_GE (faceText, 13.99f);

        for (auto* knob : { strip.inputKnob_.get(), strip.dryWetKnob_.get() })
        {
            auto* bubble = pressForBubble (*knob);
            ASSERT_NE (bubble, nullptr);
            EXPECT_FALSE (bubble->isOnDesktop());
            EXPECT_TRUE (editor->isParentOf (bubble));

            const auto onEditor = editor->getLocalArea (bubble, bubble->getLocalBounds());
            EXPECT_TRUE (editor->getLocalBounds().contains (onEditor))
                << onEditor.toString() << " in " << editor->getLocalBounds().toString();

            // Below its knob, its arrow on the knob's lower edge, its text as large as the face's.
            const auto knobArea = editor->getLocalArea (knob, knob->getLocalBounds());
            EXPECT_GT (onEditor.getCentreY(), knobArea.getBottom());
            EXPECT_GE (onEditor.getY(), knobArea.getBottom() - 10);
            EXPECT_NEAR (textHeightOnEditor (*editor, *knob, *bubble), faceText, 0.5f);
            EXPECT_LT (onEditor.getX(), knobArea.getCentreX());
            EXPECT_GT (onEditor.getRight(), knobArea.getCentreX());

            release (*knob);
        }
    }
}

//==============================================================================
juce::Component* findCornerResizer (Editor& editor)
{
    for (auto* child : editor.getChildren())
        if (dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr)
            return child;

    return nullptr;
}

TEST_F (LegibilityTest, CornerResizerShowsOnTheFace)
{
    auto editor = openAt (Editor::baseWidth);
    auto* corner = findCornerResizer (*editor);
    ASSERT_NE (corner, nullptr);

    const auto image = klavortest::snapshot (*editor);
    const auto area = corner->getBounds();
    float brightest = 0.0f;
    klavortest::forEachPixel (image, area,
                              [&] (juce::Colour c) { brightest = std::max (brightest, c.getPerceivedBrightness()); });

    // The face there is near black (about #0a0a0a).
    EXPECT_GT (brightest, 0.35f);
}

TEST_F (LegibilityTest, CornerFollowsStraightDragsAtTheFixedRatio)
{
    struct Case
    {
        float dx, dy;
    };

    const Case cases[] = { { -100.0f, 0.0f }, { 0.0f, -80.0f },   { 120.0f, 0.0f },
                           { 0.0f, 90.0f },   { -60.0f, -10.0f }, { 10.0f, 70.0f } };
    const double ratio = (double) ((float) Editor::baseWidth / (float) Editor::baseHeight);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.dx) + ", " + juce::String (c.dy));
        auto editor = openAt (Editor::baseWidth);
        auto* corner = findCornerResizer (*editor);
        ASSERT_NE (corner, nullptr);

        const juce::Point<float> from (5.0f, 5.0f);
        const juce::Point<float> to (from.x + c.dx, from.y + c.dy);
        corner->mouseDown (klavortest::mouse::event (*corner, from, juce::ModifierKeys::leftButtonModifier, from));
        corner->mouseDrag (klavortest::mouse::event (*corner, to, juce::ModifierKeys::leftButtonModifier, from));
        corner->mouseUp (klavortest::mouse::event (*corner, to, juce::ModifierKeys(), from));

        // The side that moved further leads; the other follows at the ratio.
        if (std::abs (c.dx) / Editor::baseWidth >= std::abs (c.dy) / Editor::baseHeight)
        {
            EXPECT_EQ (editor->getWidth(), Editor::baseWidth + (int) c.dx);
            EXPECT_EQ (editor->getHeight(), juce::roundToInt (editor->getWidth() / ratio));
        }
        else
        {
            EXPECT_EQ (editor->getHeight(), Editor::baseHeight + (int) c.dy);
            EXPECT_EQ (editor->getWidth(), juce::roundToInt (editor->getHeight() * ratio));
        }

        EXPECT_EQ (editor->getPosition(), juce::Point<int>()) << "the top-left corner stays";
    }
}

//==============================================================================
// Connected runs of "ink" (pixels whose brightness differs from the
// background's by more than a share of the text's contrast), 8-connected.
struct InkBlob
{
    juce::Rectangle<int> bounds;
};

std::vector<InkBlob> findInk (const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());
    std::vector<float> brightness ((size_t) (area.getWidth() * area.getHeight()));
    const auto at = [&area] (int x, int y) { return (size_t) ((y - area.getY()) * area.getWidth() + x - area.getX()); };

    // The background is the area's darkest colour; the text is lighter.
    float darkest = 1.0f, lightest = 0.0f;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto b = image.getPixelAt (x, y).getPerceivedBrightness();
            brightness[at (x, y)] = b;
            darkest = std::min (darkest, b);
            lightest = std::max (lightest, b);
        }

    // A gap that keeps less than 35 % of the text's contrast reads as a gap.
    const auto threshold = darkest + 0.35f * (lightest - darkest);
    std::vector<bool> seen (brightness.size(), false);
    std::vector<InkBlob> blobs;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            if (seen[at (x, y)] || brightness[at (x, y)] <= threshold)
                continue;

            juce::Rectangle<int> bounds (x, y, 1, 1);
            std::vector<juce::Point<int>> todo{ { x, y } };
            seen[at (x, y)] = true;

            while (!todo.empty())
            {
                const auto p = todo.back();
                todo.pop_back();
                bounds = bounds.getUnion ({ p.x, p.y, 1, 1 });

                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                    {
                        const juce::Point<int> q (p.x + dx, p.y + dy);
                        if (area.contains (q) && !seen[at (q.x, q.y)] && brightness[at (q.x, q.y)] > threshold)
                        {
                            seen[at (q.x, q.y)] = true;
                            todo.push_back (q);
                        }
                    }
            }

            blobs.push_back ({ bounds });
        }

    return blobs;
}

// Dots standing apart above a stem: small blobs with a taller blob right
// under them, its top below the dot's bottom.
int separateDots (const juce::Image& image, juce::Rectangle<int> area)
{
    const auto blobs = findInk (image, area);
    int dots = 0;

    for (const auto& dot : blobs)
    {
        if (dot.bounds.getHeight() > 4 || dot.bounds.getWidth() > 4)
            continue;

        for (const auto& stem : blobs)
            if (stem.bounds.getHeight() >= 2 * dot.bounds.getHeight() && stem.bounds.getY() > dot.bounds.getBottom()
                && stem.bounds.getY() - dot.bounds.getBottom() <= 3
                && stem.bounds.getHorizontalRange().intersects (dot.bounds.getHorizontalRange()))
            {
                ++dots;
                break;
            }
    }

    return dots;
}

TEST_F (LegibilityTest, PresetNameKeepsTheDotsOfItsIApart)
{
    auto editor = openAt (Editor::baseWidth);
    auto& combo = *editor->topPanel_->presetList_->comboBox_;
    combo.setText ("Distortion", juce::dontSendNotification);

    const auto image = klavortest::snapshot (*editor);
    const auto area = editor->getLocalArea (&combo, combo.getLocalBounds());
    EXPECT_EQ (separateDots (image, area), 2);
}

TEST_F (LegibilityTest, MenuItemsKeepTheDotsOfTheirIApart)
{
    auto editor = openAt (Editor::baseWidth);
    editor->setTopLeftPosition (100, 100);
    editor->addToDesktop (0);
    editor->setVisible (true);
    editor->topPanel_->presetMenu_->showPresetMenu();

    // The menu window is made at once; it may close by itself when the
    // virtual display gives it no focus, so it is held by a safe pointer.
    juce::Component::SafePointer<juce::Component> menu (juce::Component::getCurrentlyModalComponent());
    ASSERT_TRUE (klavortest::pumpUntil (
        [&menu]
        {
            menu = juce::Component::getCurrentlyModalComponent();
            return menu != nullptr;
        }));
    ASSERT_NE (menu, nullptr);

    // "Visit Varnek" and "User Interface Size": three of them.
    const auto image = klavortest::snapshot (*menu);
    EXPECT_EQ (separateDots (image, image.getBounds()), 3);

    if (menu != nullptr)
        menu->exitModalState (0);
    ASSERT_TRUE (klavortest::deliverPendingMessages());
    editor->removeFromDesktop();
}
// At the smallest size the settings strip's texts keep capitals at least 8
// pixels high on the screen, and its row still fits the strip without
// overlaps at every size.
TEST_F (LegibilityTest, StripTextsStayReadableAtTheSmallestSize)
{
    processor_.settingsVisible_ = true;

    for (const int width : { 460, 650, 1300 })
    {
        SCOPED_TRACE (width);
        auto editor = openAt (width);
        auto& strip = *editor->settingsPanel_;

        std::vector<juce::Component*> row{ strip.inputLabel_.get(), strip.inputKnob_.get(), strip.meter_.get(),
                                           strip.ovLabel_.get() };
        for (auto& toggle : strip.oversamplingToggles_)
            row.push_back (toggle.get());
        row.insert (row.end(), { strip.dryLabel_.get(), strip.dryWetKnob_.get(), strip.wetLabel_.get() });

        for (size_t i = 0; i < row.size(); ++i)
        {
            EXPECT_TRUE (strip.getLocalBounds().contains (row[i]->getBounds())) << i;
            if (i > 0)
            {
                EXPECT_LE (row[i - 1]->getRight(), row[i]->getX()) << i;
            }
        }

        if (width != Editor::minimumWidth)
            continue;

        // Rows of ink brighter than the translucent black, in the editor's pixels.
        const auto image = klavortest::snapshot (*editor);
        const auto inkHeight = [&] (juce::Component& c, int trimBottom)
        {
            const auto [first, last] = klavortest::brightRows (
                image, editor->getLocalArea (&strip, c.getBounds().withTrimmedBottom (trimBottom)));
            return first < 0 ? 0 : last - first + 1;
        };

        for (auto* label :
             { strip.inputLabel_.get(), strip.ovLabel_.get(), strip.dryLabel_.get(), strip.wetLabel_.get() })
            EXPECT_GE (inkHeight (*label, 0), 8) << label->getText();
        // "OFF", the capitals among the toggles, above its bar.
        EXPECT_GE (inkHeight (*strip.oversamplingToggles_[0], 8), 8);
    }
}
} // namespace

//==============================================================================
// The preset name's label inside the browser's combo box.
juce::Label& nameLabelOf (juce::ComboBox& combo)
{
    for (auto* child : combo.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return *label;

    throw std::runtime_error ("the combo box has no label");
}

// The union of the ink in an area of the editor's snapshot.
juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Rectangle<int> area)
{
    juce::Rectangle<int> all;
    for (const auto& blob : findInk (image, area))
        all = all.isEmpty() ? blob.bounds : all.getUnion (blob.bounds);
    return all;
}

// The top bar's texts, the preset name and the A/B letters, keep their base
// size on the screen below the base size, and fit their boxes clear of the
// bar's other controls at every size; at the smallest size their capitals
// are at least 8 pixels high.
TEST_F (LegibilityTest, TopBarTextsStayReadableAtTheSmallestSize)
{
    for (const int width : { 460, 650, 1300 })
    {
        SCOPED_TRACE (width);
        auto editor = openAt (width);
        auto& top = *editor->topPanel_;
        auto& browser = *top.presetList_;
        auto& combo = *browser.comboBox_;
        combo.setText ("Distortion*", juce::dontSendNotification);
        auto& page = *top.channelPage_;
        const auto scale = (float) width / (float) Editor::baseWidth;

        // In the top bar's own (650 x 30) pixels.
        const auto inTop = [&top] (juce::Component& c) { return top.getLocalArea (&c, c.getLocalBounds()); };

        auto& label = nameLabelOf (combo);
        const auto nameFont = label.getLookAndFeel().getLabelFont (label);
        const auto nameArea = top.getLocalArea (&label, label.getBorderSize().subtractedFrom (label.getLocalBounds()));
        // Never smaller than the base size, on the screen nor in the bar's pixels.
        EXPECT_GE (nameFont.getHeight() * std::min (scale, 1.0f), Varnek::getDefaultTextFont().getHeight() - 0.01f);
        // The longest factory names, modified, fit unsqueezed.
        for (const auto* text : { "Low-Gain Rhythm*", "Tight High Gain*", "Distortion*" })
            EXPECT_LE (nameFont.getStringWidthFloat (text), (float) nameArea.getWidth()) << text;
        EXPECT_LE (nameFont.getHeight(), (float) nameArea.getHeight());
        EXPECT_TRUE (top.getLocalBounds().contains (nameArea)) << nameArea.toString();

        std::vector<juce::Component*> others{ top.logoButton_.get(), top.presetMenu_.get(), browser.buttons_[0],
                                              browser.buttons_[1] };
        for (auto& button : page.channelButtons_)
            others.push_back (button.get());
        others.insert (others.end(), { page.copyButton_.get(), top.gearButton_.get() });
        for (auto* other : others)
            EXPECT_FALSE (nameArea.intersects (inTop (*other)))
                << nameArea.toString() << " " << inTop (*other).toString();

        // The letters fit their buttons, which lie side by side with the copy button between them.
        for (auto& button : page.channelButtons_)
        {
            const auto font = button->getLookAndFeel().getTextButtonFont (*button, button->getHeight());
            EXPECT_GE (font.getHeight() * std::min (scale, 1.0f), Varnek::getDefaultButtonFont().getHeight() - 0.01f);
            EXPECT_LE (font.getStringWidthFloat (button->getButtonText()), (float) button->getWidth());
            EXPECT_LE (font.getHeight(), (float) button->getHeight());
        }
        EXPECT_LE (inTop (*page.channelButtons_[0]).getRight(), inTop (*page.copyButton_).getX());
        EXPECT_LE (inTop (*page.copyButton_).getRight(), inTop (*page.channelButtons_[1]).getX());
        EXPECT_LE (inTop (*page.channelButtons_[1]).getRight(), inTop (*top.gearButton_).getX());
        EXPECT_LE (inTop (*browser.buttons_[1]).getRight(), inTop (*page.channelButtons_[0]).getX());

        if (width != Editor::minimumWidth)
            continue;

        const auto image = klavortest::snapshot (*editor);
        const auto name = findInk (image, editor->getLocalArea (&label, label.getLocalBounds()));
        ASSERT_FALSE (name.empty());
        // The "D", the leftmost ink, and the name as a whole.
        const auto capital = std::min_element (
            name.begin(), name.end(), [] (const auto& a, const auto& b) { return a.bounds.getX() < b.bounds.getX(); });
        EXPECT_GE (capital->bounds.getHeight(), 8) << capital->bounds.toString();
        EXPECT_GE (inkBounds (image, editor->getLocalArea (&label, label.getLocalBounds())).getHeight(), 8);

        for (auto& button : page.channelButtons_)
        {
            const auto ink = inkBounds (image, editor->getLocalArea (button.get(), button->getLocalBounds()));
            EXPECT_GE (ink.getHeight(), 8) << button->getButtonText() << " " << ink.toString();
        }
    }
}
