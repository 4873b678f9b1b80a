#include "tests/gui/presets/PresetEditorFixture.h"

namespace
{
using klavortest::PresetEditorTest;
using klavortest::writeFile;

juce::String copiedFlagIn (const juce::File& settings)
{
    const auto xml = juce::parseXML (settings);
    const auto* presets = xml != nullptr ? xml->getChildByName ("PresetProperties") : nullptr;
    return presets != nullptr ? presets->getStringAttribute ("v100Copied") : juce::String ("(none)");
}

// The first opening copies this version's factory presets, not the fallback,
// and records it at once: an editor still open, or one a crashing host never
// closes, does not leave the copy to run again.
TEST_F (PresetEditorTest, FirstOpeningCopiesThisVersionAndRecordsItAtOnce)
{
    writePreset (factoryFolder ("Ver.1.0.0").getChildFile ("Crunch.vdrnp"), 0.6f);
    writePreset (factoryFolder ("All").getChildFile ("Old.vdrnp"), 0.2f);

    openEditor();
    EXPECT_TRUE (presetFolder().getChildFile ("Crunch.vdrnp").existsAsFile());
    EXPECT_FALSE (presetFolder().getChildFile ("Old.vdrnp").exists());
    EXPECT_TRUE (editor_->defaultsCopied_);
    EXPECT_EQ (copiedFlagIn (settingsFile()), "true");

    // Later openings copy nothing, not even a file the user deleted.
    editor_.reset();
    presetFolder().getChildFile ("Crunch.vdrnp").deleteFile();
    openEditor();
    EXPECT_FALSE (presetFolder().getChildFile ("Crunch.vdrnp").exists());
}

// A settings file the reader refuses (damaged by hand, cut short by an older
// version's writer on a full disk) keeps the record of the copy: presets the
// user deleted stay deleted. The file is not written over; the next write of
// the settings sets it aside.
TEST_F (PresetEditorTest, ADamagedSettingsFileKeepsTheCopyRecorded)
{
    for (const char* name : { "Crunch", "Clean", "Lead" })
        writePreset (factoryFolder ("Ver.1.0.0").getChildFile (juce::String (name) + ".vdrnp"), 0.6f);

    openEditor();
    editor_.reset();
    presetFolder().getChildFile ("Clean.vdrnp").deleteFile();
    presetFolder().getChildFile ("Lead.vdrnp").deleteFile();

    struct Case
    {
        const char* name;
        bool backup;
        bool cut; // else an undeclared entity
    };

    const Case cases[] = { { "&nbsp;", true, false },
                           { "cut short", true, true },
                           { "&nbsp;, no backup", false, false } };

    const auto aside = settingsFile().getSiblingFile ("KlavorDrovia.setting.unreadable");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (Varnek::updateSettingsFile (settingsFile(), { 919, 750, true }, Varnek::allSettingsFields));
        const auto text = settingsFile().loadFileAsString();
        const auto damaged =
            c.cut ? text.substring (0, text.indexOf ("<PresetProperties")) : text.replace ("750", "750&nbsp;");
        ASSERT_TRUE (settingsFile().replaceWithText (damaged, false, false, nullptr));

        if (!c.backup)
        {
            ASSERT_TRUE (settingsFile().getSiblingFile ("KlavorDrovia.setting.backup").deleteFile());
        }

        processor_.uiScale_ = 0.0f;
        openEditor();
        EXPECT_TRUE (editor_->defaultsCopied_);
        EXPECT_EQ (editor_->defaultWidth_, c.backup ? 919 : 650);
        EXPECT_FALSE (presetFolder().getChildFile ("Clean.vdrnp").exists());
        EXPECT_FALSE (presetFolder().getChildFile ("Lead.vdrnp").exists());
        EXPECT_EQ (settingsFile().loadFileAsString(), damaged);

        // "Set current as default".
        editor_->setSize (1300, 1060);
        editor_->topPanel_->presetMenu_->menuItemChosen (8);
        editor_.reset();
        EXPECT_EQ (aside.loadFileAsString(), damaged);
        EXPECT_EQ (copiedFlagIn (settingsFile()), "true");
        ASSERT_TRUE (aside.deleteFile());

        openEditor();
        EXPECT_EQ (editor_->defaultWidth_, 1300);
        EXPECT_FALSE (presetFolder().getChildFile ("Clean.vdrnp").exists());
        editor_.reset();
    }
}

TEST_F (PresetEditorTest, OnlyTheFallbackFillsAMissingFolderOnce)
{
    writePreset (factoryFolder ("All").getChildFile ("Old.vdrnp"), 0.2f);

    openEditor();
    EXPECT_TRUE (presetFolder().getChildFile ("Old.vdrnp").existsAsFile());
    EXPECT_FALSE (editor_->defaultsCopied_);
    editor_.reset();
    EXPECT_NE (copiedFlagIn (settingsFile()), "true");

    writePreset (factoryFolder ("All").getChildFile ("Older.vdrnp"), 0.3f);
    openEditor();
    EXPECT_FALSE (presetFolder().getChildFile ("Older.vdrnp").exists());
}

TEST_F (PresetEditorTest, AUsersPresetOfTheSameNameIsKept)
{
    writePreset (factoryFolder ("Ver.1.0.0").getChildFile ("Crunch.vdrnp"), 0.6f);
    writeFile (presetFolder().getChildFile ("Crunch.vdrnp"), "my own crunch");

    openEditor();
    EXPECT_EQ (presetFolder().getChildFile ("Crunch.vdrnp").loadFileAsString(), "my own crunch");
    EXPECT_TRUE (editor_->defaultsCopied_);
}

// What an editor takes from the settings file as it opens (no factory presets
// are installed, so the flag stays as read).
TEST_F (PresetEditorTest, SettingsFileVariantsAsTheEditorReadsThem)
{
    struct Case
    {
        const char* name;
        const char* text; // nullptr: no file
        int width, height;
        bool copied;
    };

    const Case cases[] = {
        { "missing file", nullptr, 650, 530, false },
        { "flag only", "<varnekPluginProperty><PresetProperties v100Copied=\"true\"/></varnekPluginProperty>", 650, 530,
          true },
        { "other root tag",
          "<other><PluginProperties defaultWidth=\"919\" defaultHeight=\"750\"/>"
          "<PresetProperties v100Copied=\"true\"/></other>",
          919, 750, true },
        { "yes", "<a><PresetProperties v100Copied=\"yes\"/></a>", 650, 530, true },
        { "0", "<a><PresetProperties v100Copied=\"0\"/></a>", 650, 530, false },
        { "sizes beyond the limits are clamped",
          "<a><PluginProperties defaultWidth=\"99999999999\" defaultHeight=\"-5\"/></a>", 1300, 375, false },
        { "sizes below the limits are clamped", "<a><PluginProperties defaultWidth=\"10\" defaultHeight=\"2000\"/></a>",
          460, 1060, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        settingsFile().deleteFile();

        if (c.text != nullptr)
            writeFile (settingsFile(), c.text);

        processor_.uiScale_ = 0.0f; // no editor shown yet
        openEditor();
        EXPECT_EQ (editor_->defaultWidth_, c.width);
        EXPECT_EQ (editor_->defaultHeight_, c.height);
        EXPECT_EQ (editor_->defaultsCopied_, c.copied);
        EXPECT_EQ (editor_->getWidth(), c.width);
        editor_.reset();
    }
}

// An editor that changed nothing leaves the file as it is; two editors open
// at once do not undo each other's "Set current as default".
TEST_F (PresetEditorTest, ClosingWritesOnlyWhatThisEditorChanged)
{
    const juce::String text = "<a><PluginProperties defaultWidth=\"919\" defaultHeight=\"750\"/></a>";
    writeFile (settingsFile(), text);

    openEditor();
    editor_.reset();
    EXPECT_EQ (settingsFile().loadFileAsString(), text);

    auto first = std::make_unique<Editor> (processor_);
    auto second = std::make_unique<Editor> (processor_);

    second->setSize (1300, 1060);
    second->topPanel_->presetMenu_->menuItemChosen (8);
    first.reset();
    second.reset();

    Varnek::EditorSettingsValues values;
    ASSERT_TRUE (Varnek::readSettingsValues (settingsFile(), values));
    EXPECT_EQ (values.defaultWidth, 1300);
    EXPECT_EQ (values.defaultHeight, 1060);

    openEditor();
    EXPECT_EQ (editor_->defaultWidth_, 1300);
}

// "Set current as default" opens the next editor at exactly that size: in a
// new instance, in the next start of an app that restores its last state (whose
// scale is that size's), and in the same instance. Another size left since
// then is the last size, which wins.
TEST_F (PresetEditorTest, SetCurrentAsDefaultReopensAtThatSize)
{
    struct Case
    {
        const char* name;
        int width, height; // the size chosen from the menu, then made the default
    };

    const Case cases[] = { { "Large", 919, 750 }, { "X-Large", 1300, 1060 }, { "Small", 460, 375 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        settingsFile().deleteFile();
        processor_.uiScale_ = 0.0f;
        openEditor();
        editor_->setSize (c.width, c.height);
        editor_->topPanel_->presetMenu_->menuItemChosen (8);
        editor_.reset();

        juce::MemoryBlock state;
        processor_.getStateInformation (state);

        KlavorDroviaAudioProcessor restored;
        restored.setStateInformation (state.getData(), (int) state.getSize());
        KlavorDroviaAudioProcessor fresh;

        for (auto* processor : { &processor_, &restored, &fresh })
        {
            Editor editor (*processor);
            EXPECT_EQ (editor.getWidth(), c.width);
            EXPECT_EQ (editor.getHeight(), c.height);
        }
    }

    // The same instance, left at another size since: that size.
    openEditor();
    editor_->setSize (1300, 1060);
    editor_.reset();
    openEditor();
    EXPECT_EQ (editor_->getWidth(), 1300);
    EXPECT_EQ (editor_->getHeight(), 1060);
}
} // namespace
