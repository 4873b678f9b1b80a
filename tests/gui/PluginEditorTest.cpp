#include "gui/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "resources/ProductSettings.h"
#include "tests/gui/Driving.h"
#include "tests/support/GuiTestEnvironment.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace
{
using Editor = KlavorDroviaAudioProcessorEditor;
using Processor = KlavorDroviaAudioProcessor;

// Every write to the processor's parameters, from whatever source.
class WriteLog : public juce::AudioProcessorParameter::Listener
{
public:
    explicit WriteLog (Processor& processor)
        : processor_ (processor)
    {
        for (auto* parameter : processor_.getParameters())
            parameter->addListener (this);
    }

    ~WriteLog() override
    {
        for (auto* parameter : processor_.getParameters())
            parameter->removeListener (this);
    }

    void parameterValueChanged (int index, float value) override { writes.push_back ({ index, value }); }
    void parameterGestureChanged (int, bool) override {}

    std::vector<std::pair<int, float>> writes;

private:
    Processor& processor_;
};

class EditorTest : public klavortest::GuiTest
{
protected:
    std::unique_ptr<Editor> open() { return std::make_unique<Editor> (processor_); }

    juce::AudioProcessorParameter& parameter (int index) { return *processor_.getParameters()[index]; }

    Processor processor_;
};

// The main knobs in member order with their parameters.
struct MainKnob
{
    const char* name;
    std::unique_ptr<VarnekKnob10> Editor::*knob;
    int index;
};

const MainKnob mainKnobs[] = {
    { "boostLevelKnob_", &Editor::boostLevelKnob_, boostLevelIndex },
    { "edgeKnob_", &Editor::edgeKnob_, edgeIndex },
    { "gainKnob_", &Editor::gainKnob_, gainIndex },
    { "lowKnob_", &Editor::lowKnob_, lowIndex },
    { "highKnob_", &Editor::highKnob_, highIndex },
    { "levelKnob_", &Editor::levelKnob_, levelIndex },
};

int shownOversampling (Editor& editor)
{
    int shown = -1;
    for (int i = 0; i < 4; ++i)
        if (editor.settingsPanel_->oversamplingToggles_[(size_t) i]->button_->getToggleState())
        {
            EXPECT_EQ (shown, -1) << "more than one oversampling toggle on";
            shown = i;
        }
    return shown;
}

//==============================================================================
TEST_F (EditorTest, TheProcessorMakesThisEditor)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor_.createEditor());
    EXPECT_NE (dynamic_cast<Editor*> (editor.get()), nullptr);
}

TEST_F (EditorTest, ItsLookAndFeelIsTheDefaultWhileItLives)
{
    {
        auto editor = open();
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &editor->lookAndFeel_);
        EXPECT_EQ (&editor->getLookAndFeel(), &editor->lookAndFeel_);
        EXPECT_TRUE (editor->lookAndFeel_.useGreyResizer);
        EXPECT_EQ (&editor->gainKnob_->getLookAndFeel(), &editor->popupDisplayLaf_);

        const auto font = editor->popupDisplayLaf_.getSliderPopupFont (*editor->gainKnob_);
        EXPECT_FLOAT_EQ (font.getHeight(), 28.0f);
        EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.05f);
        EXPECT_EQ (font.getTypefacePtr(), openSansSemiBold);
    }
    EXPECT_EQ (dynamic_cast<Varnek::LookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr)
        << "JUCE's own default once the editor is gone";
}

//==============================================================================
// The scale a stored state may carry, and the size a new editor opens at:
// within the limits, at the fixed ratio.
TEST_F (EditorTest, OpensAtTheStoredScale)
{
    struct Case
    {
        float scale;
        int width;
        int height;
    };

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        { 1.0f, 650, 530 },   { 2.0f, 1300, 1060 },    { 919.0f / 650.0f, 919, 749 }, { 0.0f, 650, 530 },
        { nan, 650, 530 },    { 0.3f, 650, 530 },      { -2.0f, 650, 530 },           { 0.6f, 460, 375 },
        { 5.0f, 1300, 1060 }, { 1.0e30f, 1300, 1060 }, { infinity, 1300, 1060 },
    };

    for (const auto& c : cases)
    {
        processor_.uiScale_ = c.scale;
        auto editor = open();
        EXPECT_EQ (editor->getWidth(), c.width) << "scale " << c.scale;
        EXPECT_EQ (editor->getHeight(), c.height) << "scale " << c.scale;
        EXPECT_FLOAT_EQ (processor_.uiScale_, (float) c.width / 650.0f) << "scale " << c.scale;
    }
}

TEST_F (EditorTest, ReopensAtTheSizeItWasLeftAt)
{
    struct Case
    {
        int width;
        int height;
        float scale;
    };

    const Case cases[] = { { 1300, 1060, 2.0f }, { 919, 749, 1.4138461f }, { 460, 375, 460.0f / 650.0f } };

    for (const auto& c : cases)
    {
        {
            auto editor = open();
            editor->setSize (c.width, c.height);
            EXPECT_FLOAT_EQ (processor_.uiScale_, c.scale);
        }
        auto again = open();
        EXPECT_EQ (again->getWidth(), c.width);
        EXPECT_EQ (again->getHeight(), c.height);
    }
}

// Sizes asked for by the host or the corner are brought into the limits and
// onto the ratio.
TEST_F (EditorTest, ResizingKeepsTheLimitsAndTheRatio)
{
    const juce::Rectangle<int> requests[] = { { 0, 0, 2000, 2000 },
                                              { 0, 0, 100, 100 },
                                              { 0, 0, 800, 530 },
                                              { 0, 0, 650, 900 },
                                              { 0, 0, 1299, 1060 } };
    auto editor = open();

    for (const auto& request : requests)
    {
        editor->setBoundsConstrained (request);
        const auto w = editor->getWidth();
        const auto h = editor->getHeight();
        EXPECT_TRUE (w >= 460 && w <= 1300 && h >= 375 && h <= 1060) << w << " x " << h;
        EXPECT_NEAR ((double) w / (double) h, 650.0 / 530.0, 0.004) << w << " x " << h;
        EXPECT_FLOAT_EQ (processor_.uiScale_, (float) w / 650.0f);
    }
}

// The face is laid out once in design coordinates and only scaled.
TEST_F (EditorTest, LayoutScalesWithTheWindow)
{
    auto editor = open();

    for (const int width : { 650, 919, 1300, 460 })
    {
        editor->setSize (width, juce::roundToInt (width / (650.0 / 530.0)));
        const float scale = (float) width / 650.0f;
        SCOPED_TRACE (width);

        EXPECT_EQ (editor->effectContainer_->getBounds(), juce::Rectangle<int> (0, 0, 1300, 1060));
        EXPECT_EQ (editor->effectContainer_->getTransform(), juce::AffineTransform::scale (scale * 0.5f));
        EXPECT_EQ (editor->topPanel_->getBounds(), juce::Rectangle<int> (0, 0, 650, 30));
        EXPECT_EQ (editor->topPanel_->getTransform(), juce::AffineTransform::scale (scale));
        EXPECT_EQ (editor->settingsPanel_->getBounds(), juce::Rectangle<int> (0, 29, 650, 31));
        EXPECT_EQ (editor->settingsPanel_->getTransform(), juce::AffineTransform::scale (scale));
        EXPECT_EQ (editor->onSwitch_->getBounds(), switchBounds[0]);
        EXPECT_EQ (editor->boostSwitch_->getBounds(), switchBounds[1]);

        for (size_t i = 0; i < std::size (mainKnobs); ++i)
        {
            auto& knob = *(editor.get()->*mainKnobs[i].knob);
            EXPECT_EQ (knob.getBounds(), knobBounds[i]) << mainKnobs[i].name;
            EXPECT_EQ (knob.getParentComponent(), editor->effectContainer_.get());
        }

        // The top bar lies in front of the settings strip.
        EXPECT_GT (editor->getIndexOfChildComponent (editor->topPanel_.get()),
                   editor->getIndexOfChildComponent (editor->settingsPanel_.get()));
    }
}

//==============================================================================
// One control per parameter: what the host sets (normalised) and what the
// control then shows, on the control's own scale. The main knobs snap to
// steps of 0.001, so a value between two steps would come back changed if the
// editor wrote what it shows.
struct Binding
{
    int index;
    float hostValue;
    std::function<double (Editor&)> shown;
    double expected;
};

std::vector<Binding> bindings()
{
    std::vector<Binding> all = {
        { onBypassIndex, 0.0f, [] (Editor& e) { return e.onSwitch_->getToggleState() ? 1.0 : 0.0; }, 0.0 },
        { inputVolIndex, 0.3f, [] (Editor& e) { return e.settingsPanel_->inputKnob_->getValue(); }, 0.3 },
        { boostOffOnIndex, 0.0f, [] (Editor& e) { return e.boostSwitch_->getToggleState() ? 1.0 : 0.0; }, 0.0 },
        { dryWetIndex, 0.25f, [] (Editor& e) { return e.settingsPanel_->dryWetKnob_->getValue(); }, 0.25 },
        { oversamplingIndex, 1.0f, [] (Editor& e) { return (double) shownOversampling (e); }, 3.0 },
        { oversamplingIndex, 0.4f, [] (Editor& e) { return (double) shownOversampling (e); }, 1.0 },
    };

    for (const auto& knob : mainKnobs)
        all.push_back ({ knob.index, 0.1234f, [&knob] (Editor& e) { return (e.*knob.knob)->getValue(); }, 0.123 });

    return all;
}

// Host automation, from a thread of the host's, reaches the control at the
// next tick, and the editor writes nothing back.
TEST_F (EditorTest, AutomationMovesTheControlWithinOneTickWithoutEcho)
{
    auto editor = open();

    for (const auto& b : bindings())
    {
        SCOPED_TRACE (parameter (b.index).getName (30));
        const double before = b.shown (*editor);
        ASSERT_NE (before, b.expected) << "the case must change the control";

        WriteLog log (processor_);
        std::thread host ([&] { parameter (b.index).setValueNotifyingHost (b.hostValue); });
        host.join();
        EXPECT_EQ (b.shown (*editor), before) << "shown before the editor polled";

        editor->timerCallback();
        EXPECT_NEAR (b.shown (*editor), b.expected, 1.0e-6);
        EXPECT_FALSE (processor_.parametersChanged_) << "the tick acted on the flag and cleared it";

        for (int tick = 0; tick < 3; ++tick)
            editor->timerCallback();

        ASSERT_EQ (log.writes.size(), 1u) << "the editor echoed the value";
        EXPECT_EQ (log.writes[0].first, b.index);
    }
}

TEST_F (EditorTest, MovingAKnobWritesItsParameterOnce)
{
    auto editor = open();

    for (const auto& k : mainKnobs)
    {
        SCOPED_TRACE (k.name);
        auto& knob = *(editor.get()->*k.knob);
        knob.setValue (0.2, juce::dontSendNotification);
        parameter (k.index).setValueNotifyingHost (0.2f);
        editor->timerCallback();

        WriteLog log (processor_);
        klavortest::mouse::dragUp (knob, 50.0f);
        editor->timerCallback();
        editor->timerCallback();

        EXPECT_NEAR (knob.getValue(), 0.4, 1.0e-3) << "50 of the 250 pixels of a full turn";
        ASSERT_EQ (log.writes.size(), 1u);
        EXPECT_EQ (log.writes[0].first, k.index);
        EXPECT_FLOAT_EQ (log.writes[0].second, (float) knob.getValue());
    }
}

// A host may set a parameter to NaN: JUCE's clients pass its number on and
// the parameter keeps it. Every knob shows it as 0 and is drawn from that,
// its value bubble too, and a drag writes numbers again.
TEST_F (EditorTest, ParameterSetToNanShowsAsZero)
{
    auto editor = open();
    editor->settingsPanel_->setVisible (true);

    for (auto* p : processor_.getParameters())
        p->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());

    editor->timerCallback();

    std::vector<std::pair<juce::Slider*, int>> knobs = { { editor->settingsPanel_->inputKnob_.get(), inputVolIndex },
                                                         { editor->settingsPanel_->dryWetKnob_.get(), dryWetIndex } };
    for (const auto& k : mainKnobs)
        knobs.push_back ({ (editor.get()->*k.knob).get(), k.index });

    for (const auto& [knob, index] : knobs)
    {
        SCOPED_TRACE (parameter (index).getName (30));
        EXPECT_EQ (knob->getValue(), 0.0);

        // Held down, with its bubble shown, then dragged up and let go.
        const auto from = klavortest::mouse::centreOf (*knob);
        const auto to = from.translated (0.0f, -50.0f);
        const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
        knob->mouseDown (klavortest::mouse::event (*knob, from, left, from));
        editor->createComponentSnapshot (editor->getLocalBounds());
        knob->mouseDrag (klavortest::mouse::event (*knob, to, left, from));
        knob->mouseUp (klavortest::mouse::event (*knob, to, left, from));

        EXPECT_GT (parameter (index).getValue(), 0.0f) << "a number, moved up from 0";
    }
}

TEST_F (EditorTest, ClickingASwitchOrToggleWritesItsParameterOnce)
{
    struct Case
    {
        const char* name;
        std::function<juce::Button&(Editor&)> control;
        int index;
        float written;
    };

    const Case cases[] = {
        { "on switch", [] (Editor& e) -> juce::Button& { return *e.onSwitch_; }, onBypassIndex, 0.0f },
        { "boost switch", [] (Editor& e) -> juce::Button& { return *e.boostSwitch_; }, boostOffOnIndex, 0.0f },
        { "on switch again", [] (Editor& e) -> juce::Button& { return *e.onSwitch_; }, onBypassIndex, 1.0f },
        { "8x", [] (Editor& e) -> juce::Button& { return *e.settingsPanel_->oversamplingToggles_[3]->button_; },
          oversamplingIndex, 1.0f },
        { "2x", [] (Editor& e) -> juce::Button& { return *e.settingsPanel_->oversamplingToggles_[1]->button_; },
          oversamplingIndex, 1.0f / 3.0f },
    };

    auto editor = open();
    editor->settingsPanel_->setVisible (true);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        WriteLog log (processor_);
        klavortest::mouse::click (c.control (*editor));
        editor->timerCallback();
        editor->timerCallback();

        ASSERT_EQ (log.writes.size(), 1u);
        EXPECT_EQ (log.writes[0].first, c.index);
        EXPECT_FLOAT_EQ (log.writes[0].second, c.written);
    }
}

TEST_F (EditorTest, SettingsStripKnobsWriteTheirParameters)
{
    auto editor = open();

    for (auto [knob, index] : { std::pair{ editor->settingsPanel_->inputKnob_.get(), (int) inputVolIndex },
                                std::pair{ editor->settingsPanel_->dryWetKnob_.get(), (int) dryWetIndex } })
    {
        WriteLog log (processor_);
        knob->setValue (0.375, juce::sendNotificationSync);
        editor->timerCallback();
        ASSERT_EQ (log.writes.size(), 1u);
        EXPECT_EQ (log.writes[0].first, index);
        EXPECT_FLOAT_EQ (log.writes[0].second, 0.375f);
    }
}

// A double-click, or a click with Alt held, returns a main knob to 0.5.
TEST_F (EditorTest, DoubleClickAndAltClickReturnAKnobToItsMiddle)
{
    struct Gesture
    {
        const char* name;
        std::function<void (juce::Component&)> perform;
    };

    const Gesture gestures[] = {
        { "double-click", [] (juce::Component& c) { klavortest::mouse::doubleClick (c); } },
        { "Alt-click",
          [] (juce::Component& c)
          {
              klavortest::mouse::click (
                  c, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier));
          } },
    };

    auto editor = open();

    for (const auto& gesture : gestures)
        for (const auto& k : mainKnobs)
        {
            SCOPED_TRACE (std::string (gesture.name) + " on " + k.name);
            parameter (k.index).setValueNotifyingHost (0.9f);
            editor->timerCallback();
            auto& knob = *(editor.get()->*k.knob);
            ASSERT_NEAR (knob.getValue(), 0.9, 1.0e-6);

            gesture.perform (knob);
            EXPECT_DOUBLE_EQ (knob.getValue(), 0.5);
            EXPECT_FLOAT_EQ (parameter (k.index).getValue(), 0.5f);
        }
}

//==============================================================================
TEST_F (EditorTest, GearShowsAndHidesTheSettingsStrip)
{
    {
        auto editor = open();
        EXPECT_FALSE (editor->settingsPanel_->isVisible());
        klavortest::mouse::click (*editor->topPanel_->gearButton_);
        EXPECT_TRUE (processor_.settingsVisible_);
        EXPECT_TRUE (editor->settingsPanel_->isVisible());
    }
    {
        auto editor = open();
        EXPECT_TRUE (editor->settingsPanel_->isVisible()) << "a new editor shows the strip from the start";
        klavortest::mouse::click (*editor->topPanel_->gearButton_);
        EXPECT_FALSE (processor_.settingsVisible_);
        EXPECT_FALSE (editor->settingsPanel_->isVisible());
    }
}

// After a program change the channel page shows the program's active channel:
// the copy direction and the "A" and "B" buttons, so a copy starts from the
// channel that is heard.
TEST_F (EditorTest, ProgramChangeShowsItsActiveChannel)
{
    processor_.programs_[2].activeChannel = 1;
    processor_.programs_[5].activeChannel = 0;
    auto editor = open();
    auto& page = *editor->topPanel_->channelPage_;

    for (const auto& [program, channel] : { std::pair{ 2, 1 }, std::pair{ 5, 0 }, std::pair{ 2, 1 } })
    {
        SCOPED_TRACE (program);
        processor_.setCurrentProgram (program);
        editor->timerCallback();
        EXPECT_EQ (page.copyButton_->getToggleState(), channel != 0);
        EXPECT_EQ (page.channelButtons_[0]->getToggleState(), channel == 0);
        EXPECT_EQ (page.channelButtons_[1]->getToggleState(), channel == 1);
        EXPECT_FALSE (processor_.programChanged_);
    }
}

//==============================================================================
// A modal component (menu, alert, About page) open over the editor is
// dismissed, with 0, by a resize and by closing the editor.
TEST_F (EditorTest, ResizeAndCloseDismissWhatIsModal)
{
    const std::function<void (std::unique_ptr<Editor>&)> events[] = {
        [] (std::unique_ptr<Editor>& e) { e->setSize (919, 749); },
        [] (std::unique_ptr<Editor>& e) { e.reset(); },
    };

    for (const auto& event : events)
    {
        auto editor = open();
        juce::Component modal;
        modal.setSize (20, 20);
        int result = -1;
        modal.enterModalState (false, juce::ModalCallbackFunction::create ([&result] (int r) { result = r; }));
        ASSERT_TRUE (modal.isCurrentlyModal());

        event (editor);
        EXPECT_TRUE (klavortest::pumpUntil ([&result] { return result != -1; }));
        EXPECT_FALSE (modal.isCurrentlyModal());
        EXPECT_EQ (result, 0);
    }
}

//==============================================================================
// Records which components are asked to repaint; a repaint is recorded by
// the component that asks and by each of its parents.
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    RepaintRecorder (juce::Component& owner, std::set<juce::Component*>& log)
        : owner_ (owner)
        , log_ (log)
    {
    }

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return record(); }
    bool invalidate (const juce::Rectangle<int>&) override { return record(); }
    void releaseResources() override {}

private:
    bool record()
    {
        log_.insert (&owner_);
        return true;
    }

    juce::Component& owner_;
    std::set<juce::Component*>& log_;
};

void recordRepaints (juce::Component& component, std::set<juce::Component*>& log)
{
    component.setCachedComponentImage (new RepaintRecorder (component, log));
    for (auto* child : component.getChildren())
        recordRepaints (*child, log);
}

// Ticks with nothing changed repaint nothing but the meter; a change repaints
// its own control only.
TEST_F (EditorTest, IdleTicksRepaintNothingButTheMeter)
{
    processor_.settingsVisible_ = true;
    std::set<juce::Component*> repainted; // outlives the recorders
    auto editor = open();
    recordRepaints (*editor, repainted);
    repainted.clear();

    for (int tick = 0; tick < 24; ++tick)
        editor->timerCallback();

    const std::set<juce::Component*> meterAndParents = { editor->settingsPanel_->meter_.get(),
                                                         editor->settingsPanel_.get(), editor.get() };
    for (auto* component : repainted)
        EXPECT_EQ (meterAndParents.count (component), 1u) << component->getName() << " repainted while idle";

    repainted.clear();
    parameter (gainIndex).setValueNotifyingHost (0.9f);
    for (int tick = 0; tick < 3; ++tick)
        editor->timerCallback();

    EXPECT_EQ (repainted.count (editor->gainKnob_.get()), 1u);
    for (auto* other : std::initializer_list<juce::Component*>{
             editor->boostLevelKnob_.get(), editor->edgeKnob_.get(), editor->lowKnob_.get(), editor->highKnob_.get(),
             editor->levelKnob_.get(), editor->onSwitch_.get(), editor->boostSwitch_.get(), editor->topPanel_.get() })
        EXPECT_EQ (repainted.count (other), 0u) << other->getName();
}

// Runs an action the first time its component asks to be repainted after
// the action was given.
class OnNextRepaint : public juce::CachedComponentImage
{
public:
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return run(); }
    bool invalidate (const juce::Rectangle<int>&) override { return run(); }
    void releaseResources() override {}

    std::function<void()> action;

private:
    bool run()
    {
        if (auto now = std::exchange (action, nullptr))
            now();
        return true;
    }
};

// A change that arrives while a tick is setting the controls (here: the host
// moves the gain knob just as the tick moves the level knob, after it has set
// the gain knob) is shown by the next tick, not lost until the next change.
TEST_F (EditorTest, ChangeDuringATickIsShownByTheNext)
{
    auto editor = open();
    auto& gain = parameter (gainIndex);
    gain.setValueNotifyingHost (0.2f);
    editor->timerCallback();

    auto* hook = new OnNextRepaint();
    editor->levelKnob_->setCachedComponentImage (hook);
    hook->action = [&gain] { gain.setValueNotifyingHost (0.7f); };
    parameter (levelIndex).setValueNotifyingHost (0.9f);
    ASSERT_FLOAT_EQ (gain.getValue(), 0.2f);
    editor->timerCallback();
    ASSERT_FLOAT_EQ (gain.getValue(), 0.7f) << "the host's change arrived during the tick";

    editor->timerCallback();
    EXPECT_NEAR (editor->gainKnob_->getValue(), 0.7, 1.0e-6);
}

//==============================================================================
// At the base size each pixel of the face is the mean of the 2 x 2 pixels of
// the full-size face under it: the picture, knobs and switches are scaled
// without skipping pixels, so edges stay smooth and nothing is blurred more.
TEST_F (EditorTest, FaceAtHalfScaleIsTheFullSizeFaceAveraged)
{
    processor_.uiScale_ = 2.0f;
    auto large = open();
    ASSERT_EQ (large->getWidth(), 1300);
    const auto full = large->createComponentSnapshot (large->getLocalBounds());

    large.reset();
    processor_.uiScale_ = 1.0f;
    auto base = open();
    const auto half = base->createComponentSnapshot (base->getLocalBounds());

    // Below the top bar and the settings strip, left of the corner resizer.
    // The boost switch's strip is two pixels wider than its bounds, so it is
    // resampled at every size and is left out.
    const auto boostSwitch = switchBounds[1] / 2;
    int worst = 0;
    double total = 0.0;
    int count = 0;
    for (int y = 40; y < 510; ++y)
        for (int x = 0; x < 630; ++x)
        {
            if (boostSwitch.contains (x, y))
                continue;

            const auto p = half.getPixelAt (x, y);
            for (auto channel : { &juce::Colour::getRed, &juce::Colour::getGreen, &juce::Colour::getBlue })
            {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        sum += (full.getPixelAt (2 * x + dx, 2 * y + dy).*channel)();
                const int error = std::abs ((p.*channel)() * 4 - sum);
                worst = juce::jmax (worst, error);
                total += error;
                ++count;
            }
        }

    // In steps of a quarter level: a knob's edge blended over the grain of
    // the picture differs slightly from the mean of the blends.
    EXPECT_LE (worst, 4 * 3);
    EXPECT_LT (total / count / 4.0, 0.5);
}

// Below half size the picture is drawn from its half-size copy: each screen
// pixel is then the mean of the picture's pixels under it, so print one pixel
// wide keeps its weight instead of showing only where the resampling lands.
using ContainerTest = klavortest::GuiTest;

TEST_F (ContainerTest, FaceBelowHalfSizeKeepsThinLines)
{
    // Stripes one pixel wide: black, white, white, black, repeated.
    juce::Image stripes (juce::Image::RGB, 64, 64, true);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            stripes.setPixelAt (x, y, x % 4 == 1 || x % 4 == 2 ? juce::Colours::white : juce::Colours::black);

    EffectContainer container (stripes);
    container.setSize (64, 64);

    for (const float scale : { 0.5f, 0.25f })
    {
        const int size = (int) (64.0f * scale);
        juce::Image drawn (juce::Image::RGB, size, size, true);
        {
            juce::Graphics g (drawn);
            g.addTransform (juce::AffineTransform::scale (scale));
            container.paintEntireComponent (g, true);
        }

        for (int x = 0; x < size; ++x)
            EXPECT_NEAR (drawn.getPixelAt (x, size / 2).getGreen(), 128, 2) << "scale " << scale << ", x " << x;
    }
}
} // namespace
