#include "gui/presets/PresetFiles.h"
#include "tests/support/GuiTestEnvironment.h"

namespace
{
using klavortest::GuiTest;

// The editor's files (presets, settings, factory presets, the manual) and
// JUCE's user folders: a test must find every one inside its own temporary
// HOME, never the real ones nor the machine's /opt.
TEST_F (GuiTest, UserAndProductFoldersLieInTheTemporaryHome)
{
    const auto folders = Varnek::getFolders();

    for (const auto& folder : { juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
                                juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory),
                                folders.userPresetFolder(), folders.settingsFile(), folders.appSettingsFile(),
                                folders.factoryPresetFolder ("Ver.1.0.0"), folders.userManual() })
        EXPECT_TRUE (folder.isAChildOf (home_.getFolder())) << folder.getFullPathName();
}

// Each test's home is new, empty and its own, and goes away with the test.
TEST_F (GuiTest, EachTestHasAFreshHomeOfItsOwn)
{
    EXPECT_TRUE (home_.getFolder().isDirectory());
    EXPECT_EQ (home_.getFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    juce::File second;
    {
        const klavortest::TemporaryHome other;
        second = other.getFolder();
        EXPECT_NE (second, home_.getFolder());
        EXPECT_TRUE (second.isDirectory());
        EXPECT_EQ (juce::File::getSpecialLocation (juce::File::userHomeDirectory), second);
        EXPECT_TRUE (second.getChildFile ("x").replaceWithText ("x"));
    }
    EXPECT_FALSE (second.exists());
    EXPECT_EQ (juce::File::getSpecialLocation (juce::File::userHomeDirectory), home_.getFolder());
    EXPECT_TRUE (Varnek::getFolders().userDocuments.isAChildOf (home_.getFolder()));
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
