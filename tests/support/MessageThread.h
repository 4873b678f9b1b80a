#pragma once

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

namespace klavortest
{
// Makes the test's main thread JUCE's message thread for the whole run.
class MessageThreadEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread(); }
    void TearDown() override
    {
        juce::DeletedAtShutdown::deleteAll();
        juce::MessageManager::deleteInstance();
    }
};
} // namespace klavortest
