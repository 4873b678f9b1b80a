#pragma once

#include "tests/support/TemporaryFolders.h"
#include "tests/support/Waiting.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace klavortest
{
// Base fixture of the editor's tests: a temporary HOME and product folders
// for each test (TemporaryHome), so that a test gives the same result
// whether or not the plug-in is installed and writes nothing outside them.
class GuiTest : public ::testing::Test
{
protected:
    TemporaryHome home_;
};
} // namespace klavortest
