#pragma once

#include "gui/EditorSize.h"
#include "gui/SettingsPanel.h"
#include "gui/TopPanel.h"
#include "gui/controls/FilmStripKnob.h"
#include "gui/controls/FourStateButton.h"
#include "gui/controls/LookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class KlavorDroviaAudioProcessor;

// The face picture; parent of the foot switches and the knobs, which it holds
// in its own 1300 x 1060 design coordinates.
class EffectContainer : public juce::Component
{
public:
    explicit EffectContainer (const juce::Image& picture);

    void paint (juce::Graphics&) override;

    juce::Image image;

private:
    juce::Image halfImage_; // made when first shown at half size or smaller
};

// The value bubbles of the settings strip's knobs, above everything else on
// the editor. Laid out at the base size and scaled with the window like the
// panels, so a bubble reads as those of the face do; a bubble that would
// cross an edge of the editor is moved back inside. Lets every click through.
class BubbleLayer : public juce::Component
{
public:
    BubbleLayer();

    void childBoundsChanged (juce::Component* child) override;
};

// The window's fixed aspect ratio, where a drag of the corner follows the side
// that moved further in proportion to its length: JUCE's own choice keeps the
// old size when a corner is dragged straight left or straight up. The dragged
// corner moves; the opposite one stays.
class FixedRatioConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                      bool isStretchingBottom, bool isStretchingRight) override;
};

// The plug-in's window: the face with two foot switches and six film-strip
// knobs, the top bar and, on demand, the settings strip. Controls write the
// processor's parameters; a 24 Hz timer copies the processor's state back
// without notification. The face is laid out once in design coordinates and
// then only scaled, so the window keeps one aspect ratio at every size.
// Members are public: the panels, the preset menu and the About page read and
// set several of them.
class KlavorDroviaAudioProcessorEditor
    : public juce::AudioProcessorEditor
    , public juce::Timer
    , public juce::ActionListener
{
public:
    // The six main knobs' look: value bubbles in twice the text font's height,
    // since the bubble lives in the face's half-scaled design coordinates.
    class PopupDisplayFont2xLaf : public Varnek::LookAndFeel
    {
    public:
        juce::Font getSliderPopupFont (juce::Slider&) override;
    };

    using TopPanel = Varnek::Klavor::Panel::Top<KlavorDroviaAudioProcessor, KlavorDroviaAudioProcessorEditor>;
    using SettingsPanel =
        Varnek::Klavor::Panel::Settings::Distortion<KlavorDroviaAudioProcessor, KlavorDroviaAudioProcessorEditor>;

    static constexpr int baseWidth = EditorSize::baseWidth;
    static constexpr int baseHeight = EditorSize::baseHeight;
    static constexpr int minimumWidth = EditorSize::minimumWidth;
    static constexpr int minimumHeight = EditorSize::minimumHeight;
    static constexpr int maximumWidth = EditorSize::maximumWidth;
    static constexpr int maximumHeight = EditorSize::maximumHeight;
    static constexpr int timerHz = 24;

    explicit KlavorDroviaAudioProcessorEditor (KlavorDroviaAudioProcessor& owner);
    ~KlavorDroviaAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;
    void actionListenerCallback (const juce::String& message) override;

    // The scale the editor is drawn at: its width over the base width, or
    // the nearest scale it offers when a host gives it a size outside its
    // limits. Read by the About page.
    float getUiScale() const;

    // Settings file and factory presets (EditorSettings.cpp).
    void installDefaultPresets (bool force);
    void readSettingsFile();
    // False when the file could not be written; what changed is written again next time.
    bool writeSettingsFile();
    void showPresetName (const juce::String& presetPath);

    //==========================================================================
    Varnek::LookAndFeel lookAndFeel_;
    PopupDisplayFont2xLaf popupDisplayLaf_;
    FixedRatioConstrainer constrainer_;
    KlavorDroviaAudioProcessor* processor_;
    bool defaultsCopied_ = false;
    int defaultWidth_ = baseWidth;
    int defaultHeight_ = baseHeight;
    // The settings this editor changed since it read the settings file
    // (Varnek::SettingsField bits): only these are written back, so two open
    // editors do not undo each other's.
    int changedSettings_ = 0;
    bool firstLayout_ = true;
    std::unique_ptr<EffectContainer> effectContainer_;
    std::unique_ptr<Varnek4StateButton3PDT> onSwitch_;
    std::unique_ptr<Varnek4StateButton3PDT> boostSwitch_;
    std::unique_ptr<VarnekKnob10> boostLevelKnob_;
    std::unique_ptr<VarnekKnob10> edgeKnob_;
    std::unique_ptr<VarnekKnob10> gainKnob_;
    std::unique_ptr<VarnekKnob10> lowKnob_;
    std::unique_ptr<VarnekKnob10> highKnob_;
    std::unique_ptr<VarnekKnob10> levelKnob_;
    std::unique_ptr<TopPanel> topPanel_;
    std::unique_ptr<SettingsPanel> settingsPanel_;
    std::unique_ptr<BubbleLayer> bubbleLayer_;

private:
    juce::Point<int> initialSize() const; // width and height
    void bindSettingsPanel();
    void showActiveChannel();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KlavorDroviaAudioProcessorEditor)
};
