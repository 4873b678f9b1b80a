#include "gui/PluginEditor.h"

#include "gui/controls/ShownValue.h"
#include "plugin/PluginProcessor.h"
#include "resources/BinaryResources.h"
#include "resources/ProductSettings.h"
#include "resources/SharedResources.h"

#include <array>
#include <cmath>

namespace
{
using Editor = KlavorDroviaAudioProcessorEditor;
using Processor = KlavorDroviaAudioProcessor;

constexpr int knobFrames = 101;
constexpr double knobResetValue = 0.5;
constexpr int bubbleHoverTimeoutMs = 2000;

// The six main knobs in member order, with their parameters.
struct MainKnob
{
    std::unique_ptr<VarnekKnob10> Editor::*knob;
    const char* name;
    juce::AudioParameterFloat* Processor::*parameter;
};

const std::array<MainKnob, numKnobs> mainKnobs{ {
    { &Editor::boostLevelKnob_, "boostLevelKnob_", &Processor::boostLevelParam_ },
    { &Editor::edgeKnob_, "edgeKnob_", &Processor::edgeParam_ },
    { &Editor::gainKnob_, "gainKnob_", &Processor::gainParam_ },
    { &Editor::lowKnob_, "lowKnob_", &Processor::lowParam_ },
    { &Editor::highKnob_, "highKnob_", &Processor::highParam_ },
    { &Editor::levelKnob_, "levelKnob_", &Processor::levelParam_ },
} };

// Decoding the pictures is most of what opening an editor costs, so each is
// decoded once per process: every later editor, of this instance or another,
// shares the pixels.
juce::Image decode (const char* data, int size) { return resourceLoaders.image (data, size); }

bool isOn (const juce::AudioParameterBool& parameter)
{
    return static_cast<const juce::AudioProcessorParameter&> (parameter).getValue() >= 0.5f;
}
} // namespace

//==============================================================================
namespace
{
// Each pixel the mean of the 2 x 2 pixels under it; channel by channel, so
// premultiplied alpha stays right.
juce::Image halfSize (const juce::Image& source)
{
    juce::Image half (source.getFormat(), source.getWidth() / 2, source.getHeight() / 2, false);
    const juce::Image::BitmapData from (source, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (half, juce::Image::BitmapData::writeOnly);
    const int bytes = juce::jmin (from.pixelStride, to.pixelStride);

    for (int y = 0; y < to.height; ++y)
        for (int x = 0; x < to.width; ++x)
        {
            const auto* top = from.getPixelPointer (2 * x, 2 * y);
            const auto* bottom = from.getPixelPointer (2 * x, 2 * y + 1);
            auto* out = to.getPixelPointer (x, y);

            for (int b = 0; b < bytes; ++b)
                out[b] = (juce::uint8) (
                    (top[b] + top[b + from.pixelStride] + bottom[b] + bottom[b + from.pixelStride] + 2) / 4);
        }

    return half;
}
} // namespace

EffectContainer::EffectContainer (const juce::Image& picture)
    : image (picture)
{
}

void EffectContainer::paint (juce::Graphics& g)
{
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    // Shown at half size or smaller, the picture is drawn from a copy of half
    // its size: at half size that is a plain copy of the same pixels, and
    // smaller the resampling skips fewer of them, so thin print stays whole.
    const bool even = image.getWidth() % 2 == 0 && image.getHeight() % 2 == 0;

    if (image.isValid() && even && g.getInternalContext().getPhysicalPixelScaleFactor() <= 0.5f + 1.0e-4f)
    {
        if (halfImage_.isNull())
            halfImage_ = halfSize (image);

        g.drawImageTransformed (halfImage_, juce::AffineTransform::scale (2.0f));
        return;
    }

    g.drawImage (image, 0, 0, image.getWidth(), image.getHeight(), 0, 0, image.getWidth(), image.getHeight(), false);
}

void FixedRatioConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                         const juce::Rectangle<int>& limits, bool isStretchingTop,
                                         bool isStretchingLeft, bool isStretchingBottom, bool isStretchingRight)
{
    const bool corner = (isStretchingTop || isStretchingBottom) && (isStretchingLeft || isStretchingRight);

    if (!corner || previousBounds.isEmpty() || getFixedAspectRatio() <= 0.0)
    {
        juce::ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, isStretchingTop,
                                                       isStretchingLeft, isStretchingBottom, isStretchingRight);
        return;
    }

    const auto widthChange =
        std::abs (bounds.getWidth() - previousBounds.getWidth()) / (double) previousBounds.getWidth();
    const auto heightChange =
        std::abs (bounds.getHeight() - previousBounds.getHeight()) / (double) previousBounds.getHeight();
    const bool widthLeads = widthChange >= heightChange;

    juce::ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, isStretchingTop && !widthLeads,
                                                   isStretchingLeft && widthLeads, isStretchingBottom && !widthLeads,
                                                   isStretchingRight && widthLeads);

    bounds.setPosition (isStretchingLeft ? previousBounds.getRight() - bounds.getWidth() : previousBounds.getX(),
                        isStretchingTop ? previousBounds.getBottom() - bounds.getHeight() : previousBounds.getY());
}

BubbleLayer::BubbleLayer() { setInterceptsMouseClicks (false, false); }

void BubbleLayer::childBoundsChanged (juce::Component* child)
{
    const auto inside = child->getBounds().constrainedWithin (getLocalBounds());

    if (inside != child->getBounds())
        child->setBounds (inside);
}

juce::Font KlavorDroviaAudioProcessorEditor::PopupDisplayFont2xLaf::getSliderPopupFont (juce::Slider&)
{
    juce::Font font (openSansSemiBold);
    font.setHeight (28.0f * bubbleTextGrowth);
    font.setExtraKerningFactor (0.05f);
    return font;
}

//==============================================================================
KlavorDroviaAudioProcessorEditor::KlavorDroviaAudioProcessorEditor (KlavorDroviaAudioProcessor& owner)
    : juce::AudioProcessorEditor (owner)
    , processor_ (&owner)
{
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel_);
    setLookAndFeel (&lookAndFeel_);
    // Grey: the black tones do not show on the dark face.
    lookAndFeel_.useGreyResizer = true;

    defaultWidth_ = baseWidth;
    defaultHeight_ = baseHeight;
    readSettingsFile();
    installDefaultPresets (false);

    effectContainer_ = std::make_unique<EffectContainer> (decode (backgroundPng, backgroundPngSize));
    addAndMakeVisible (*effectContainer_);

    auto& p = *processor_;

    onSwitch_ = std::make_unique<Varnek4StateButton3PDT> ("onSwitch_");
    effectContainer_->addAndMakeVisible (*onSwitch_);
    onSwitch_->setImage (decode (onSwitchStripPng, onSwitchStripPngSize));
    onSwitch_->setToggleState (isOn (*p.onBypassParam_), juce::dontSendNotification);
    onSwitch_->onClick = [this] { *processor_->onBypassParam_ = onSwitch_->getToggleState(); };

    boostSwitch_ = std::make_unique<Varnek4StateButton3PDT> ("boostSwitch_");
    effectContainer_->addAndMakeVisible (*boostSwitch_);
    boostSwitch_->setImage (decode (boostSwitchStripPng, boostSwitchStripPngSize));
    boostSwitch_->setToggleState (p.boostOffOnParam_->getIndex() != 0, juce::dontSendNotification);
    boostSwitch_->onClick = [this] { *processor_->boostOffOnParam_ = boostSwitch_->getToggleState() ? 1 : 0; };

    // The six knobs share its pixels.
    const auto knobStrip = decode (knobStripPng, knobStripPngSize);

    for (const auto& entry : mainKnobs)
    {
        auto& knob = this->*entry.knob;
        auto* parameter = p.*entry.parameter;

        knob = std::make_unique<VarnekKnob10> (entry.name);
        effectContainer_->addAndMakeVisible (*knob);
        knob->setImage (knobStrip, knobFrames);
        knob->setValue (Varnek::shownValue (parameter->get()), juce::dontSendNotification);
        knob->setDoubleClickReturnValue (true, knobResetValue, juce::ModifierKeys::altModifier);
        knob->setLookAndFeel (&popupDisplayLaf_);
        knob->setPopupDisplayEnabled (true, true, effectContainer_.get(), bubbleHoverTimeoutMs);
        knob->onValueChange = [parameter, k = knob.get()] { *parameter = (float) k->getValue(); };
    }

    topPanel_.reset (
        new TopPanel (processor_, this, { /* showGear */ true, /* showFftCredit */ false, baseWidth, baseHeight }));
    addAndMakeVisible (*topPanel_);

    settingsPanel_ = std::make_unique<SettingsPanel> (processor_, this);
    addChildComponent (*settingsPanel_);
    settingsPanel_->setVisible (p.settingsVisible_);

    bubbleLayer_ = std::make_unique<BubbleLayer>();
    addAndMakeVisible (*bubbleLayer_);

    bindSettingsPanel();

    p.parametersChanged_ = true;
    p.programChanged_ = true;
    p.presetCheckPending_ = true;

    constrainer_.setSizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    constrainer_.setFixedAspectRatio ((double) ((float) baseWidth / (float) baseHeight));
    setConstrainer (&constrainer_);
    setResizable (true, true);
    firstLayout_ = true;

    // The size is taken as it is, not fitted to the ratio: a size of the menu
    // (919 x 750 is 919 x 749.3 on the ratio) would lose a row and change the
    // scale.
    const auto size = initialSize();
    setSize (size.x, size.y);

    timerCallback();
    startTimerHz (timerHz);
}

KlavorDroviaAudioProcessorEditor::~KlavorDroviaAudioProcessorEditor()
{
    writeSettingsFile();
    stopTimer();
    setConstrainer (nullptr);
    setLookAndFeel (nullptr);

    // A menu, alert or About page still open runs its callback later, with 0.
    if (auto* modal = juce::Component::getCurrentlyModalComponent())
        modal->exitModalState (0);

    settingsPanel_.reset();
    bubbleLayer_.reset();
    topPanel_.reset();

    for (auto entry = mainKnobs.rbegin(); entry != mainKnobs.rend(); ++entry)
        (this->*entry->knob).reset();

    boostSwitch_.reset();
    onSwitch_.reset();
    effectContainer_.reset();
}

void KlavorDroviaAudioProcessorEditor::bindSettingsPanel()
{
    auto& p = *processor_;
    auto& strip = *settingsPanel_;

    topPanel_->gearButton_->onClick = [this]
    {
        processor_->settingsVisible_ = !processor_->settingsVisible_.load();
        settingsPanel_->setVisible (processor_->settingsVisible_);
    };

    // The strip's bubbles show inside the editor, not in windows of their own.
    for (auto* knob : { strip.inputKnob_.get(), strip.dryWetKnob_.get() })
        knob->setPopupDisplayEnabled (true, true, bubbleLayer_.get(), bubbleHoverTimeoutMs);

    strip.inputKnob_->setValue (Varnek::shownValue (p.inputVolParam_->get()), juce::dontSendNotification);
    strip.inputKnob_->onValueChange = [this]
    { *processor_->inputVolParam_ = (float) settingsPanel_->inputKnob_->getValue(); };

    strip.dryWetKnob_->setValue (Varnek::shownValue (p.dryWetParam_->get()), juce::dontSendNotification);
    strip.dryWetKnob_->onValueChange = [this]
    { *processor_->dryWetParam_ = (float) settingsPanel_->dryWetKnob_->getValue(); };

    for (int i = 0; i < (int) strip.oversamplingToggles_.size(); ++i)
        strip.oversamplingToggles_[(size_t) i]->button_->onClick = [this, i] { *processor_->oversamplingParam_ = i; };
}

// The last editor's size when the processor has one (its scale, the width /
// 650), else the default size of the settings file. The scale holds the width
// only, and the menu's sizes are not all on the exact ratio: a scale that
// gives the default's width opens at exactly the default size. The scale and
// the settings file's size may be anything a stored state or file holds: the
// size is brought into the limits while still a float, so no out-of-range
// value is ever converted to an int.
juce::Point<int> KlavorDroviaAudioProcessorEditor::initialSize() const
{
    const float scale = processor_->uiScale_;
    auto width = (float) defaultWidth_;
    auto height = (float) defaultHeight_;

    if (scale >= EditorSize::defaultSizeBelow && std::abs ((float) baseWidth * scale - width) >= 0.5f) // false for NaN
    {
        width = (float) baseWidth * scale;
        height = (float) baseHeight * scale;
    }

    return { (int) juce::jlimit ((float) minimumWidth, (float) maximumWidth, width),
             (int) juce::jlimit ((float) minimumHeight, (float) maximumHeight, height) };
}

//==============================================================================
void KlavorDroviaAudioProcessorEditor::paint (juce::Graphics& g) { g.fillAll (juce::Colours::black); }

void KlavorDroviaAudioProcessorEditor::resized()
{
    if (firstLayout_)
    {
        effectContainer_->setBounds (0, 0, designSize.width, designSize.height);
        onSwitch_->setBounds (switchBounds[0]);
        boostSwitch_->setBounds (switchBounds[1]);

        for (size_t i = 0; i < mainKnobs.size(); ++i)
            (this->*mainKnobs[i].knob)->setBounds (knobBounds[i]);

        firstLayout_ = false;
    }

    // A host may set any size, 0 x 0 included (JUCE's clients pass the host's
    // size on unchecked): outside the limits the face is drawn, and the scale
    // kept, at the nearest size the editor offers.
    const float scale = getUiScale();
    processor_->uiScale_ = scale;

    effectContainer_->setTransform (juce::AffineTransform::scale (scale * 0.5f));

    topPanel_->setBounds (0, 0, baseWidth, 30);
    topPanel_->setTransform (juce::AffineTransform::scale (scale));

    settingsPanel_->setBounds (0, 29, baseWidth, 31);
    settingsPanel_->setTransform (juce::AffineTransform::scale (scale));
    settingsPanel_->setScreenScale (scale);

    // Below the base size the value bubbles keep their text's screen size.
    const auto growth = juce::jmax (1.0f, 1.0f / scale);
    popupDisplayLaf_.bubbleTextGrowth = growth;
    for (auto* knob : { settingsPanel_->inputKnob_.get(), settingsPanel_->dryWetKnob_.get() })
        knob->lookAndFeel_.bubbleTextGrowth = growth;

    topPanel_->toFront (true);

    bubbleLayer_->setBounds (0, 0, baseWidth, baseHeight);
    bubbleLayer_->setTransform (juce::AffineTransform::scale (scale));
    bubbleLayer_->toFront (false);

    // A resize dismisses an open menu, alert or About page.
    if (auto* modal = juce::Component::getCurrentlyModalComponent())
        modal->exitModalState (0);
}

void KlavorDroviaAudioProcessorEditor::timerCallback()
{
    auto& p = *processor_;

    // Each flag is cleared before it is acted on: a change that arrives while
    // the controls are being set raises it again for the next tick.
    if (p.parametersChanged_.exchange (false))
    {
        auto& strip = *settingsPanel_;
        onSwitch_->setToggleState (isOn (*p.onBypassParam_), juce::dontSendNotification);
        // The strip's bubbles show inside the editor, not in windows of their own.
        for (auto* knob : { strip.inputKnob_.get(), strip.dryWetKnob_.get() })
            knob->setPopupDisplayEnabled (true, true, bubbleLayer_.get(), bubbleHoverTimeoutMs);

        strip.inputKnob_->setValue (Varnek::shownValue (p.inputVolParam_->get()), juce::dontSendNotification);
        strip.dryWetKnob_->setValue (Varnek::shownValue (p.dryWetParam_->get()), juce::dontSendNotification);
        boostSwitch_->setToggleState (p.boostOffOnParam_->getIndex() != 0, juce::dontSendNotification);

        for (const auto& entry : mainKnobs)
        {
            const auto value = Varnek::shownValue ((p.*entry.parameter)->get());
            (this->*entry.knob)->setValue (value, juce::dontSendNotification);
        }

        const int oversampling = p.oversamplingParam_->getIndex();

        for (int i = 0; i < (int) strip.oversamplingToggles_.size(); ++i)
            strip.oversamplingToggles_[(size_t) i]->button_->setToggleState (i == oversampling,
                                                                             juce::dontSendNotification);
    }

    settingsPanel_->meter_->setLevel (isOn (*p.onBypassParam_) ? p.preamp_.getInputLevel() : 0.0f);

    if (p.programChanged_.exchange (false))
        showActiveChannel();

    if (p.presetCheckPending_.exchange (false))
        topPanel_->presetList_->refreshPresetModifiedMark();
}

// The preset (name, "*", arrows) and the copy direction of the program's active channel. The
// "A" and "B" buttons follow it too, so a copy always starts from the channel
// that is heard.
void KlavorDroviaAudioProcessorEditor::showActiveChannel()
{
    const auto& slot = processor_->getCurrentSlot();
    const int channel = juce::jlimit (0, Processor::numChannels - 1, slot.activeChannel.load());
    auto& page = *topPanel_->channelPage_;

    topPanel_->presetList_->showActivePreset();
    page.copyButton_->setToggleState (channel != 0, juce::dontSendNotification);
    page.channelButtons_[(size_t) channel]->setToggleState (true, juce::dontSendNotification);
}

void KlavorDroviaAudioProcessorEditor::actionListenerCallback (const juce::String&) {}

// From the width, not the processor's scale: a state restored while the editor
// is open changes the scale the next editor opens at, not this one's.
float KlavorDroviaAudioProcessorEditor::getUiScale() const
{
    return EditorSize::withinLimits ((float) getWidth() / (float) baseWidth);
}
