#pragma once

// Stand-in until the top bar lands: the members the editor reads, and no more.

#include "resources/SharedResources.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace Varnek::Klavor::Panel
{
struct TopPanelOptions
{
    bool showGear;
    bool showFftCredit;
    int baseWidth;
    int baseHeight;
};

namespace StandIn
{
// Shows the preset file's name.
class PresetList : public juce::Label
{
public:
    void selectPresetByPath (const juce::String& presetPath)
    {
        setText (juce::File::createFileWithoutCheckingPath (presetPath).getFileNameWithoutExtension(),
                 juce::dontSendNotification);
    }

    void refreshPresetModifiedMark() {}
    void refreshPresetList() {}
};

// The "A" and "B" buttons with the copy button between them.
class ChannelPage : public juce::Component
{
public:
    explicit ChannelPage (int activeChannel)
    {
        copyButton_ = std::make_unique<juce::TextButton> (">");
        addAndMakeVisible (*copyButton_);

        for (int i = 0; i < 2; ++i)
        {
            channelButtons_[(size_t) i] = std::make_unique<juce::TextButton> (i == 0 ? "A" : "B");
            channelButtons_[(size_t) i]->setRadioGroupId (99999);
            channelButtons_[(size_t) i]->setClickingTogglesState (true);
            addAndMakeVisible (*channelButtons_[(size_t) i]);
        }

        channelButtons_[(size_t) juce::jlimit (0, 1, activeChannel)]->setToggleState (true, juce::sendNotification);
    }

    void resized() override
    {
        auto r = getLocalBounds();
        channelButtons_[0]->setBounds (r.removeFromLeft (30));
        copyButton_->setBounds (r.removeFromLeft (12));
        channelButtons_[1]->setBounds (r.removeFromLeft (30));
    }

    std::array<std::unique_ptr<juce::TextButton>, 2> channelButtons_;
    std::unique_ptr<juce::Button> copyButton_;
};
} // namespace StandIn

template <typename P, typename E>
class Top : public juce::Component
{
public:
    Top (P* processor, E* editor, const TopPanelOptions& options)
        : processor_ (processor)
        , editor_ (editor)
        , options_ (options)
    {
        setComponentID (topKey);

        presetList_ = std::make_unique<StandIn::PresetList>();
        addAndMakeVisible (*presetList_);

        channelPage_ =
            std::make_unique<StandIn::ChannelPage> (processor_->programs_[processor_->currentProgram_].activeChannel);
        addAndMakeVisible (*channelPage_);

        gearButton_ = std::make_unique<juce::TextButton> ("SET");
        if (options_.showGear)
            addAndMakeVisible (*gearButton_);
        else
            addChildComponent (*gearButton_);
    }

    void paint (juce::Graphics& g) override { g.fillAll (panelBackground); }

    void resized() override
    {
        gearButton_->setBounds (getLocalBounds().removeFromRight (30));
        channelPage_->setBounds (getLocalBounds().removeFromRight (127));
        presetList_->setBounds (130, 0, 397, 30);
    }

    P* processor_;
    E* editor_;
    TopPanelOptions options_;
    std::unique_ptr<StandIn::PresetList> presetList_;
    std::unique_ptr<StandIn::ChannelPage> channelPage_;
    std::unique_ptr<juce::Button> gearButton_;
};
} // namespace Varnek::Klavor::Panel
