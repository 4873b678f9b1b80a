/*
 * Drives the plugin's top bar with simulated clicks and compares the result with the processor's
 * stored program, its live parameters and its preamp. Channel values exist twice: as two stored
 * sets in program 0, and as the live parameters the host sees. A channel switch carries the stored
 * set to the live side, while a copy stays within the stored sets. The tests therefore fill the
 * stored sets first, click, then compare both sides, with a recorder attached to hear what the
 * host is told. Layout and letter colours are checked on the components and on rendered images.
 */
#include "tests/gui/PanelsFixture.h"

#include <vector>

namespace
{
using klavortest::PanelsTest;
using klavortest::samePixel;

// Every parameter notification as the host hears it, with whether processing
// was suspended at that moment.
class HostRecorder
    : public juce::AudioProcessorParameter::Listener
    , public juce::AudioProcessorListener
{
public:
    struct Notification
    {
        int index;
        float value;
        bool suspended;
    };

    // Registers with each parameter and with the processor itself, since value changes arrive
    // through the former and display updates through the latter. The processor must outlive the
    // recorder.
    explicit HostRecorder (KlavorDroviaAudioProcessor& processor)
        : processor_ (processor)
    {
        for (auto* parameter : processor_.getParameters())
            parameter->addListener (this);
        processor_.addListener (this);
    }

    // Takes back both registrations, so that the processor keeps no pointer to a recorder that has
    // gone out of scope between clicks.
    ~HostRecorder() override
    {
        processor_.removeListener (this);
        for (auto* parameter : processor_.getParameters())
            parameter->removeListener (this);
    }

    void parameterValueChanged (int index, float value) override
    {
        // The suspended state is sampled inside the callback, because by the time the click
        // returns processing runs again.
        notifications.push_back ({ index, value, processor_.isSuspended() });
    }

    void parameterGestureChanged (int, bool) override {}
    // Left empty on purpose: JUCE reports a parameter change to processor listeners as well, and
    // recording it here too would count each change twice.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { ++displayUpdates; }

    std::vector<Notification> notifications;
    int displayUpdates = 0;

private:
    KlavorDroviaAudioProcessor& processor_;
};

// Distinct values for the two channels of program 0, each a value its
// parameter can hold exactly.
void fillChannels (KlavorDroviaAudioProcessor& processor)
{
    const auto& parameters = processor.getParameters();
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < parameters.size(); ++i)
        {
            // Writes only the stored program. The live parameters keep their values until a
            // channel switch loads the stored ones.
            auto* parameter = parameters[i];
            const auto steps = parameter->getNumSteps();
            // A rises from 0.2 in steps of 0.05 and B falls from 0.9 in steps of 0.04, so before
            // snapping the two differ at each of the eleven indices: 0.55 and 0.62 at index 7, 0.6
            // and 0.58 at index 8.
            const auto wanted = channel == 0 ? 0.2f + 0.05f * (float) i : 0.9f - 0.04f * (float) i;
            // Snapped as the parameter would hold it.
            const auto held = steps > 1 && steps < 1000
                                  ? (float) juce::roundToInt (wanted * (float) (steps - 1)) / (float) (steps - 1)
                                  : wanted;
            // With four steps, a wanted 0.6 becomes round (1.8) / 3 = 0.667. A parameter with 1000
            // steps or more counts as continuous and keeps the wanted value; the test for more
            // than one step also avoids dividing by zero.
            processor.programs_[0].values[channel][i] = held;
        }
}

float parameterValue (KlavorDroviaAudioProcessor& processor, int index)
{
    return processor.getParameters()[index]->getValue();
}

TEST_F (PanelsTest, TopBarLayout)
{
    auto& t = top();
    EXPECT_EQ (t.getComponentID(), "TOP");

    // Bounds are relative to each component's parent, so "B" at 42 within the page lies at 565 in
    // the bar. The browser ends at 527, four pixels into the page, and the gear covers the page's
    // last 30 pixels, which is why the stacking order is checked below.
    const std::pair<juce::Component*, juce::Rectangle<int>> cases[] = {
        { t.logoButton_.get(), { 0, 0, 30, 30 } },
        { t.presetMenu_.get(), { 104, 4, 22, 22 } },
        { t.presetList_.get(), { 130, 0, 397, 30 } },
        { t.channelPage_.get(), { 523, 0, 127, 30 } },
        { t.gearButton_.get(), { 620, 0, 30, 30 } },
        { t.channelPage_->channelButtons_[0].get(), { 0, 0, 30, 30 } },
        { t.channelPage_->copyButton_.get(), { 30, 0, 12, 30 } },
        { t.channelPage_->channelButtons_[1].get(), { 42, 0, 30, 30 } },
    };

    for (const auto& [component, bounds] : cases)
    {
        EXPECT_EQ (component->getBounds(), bounds);
        EXPECT_TRUE (component->isVisible()) << bounds.toString();
    }

    // Later children lie in front: the gear over the channel page, the page
    // over the browser.
    EXPECT_GT (t.getIndexOfChildComponent (t.gearButton_.get()), t.getIndexOfChildComponent (t.channelPage_.get()));
    EXPECT_GT (t.getIndexOfChildComponent (t.channelPage_.get()), t.getIndexOfChildComponent (t.presetList_.get()));
    EXPECT_EQ (t.channelPage_->channelButtons_[0]->getButtonText(), "A");
    EXPECT_EQ (t.channelPage_->channelButtons_[1]->getButtonText(), "B");

    // Without the gear option the button is hidden but remains a child of the panel.
    const klavortest::TopPanel gearless (&processor_, &host_, { false, false, 650, 530 });
    EXPECT_FALSE (gearless.gearButton_->isVisible());
    EXPECT_EQ (gearless.gearButton_->getParentComponent(), &gearless);
}

// Clicking "B" while A plays: one suspended stretch in which the host hears
// all eleven values of B, then the preamp holds them all and processing runs.
// Clicking it again runs the whole switch again.
TEST_F (PanelsTest, ChannelSwitchSuspendsOnceAroundEveryNotification)
{
    fillChannels (processor_);
    auto& page = *top().channelPage_;
    ASSERT_TRUE (page.channelButtons_[0]->getToggleState());
    // Cleared before the first click, so that finding them true after it shows the switch has set
    // them.
    processor_.parametersChanged_ = false;
    processor_.presetCheckPending_ = false;

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        // A new recorder for each round starts empty, so the expected eleven notifications belong
        // to this click alone.
        HostRecorder host (processor_);
        click (*page.channelButtons_[1]);

        EXPECT_EQ (processor_.programs_[0].activeChannel, 1);
        EXPECT_TRUE (page.channelButtons_[1]->getToggleState());
        EXPECT_FALSE (page.channelButtons_[0]->getToggleState());

        // Has to stop the test on failure, as the loop below indexes the first eleven entries.
        ASSERT_EQ (host.notifications.size(), 11u);
        for (int i = 0; i < 11; ++i)
        {
            const auto& n = host.notifications[(size_t) i];
            // The host must hear the parameters in index order, each one once.
            EXPECT_EQ (n.index, i);
            EXPECT_TRUE (n.suspended) << "parameter " << i;
            EXPECT_FLOAT_EQ (n.value, processor_.programs_[0].values[1][i]) << "parameter " << i;
            EXPECT_FLOAT_EQ (parameterValue (processor_, i), processor_.programs_[0].values[1][i]);
            EXPECT_FLOAT_EQ (processor_.preamp_.getParameter (i), parameterValue (processor_, i));
        }
        EXPECT_EQ (host.displayUpdates, 1);
        EXPECT_FALSE (processor_.isSuspended());
        EXPECT_TRUE (processor_.preampInSync_);
        EXPECT_TRUE (processor_.parametersChanged_);
        EXPECT_TRUE (processor_.presetCheckPending_);
        EXPECT_FALSE (processor_.programChanged_);
        EXPECT_TRUE (page.copyButton_->getToggleState());
    }

    // And back to A: the copy arrow turns back.
    HostRecorder host (processor_);
    click (*page.channelButtons_[0]);
    EXPECT_EQ (host.notifications.size(), 11u);
    EXPECT_EQ (processor_.programs_[0].activeChannel, 0);
    EXPECT_FALSE (page.copyButton_->getToggleState());
    for (int i = 0; i < 11; ++i)
        EXPECT_FLOAT_EQ (parameterValue (processor_, i), processor_.programs_[0].values[0][i]);
}

// The copy goes from the channel that plays to the other one, in the stored
// values only; with no channel selected it does nothing.
TEST_F (PanelsTest, CopyGoesFromTheActiveChannel)
{
    struct Case
    {
        const char* what;
        int buttonOn; // -1: neither
        int activeChannel;
        int copiedTo; // -1: nothing copied
    };

    const Case cases[] = {
        { "A selected and playing", 0, 0, 1 },
        { "B selected and playing", 1, 1, 0 },
        // A program change by the host leaves the buttons behind: the channel
        // that plays decides.
        { "A selected, B playing", 0, 1, 0 },
        { "B selected, A playing", 1, 0, 1 },
        { "none selected", -1, 0, -1 },
    };

    auto& page = *top().channelPage_;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Filled again for each case, since the previous copy has left both channels equal.
        fillChannels (processor_);
        float before[2][11];
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 11; ++i)
                before[ch][i] = processor_.programs_[0].values[ch][i];
        const auto parametersBefore = parameterValue (processor_, gainIndex);

        // For -1 the comparison fails for both buttons, leaving neither on. No notification is
        // sent, so setting up the buttons cannot start a channel switch.
        for (int b = 0; b < 2; ++b)
            page.channelButtons_[(size_t) b]->setToggleState (b == c.buttonOn, juce::dontSendNotification);
        // Set directly and not by a click, which lets the playing channel disagree with the lit
        // button.
        processor_.programs_[0].activeChannel = c.activeChannel;

        HostRecorder host (processor_);
        click (*page.copyButton_);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 11; ++i)
            {
                // With "A selected, B playing" copiedTo is 0: channel 0 must now hold what channel
                // 1 held, and channel 1 must be unchanged.
                const auto expected = ch == c.copiedTo ? before[1 - ch][i] : before[ch][i];
                EXPECT_EQ (processor_.programs_[0].values[ch][i], expected) << "channel " << ch << " parameter " << i;
            }
        // The copy must not reach the live parameters, even when the host is listening.
        EXPECT_TRUE (host.notifications.empty());
        EXPECT_EQ (parameterValue (processor_, gainIndex), parametersBefore);
        EXPECT_FALSE (page.copyButton_->getToggleState()) << "the copy button does not toggle";
    }
}

// Copy A to B, then switch to B: B plays what A played.
TEST_F (PanelsTest, CopiedChannelPlaysTheCopiedValues)
{
    fillChannels (processor_);
    auto& page = *top().channelPage_;
    // Loads A's stored values into the live parameters even though A may already be selected;
    // without this click the array below would hold whatever was live before.
    click (*page.channelButtons_[0]);
    float a[11];
    for (int i = 0; i < 11; ++i)
        a[i] = parameterValue (processor_, i);

    click (*page.copyButton_);
    click (*page.channelButtons_[1]);

    for (int i = 0; i < 11; ++i)
    {
        EXPECT_FLOAT_EQ (parameterValue (processor_, i), a[i]) << "parameter " << i;
        EXPECT_FLOAT_EQ (processor_.preamp_.getParameter (i), a[i]) << "parameter " << i;
    }
}

// Selected white, the other dark grey, the hovered one grey.
TEST_F (PanelsTest, ChannelLetterColours)
{
    struct Case
    {
        int selected;
        int hovered; // -1: none
        juce::uint32 a;
        juce::uint32 b;
    };

    const Case cases[] = {
        { 0, -1, 0xffffffff, 0xff6e6d6d },
        { 1, -1, 0xff6e6d6d, 0xffffffff },
        { 0, 0, 0xffa5a4a4, 0xff6e6d6d },
        { 0, 1, 0xffffffff, 0xffa5a4a4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.selected) + " " + juce::String (c.hovered));
        // Has to precede the page's construction: nothing below sets the buttons, so the page
        // itself must take the selection from the program.
        processor_.programs_[0].activeChannel = c.selected;
        Varnek::Page<KlavorDroviaAudioProcessor> page (&processor_);
        page.setSize (127, 30);

        juce::Image image;
        {
            // The pointer starts outside the 127 by 30 page, so a case without hovering draws both
            // letters unhovered.
            klavortest::PointerOver pointer (page, { 200, 200 });
            if (c.hovered >= 0)
                pointer.moveTo (page.channelButtons_[(size_t) c.hovered]->getBounds().getCentre(), false);
            // Taken while the pointer object still exists, as the hover has to be in effect during
            // drawing.
            image = klavortest::snapshot (page);
        }

        // The two areas are the buttons' bounds; the copy arrow between them, from 30 to 42, is
        // left out so that its pixels cannot be mistaken for a letter's.
        EXPECT_TRUE (samePixel (klavortest::strongestPixel (image, { 0, 0, 30, 30 }), juce::Colour (c.a)));
        EXPECT_TRUE (samePixel (klavortest::strongestPixel (image, { 42, 0, 30, 30 }), juce::Colour (c.b)));
        // No backgrounds: the right part of the page stays empty.
        EXPECT_EQ (klavortest::maxAlpha (image, { 72, 0, 55, 30 }), 0);
    }
}
} // namespace
