#pragma once

#include "gui/about/AboutPage.h"
#include "gui/controls/IconButtons.h"
#include "gui/controls/LookAndFeel.h"
#include "gui/presets/PresetList.h"
#include "gui/presets/PresetMenu.h"
#include "resources/SharedResources.h"

#include <array>
#include <cmath>
#include <memory>

// What the editor tells its top bar.
struct TopPanelOptions
{
    bool showGear;      // the gear button is shown (else added hidden)
    bool showFftCredit; // handed to the About page
    int baseWidth;      // the editor's medium size, for the preset menu
    int baseHeight;
};

namespace Varnek
{
// The A/B channel selector: two radio buttons with the copy button between
// them, which copies the active channel of the current program to the other.
template <typename P>
class Page : public juce::Component
{
public:
    static constexpr int channelRadioGroup = 99999;

    // Channel letters: white when selected, dark grey when not, grey under the
    // mouse, in the page's font.
    class LookAndFeel : public Varnek::LookAndFeel
    {
    public:
        juce::Font getTextButtonFont (juce::TextButton&, int) override { return font; }

        // The family's button font, grown below the base size by setScreenScale.
        juce::Font font = getDefaultButtonFont();

        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override {}

        void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool) override
        {
            g.setFont (getTextButtonFont (button, button.getHeight()));

            if (button.isMouseOver (false))
                g.setColour (foregroundGrey);
            else
                g.setColour (button.getToggleState() ? juce::Colours::white : foregroundGrey.darker (0.5f));

            g.drawText (button.getButtonText(), 0, 0, button.getWidth(), button.getHeight(),
                        juce::Justification::centred, true);
        }
    };

    explicit Page (P* processor)
    {
        copyButton_ = std::make_unique<Varnek::Button::Copy>();
        copyButton_->setBufferedToImage (true);
        addAndMakeVisible (*copyButton_);

        for (size_t i = 0; i < channelButtons_.size(); ++i)
        {
            auto& button = channelButtons_[i];
            button = std::make_unique<juce::TextButton> (channelNames_[(int) i]);
            button->setRadioGroupId (channelRadioGroup, juce::sendNotification);
            button->setClickingTogglesState (true);
            button->setLookAndFeel (&pageLookAndFeel_);
            addAndMakeVisible (*button);
        }

        // The direction comes from the channel the processor plays, never from
        // the buttons, which a host's program change leaves as they were.
        copyButton_->onClick = [this, processor]
        {
            if (!channelButtons_[0]->getToggleState() && !channelButtons_[1]->getToggleState())
                return;

            const auto from = activeChannelOf (*processor);
            processor->copyChannelValues (from, 1 - from);
        };

        channelButtons_[(size_t) activeChannelOf (*processor)]->setToggleState (true, juce::sendNotification);
    }

    ~Page() override
    {
        for (auto& button : channelButtons_)
            button->setLookAndFeel (nullptr);
    }

    // The scale the top bar is drawn at: below the base size the letters keep
    // their base-size font on the screen.
    void setScreenScale (float scale)
    {
        const auto font = keepingScreenHeight (getDefaultButtonFont(), scale);

        if (font == pageLookAndFeel_.font)
            return;

        pageLookAndFeel_.font = font;
        for (auto& button : channelButtons_)
            button->repaint();
    }

    void resized() override
    {
        auto r = getLocalBounds();
        channelButtons_[0]->setBounds (r.removeFromLeft (30));
        copyButton_->setBounds (r.removeFromLeft (12));
        channelButtons_[1]->setBounds (r.removeFromLeft (30));
    }

    // The current program's active channel, 0 (A) or 1 (B).
    static int activeChannelOf (const P& processor)
    {
        const auto& slot = processor.getCurrentSlot();
        return juce::jlimit (0, 1, slot.activeChannel.load());
    }

    std::array<std::unique_ptr<juce::TextButton>, 2> channelButtons_;
    std::unique_ptr<Varnek::Button::Copy> copyButton_;
    juce::StringArray channelNames_{ "A", "B" };
    LookAndFeel pageLookAndFeel_;

private:
    JUCE_DECLARE_NON_COPYABLE (Page)
};
} // namespace Varnek

namespace Varnek::Klavor::Panel
{
// The bar across the top of the editor: logo, preset menu, preset browser,
// channel page and gear, always laid out at 650 x 30 and scaled by the editor.
// It owns the channel switch.
template <typename P, typename E>
class Top
    : public juce::Component
    , private juce::ComponentListener
{
public:
    Top (P* processor, E* editor, const TopPanelOptions& options)
        : processor_ (processor)
        , editor_ (editor)
        , options_ (options)
    {
        setComponentID (topKey);

        logoButton_ = std::make_unique<Varnek::Button::Logo>();
        logoButton_->onClick = [this] { launchAboutDialog (editor_, options_.showFftCredit); };
        addAndMakeVisible (*logoButton_);

        presetMenu_ = std::make_unique<Varnek::Klavor::Menu::Preset<P, E>> (processor_, editor_, options_.baseWidth,
                                                                            options_.baseHeight);
        addAndMakeVisible (*presetMenu_);

        presetList_ = std::make_unique<Varnek::List::Preset<P, E>> (processor_, editor_);
        addAndMakeVisible (*presetList_);

        channelPage_ = std::make_unique<Varnek::Page<P>> (processor_);
        addAndMakeVisible (*channelPage_);

        // A radio button that is turned off also reports a click: only the one
        // turned on (or clicked again while on) switches.
        for (int channel = 0; channel < 2; ++channel)
        {
            auto* button = channelPage_->channelButtons_[(size_t) channel].get();
            button->onClick = [this, button, channel]
            {
                if (button->getToggleState())
                    setActiveChannel (channel);
            };
        }

        gearButton_ = std::make_unique<Varnek::Button::Gear>();
        if (options_.showGear)
            addAndMakeVisible (*gearButton_);
        else
            addChildComponent (*gearButton_);

        // The editor scales the bar with a transform, which JUCE reports to
        // listeners only.
        addComponentListener (this);
    }

    ~Top() override { removeComponentListener (this); }

    // Below the base size the bar's texts keep their base-size fonts on the
    // screen; they fit the bar's layout at the smallest size.
    void setScreenScale (float scale)
    {
        presetList_->setScreenScale (scale);
        channelPage_->setScreenScale (scale);
    }

    void paint (juce::Graphics& g) override { g.fillAll (panelBackground); }

    void resized() override
    {
        auto r = getLocalBounds();
        logoButton_->setBounds (r.removeFromLeft (30));
        r.removeFromLeft (70);
        presetMenu_->setBounds (r.removeFromLeft (30).reduced (4));

        gearButton_->setBounds (getLocalBounds().removeFromRight (30));
        channelPage_->setBounds (getLocalBounds().removeFromRight (127));

        // Up to the channel page, less the menu's width.
        const auto browserWidth =
            std::min (r.getWidth(), channelPage_->getX() - presetMenu_->getWidth() - presetMenu_->getX());
        presetList_->setBounds (r.removeFromLeft (std::max (0, browserWidth)));
    }

    // Makes channel A (0) or B (1) of the current program active: the host
    // hears every value, the preamp gets them all at once, and no audio block
    // runs in between.
    void setActiveChannel (int channel)
    {
        if (channel < 0 || channel > 1)
            return;

        auto& slot = processor_->getCurrentSlot();
        slot.activeChannel = channel;

        processor_->suspendProcessing (true);
        processor_->preampInSync_ = false;

        const auto numParameters = processor_->getParameters().size();
        for (int i = 0; i < numParameters; ++i)
            processor_->setParameterNotifyingHost (i, processor_->getStoredParameterValue (i));

        processor_->pushParametersIfPrepared();
        processor_->suspendProcessing (false);

        processor_->parametersChanged_ = true;
        processor_->presetCheckPending_ = true;
        processor_->updateHostDisplay();

        presetList_->showActivePreset();
        channelPage_->copyButton_->setToggleState (channel != 0, juce::dontSendNotification);
    }

    P* processor_;
    E* editor_;
    TopPanelOptions options_;
    std::unique_ptr<Varnek::Button::Logo> logoButton_;
    std::unique_ptr<Varnek::Klavor::Menu::Preset<P, E>> presetMenu_;
    std::unique_ptr<Varnek::List::Preset<P, E>> presetList_;
    std::unique_ptr<Varnek::Page<P>> channelPage_;
    std::unique_ptr<Varnek::Button::Gear> gearButton_;

private:
    void componentMovedOrResized (juce::Component&, bool, bool) override
    {
        setScreenScale (std::sqrt (std::abs (getTransform().getDeterminant())));
    }

    JUCE_DECLARE_NON_COPYABLE (Top)
};
} // namespace Varnek::Klavor::Panel
