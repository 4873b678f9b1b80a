#include "tests/support/GuiTestEnvironment.h"

namespace
{
using klavortest::GuiTest;

// The editor's files (presets, settings) live in the user's documents: a test
// must find them inside its own temporary HOME, never in the real one.
TEST_F (GuiTest, UserFoldersLieInTheTemporaryHome)
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    EXPECT_TRUE (documents.isAChildOf (home_.getFolder())) << documents.getFullPathName();

    const auto settings = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    EXPECT_TRUE (settings.isAChildOf (home_.getFolder())) << settings.getFullPathName();
}

TEST_F (GuiTest, EachTestHasAFreshHome)
{
    EXPECT_TRUE (home_.getFolder().isDirectory());
    EXPECT_EQ (home_.getFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

// A window needs the virtual display the test runs on.
TEST_F (GuiTest, WindowsCanBeShown)
{
    juce::Component window;
    window.setSize (100, 80);
    window.addToDesktop (0);
    window.setVisible (true);
    EXPECT_TRUE (window.isOnDesktop());
    EXPECT_NE (window.getPeer(), nullptr);
}
} // namespace
