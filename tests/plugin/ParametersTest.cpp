/*
 * Checks the processor's parameters against a table of literal expected values, then checks how
 * those values turn into text and saved state and back. A row's position must equal the
 * parameter's index, because one counter walks the table, JUCE's parameter list, parameterInfos_
 * and the stored program values together. The later tests send values through fromXmlText,
 * toXmlText and the host-notifying setters, and some save the state and reopen it in a second
 * processor. Each test gets a new processor from the fixture, so values set in one do not reach
 * the next.
 */
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
struct ParameterCase
{
    const char* id;
    const char* name;
    // Zero marks the bool, which is written as "true" or "false". For a discrete parameter this is
    // the highest choice index, so 3 means the choices 0 to 3.
    int maxValue;
    bool isDiscrete;
    // Compared exactly. In single precision 1.000001 is about 1.00000095, and 1 divided by that is
    // the 0.99999905 of boostOffOn.
    float normalisedDefault;
    const char* defaultText;
};

// Index order is creation order.
const ParameterCase parameterTable[] = {
    { "KDRV_000000", "onBypass", 0, false, 1.0f, "true" },
    { "KDRV_000010", "inputVol", 1, false, 0.5f, "0.50000" },
    { "KDRV_000100", "boostOffOn", 1, true, 0.99999905f, "1" },
    { "KDRV_000200", "boostLevel", 1, false, 0.784f, "0.78400" },
    { "KDRV_000300", "edge", 1, false, 0.768f, "0.76800" },
    { "KDRV_000400", "gain", 1, false, 0.568f, "0.56800" },
    { "KDRV_000500", "low", 1, false, 1.0f, "1.00000" },
    { "KDRV_000600", "high", 1, false, 0.236f, "0.23600" },
    { "KDRV_000700", "level", 1, false, 0.42f, "0.42000" },
    { "KDRV_000800", "dryWet", 1, false, 1.0f, "1.00000" },
    { "KDRV_000810", "oversampling", 3, true, 0.0f, "0" },
};

class Parameters : public ::testing::Test
{
protected:
    // Must stay above processor_: members are built in order and destroyed in reverse, so JUCE is
    // initialised for the processor's whole life.
    juce::ScopedJuceInitialiser_GUI juce_;
    KlavorDroviaAudioProcessor processor_;
};
} // namespace

TEST_F (Parameters, TableIdsNamesRecordsAndDefaults)
{
    const auto& parameters = processor_.getParameters();
    ASSERT_EQ (parameters.size(), numParameters);
    // A failed ASSERT leaves the test, so the unchecked reads in the loop cannot run past the end
    // of this list.
    ASSERT_EQ (processor_.parameterInfos_.size(), numParameters);

    for (int i = 0; i < numParameters; ++i)
    {
        SCOPED_TRACE (i);
        const auto& expected = parameterTable[i];
        const auto* parameter = dynamic_cast<const juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), expected.id);
        // The argument is a length limit. 100 is longer than any name in the table, so nothing is
        // cut off.
        EXPECT_EQ (parameter->getName (100), expected.name);
        EXPECT_EQ (parameter->getParameterIndex(), i);

        const auto& info = *processor_.parameterInfos_.getUnchecked (i);
        EXPECT_EQ (info.index, i);
        EXPECT_EQ (info.id, expected.id);
        EXPECT_EQ (info.maxValue, expected.maxValue);
        EXPECT_EQ (info.isDiscrete, expected.isDiscrete);

        // Exact: the table holds these single-precision values.
        EXPECT_EQ (processor_.getDefaultParameterValue (i), expected.normalisedDefault);
        EXPECT_EQ (processor_.getParameterIdAt (i), expected.id);

        for (int program = 0; program < KlavorDroviaAudioProcessor::numPrograms; ++program)
            for (int channel = 0; channel < KlavorDroviaAudioProcessor::numChannels; ++channel)
                EXPECT_EQ (processor_.programs_[program].values[channel][i].load(), expected.normalisedDefault);
    }

    // Not 1: the divisor of a discrete parameter carries 0.000001.
    EXPECT_NE (processor_.getDefaultParameterValue (boostOffOnIndex), 1.0f);
    // The stored 0.99999905 falls just short of 1 but still selects choice 1.
    EXPECT_EQ (processor_.boostOffOnParam_->getIndex(), 1);
    EXPECT_EQ (processor_.oversamplingParam_->getIndex(), 0);
    EXPECT_TRUE (processor_.onBypassParam_->get());

    // Takes the index just before the first, the one just past the last and one far away. Each
    // must give an empty id and a default of 0.
    for (const int outside : { -1, (int) numParameters, 1000 })
    {
        EXPECT_EQ (processor_.getParameterIdAt (outside), juce::String());
        EXPECT_EQ (processor_.getDefaultParameterValue (outside), 0.0f);
    }
}

TEST_F (Parameters, FloatRangeIsSharedByAllNine)
{
    for (auto* parameter :
         { processor_.inputVolParam_, processor_.boostLevelParam_, processor_.edgeParam_, processor_.gainParam_,
           processor_.lowParam_, processor_.highParam_, processor_.levelParam_, processor_.dryWetParam_ })
    {
        SCOPED_TRACE (parameter->getName (100));
        EXPECT_EQ (parameter->range.start, 0.0f);
        EXPECT_EQ (parameter->range.end, 1.0f);
        // One interval is one step in the last of the five decimals used in the text. With a
        // linear range from 0 to 1, normalised and plain values agree to within that step.
        EXPECT_EQ (parameter->range.interval, 0.00001f);
        EXPECT_EQ (parameter->range.skew, 1.0f);
        EXPECT_EQ (parameter->getLabel(), juce::String());
    }
}

TEST_F (Parameters, DefaultsWrittenAsText)
{
    for (int i = 0; i < numParameters; ++i)
    {
        SCOPED_TRACE (i);
        const auto& info = *processor_.parameterInfos_.getUnchecked (i);
        // toXmlText takes the normalised value. For boostOffOn, 0.99999905 is written as "1", and
        // reading "1" divides by 1.000001 and gives 0.99999905 again.
        const auto text = info.toXmlText (info.getNormalisedDefault());
        EXPECT_EQ (text, parameterTable[i].defaultText);
        EXPECT_EQ (info.getXmlType(), info.maxValue == 0 ? "boolean" : "number");

        // Reading the written text back gives the stored value again.
        EXPECT_EQ (info.fromXmlText (text), info.getNormalisedDefault());
    }
}

TEST_F (Parameters, TextReadBack)
{
    struct Case
    {
        int index;
        const char* text;
        float expected;
    };

    // Expected values are normalised and compared exactly. For oversampling, "9" gives 9 /
    // 3.000001, about 3, which is limited to 1. "1e40" is beyond the largest float and must still
    // end at 1.
    const Case cases[] = {
        // The bool is on only for "true" after trimming.
        { onBypassIndex, "true", 1.0f },
        { onBypassIndex, "  true\n", 1.0f },
        { onBypassIndex, "True", 0.0f },
        { onBypassIndex, "1", 0.0f },
        { onBypassIndex, "yes", 0.0f },
        { onBypassIndex, "", 0.0f },
        // Discrete: divided by maxValue + 0.000001.
        { boostOffOnIndex, "1", 0.99999905f },
        { boostOffOnIndex, "0", 0.0f },
        { oversamplingIndex, "3", 3.0f / 3.00000095f },
        { oversamplingIndex, "2", 2.0f / 3.00000095f },
        // Floats: the leading number.
        { gainIndex, "0.56800", 0.568f },
        { gainIndex, "0.25xyz", 0.25f },
        { gainIndex, "abc", 0.0f },
        // Outside the table's range: kept within 0 to 1.
        { gainIndex, "7", 1.0f },
        { gainIndex, "-0.5", 0.0f },
        { gainIndex, "1e40", 1.0f },
        { oversamplingIndex, "9", 1.0f },
    };

    for (const auto& c : cases)
    {
        // The quotes make leading spaces and the empty text visible in a failure message.
        SCOPED_TRACE (juce::String (c.index) + " '" + c.text + "'");
        EXPECT_EQ (processor_.parameterInfos_.getUnchecked (c.index)->fromXmlText (c.text), c.expected);
    }
}

TEST_F (Parameters, DiscreteValuesMapToTheirChoices)
{
    const auto& oversampling = *processor_.parameterInfos_.getUnchecked (oversamplingIndex);

    for (int choice = 0; choice <= 3; ++choice)
    {
        // Choice 2 is stored as 2 / 3.000001, about 0.6666665. The parameter scales that by 3 to
        // just under 2 and rounds to 2, and toXmlText must reach the same choice by its own route.
        const float stored = oversampling.fromXmlText (juce::String (choice));
        processor_.oversamplingParam_->setValueNotifyingHost (stored);
        EXPECT_EQ (processor_.oversamplingParam_->getIndex(), choice);
        EXPECT_EQ (oversampling.toXmlText (stored), juce::String (choice));
    }
}

TEST_F (Parameters, BoolIsWrittenOnOnlyWhereTheParameterIsOn)
{
    struct Case
    {
        float stored;
        const char* text;
    };

    // JUCE's bool parameter is on from 0.5: an automation value below that is off.
    const Case cases[] = { { 0.0f, "false" }, { 0.3f, "false" }, { 0.49999f, "false" },
                           { 0.5f, "true" },  { 0.7f, "true" },  { 1.0f, "true" } };
    const auto& info = *processor_.parameterInfos_.getUnchecked (onBypassIndex);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        EXPECT_EQ (info.toXmlText (c.stored), c.text);

        // Saved and reopened, the effect is in the state it was in.
        processor_.onBypassParam_->setValueNotifyingHost (c.stored);
        // Taken from the live parameter rather than from the case's text, so the reopened
        // processor is held to what was really in effect.
        const bool wasOn = processor_.onBypassParam_->get();
        juce::MemoryBlock chunk;
        processor_.getStateInformation (chunk);

        // A new processor starts with onBypass on, so the off cases pass only if the chunk was
        // applied.
        KlavorDroviaAudioProcessor reopened;
        reopened.setStateInformation (chunk.getData(), (int) chunk.getSize());
        EXPECT_EQ (reopened.onBypassParam_->get(), wasOn);
    }
}

// A switch a host sets anywhere between its two ends plays as the parameter
// reads it, and a saved and reopened state plays the same and writes the same
// text, at values a host's automation lands on. The bool is on from 0.5 (as a
// host's toggle and JUCE's bool parameter have it); the two-way choice takes
// the nearer choice, and 0.5 JUCE rounds down.
TEST_F (Parameters, SwitchesPlayAsTheyAreSavedAndRestored)
{
    struct Case
    {
        int index;
        float set;
        bool on;
    };
    const Case cases[] = { { onBypassIndex, 0.0f, false },     { onBypassIndex, 0.045f, false },
                           { onBypassIndex, 0.49f, false },    { onBypassIndex, 0.5f, true },
                           { onBypassIndex, 1.0f, true },      { boostOffOnIndex, 0.0f, false },
                           { boostOffOnIndex, 0.045f, false }, { boostOffOnIndex, 0.49f, false },
                           { boostOffOnIndex, 0.5f, false },   { boostOffOnIndex, 0.51f, true },
                           { boostOffOnIndex, 1.0f, true } };

    // Asks the preamp rather than the parameter, so a case passes only when the value has got
    // through to it. Neither processor has been prepared at this point.
    const auto plays = [] (KlavorDroviaAudioProcessor& p, int index)
    { return index == onBypassIndex ? p.preamp_.isOnRequested() : p.preamp_.getBoostIndex() == 1; };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (processor_.getParameterIdAt (c.index) + " at " + juce::String (c.set));
        processor_.setParameterNotifyingHost (c.index, c.set);
        EXPECT_EQ (plays (processor_, c.index), c.on);

        const auto xml = processor_.createStateXml (true);
        // The child is picked by position, so the elements under Properties must stand in
        // parameter index order.
        const auto* value = xml.getChildByName ("Properties")->getChildElement (c.index);
        ASSERT_NE (value, nullptr);
        const juce::String onText = c.index == onBypassIndex ? "true" : "1";
        const juce::String offText = c.index == onBypassIndex ? "false" : "0";
        EXPECT_EQ (value->getAllSubText(), c.on ? onText : offText);

        juce::MemoryBlock chunk;
        processor_.getStateInformation (chunk);
        KlavorDroviaAudioProcessor reopened;
        reopened.setStateInformation (chunk.getData(), (int) chunk.getSize());
        EXPECT_EQ (plays (reopened, c.index), c.on);
        // The text keeps the switch's state, not its position. boostOffOn set to 0.51 is saved as
        // "1" and read as 0.99999905, which the parameter snaps to choice 1, reported as exactly
        // 1. onBypass set to 0.49 is saved as "false" and comes back as 0.
        EXPECT_EQ (reopened.getParameters()[c.index]->getValue(), c.on ? 1.0f : 0.0f);
    }
}
