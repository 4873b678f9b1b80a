#include "gui/PluginEditor.h"
#include "gui/presets/Alerts.h"
#include "plugin/PluginProcessor.h"
#include "tests/gui/GuiChecks.h"
#include "tests/support/GuiTestEnvironment.h"

#include <cstdlib>

#include <sys/inotify.h>
#include <unistd.h>

// The editor draws only with its own glyph tables: JUCE's first use of a
// system font reads every font file of the machine (a few hundred ms), so
// nothing the editor shows may ask for one. JUCE takes its font folders from
// JUCE_FONT_PATH; the test points it at a folder it watches.
namespace
{
using Editor = KlavorDroviaAudioProcessorEditor;
using Processor = KlavorDroviaAudioProcessor;

class FontFolderWatch
{
public:
    FontFolderWatch()
    {
        folder_.getFolder().getChildFile ("probe.ttf").replaceWithText ("not a font");
        descriptor_ = inotify_init1 (IN_NONBLOCK);
        if (descriptor_ >= 0)
            inotify_add_watch (descriptor_, folder_.getFolder().getFullPathName().toRawUTF8(), IN_OPEN | IN_ACCESS);
    }

    ~FontFolderWatch()
    {
        if (descriptor_ >= 0)
            ::close (descriptor_);
    }

    bool isWatching() const { return descriptor_ >= 0; }

    // Whether anything opened the folder or its font since the last call.
    bool wasRead()
    {
        alignas (inotify_event) char buffer[4096];
        bool read = false;
        while (::read (descriptor_, buffer, sizeof (buffer)) > 0)
            read = true;
        return read;
    }

private:
    klavortest::TemporaryFolder folder_{ "klavor-fonts" };
    klavortest::ScopedEnvironmentVariable fontPath_{ "JUCE_FONT_PATH", folder_.getFolder().getFullPathName() };
    int descriptor_ = -1;
};

juce::Component* waitForModal()
{
    (void) klavortest::pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() != nullptr; });
    return juce::Component::getCurrentlyModalComponent();
}

void closeModal()
{
    if (auto* modal = juce::Component::getCurrentlyModalComponent())
        modal->exitModalState (0);
    EXPECT_TRUE (klavortest::deliverPendingMessages());
}

class SystemFontsTest : public klavortest::GuiTest
{
};

TEST_F (SystemFontsTest, EditorNeverReadsTheSystemsFonts)
{
    // JUCE scans the system's fonts once per process, and an earlier test of
    // the same process may have made it: the check runs in a process of its own.
    if (std::getenv ("KLAVOR_FONT_TEST_CHILD") == nullptr)
    {
        const klavortest::ScopedEnvironmentVariable child ("KLAVOR_FONT_TEST_CHILD", juce::String ("1"));
        juce::ChildProcess process;
        ASSERT_TRUE (process.start (
            juce::StringArray{ juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                               "--gtest_filter=SystemFontsTest.EditorNeverReadsTheSystemsFonts" }));
        const auto output = process.readAllProcessOutput();
        // Reaps the child: JUCE's exit code does not wait for it, and a child
        // left behind shows to later tests of this process.
        ASSERT_TRUE (process.waitForProcessToFinish (60000)) << output;
        EXPECT_EQ (process.getExitCode(), 0u) << output;
        EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
        return;
    }

    FontFolderWatch watch;
    ASSERT_TRUE (watch.isWatching());

    Processor processor;
    processor.settingsVisible_ = true;

    for (const int width : { 460, 650, 1300 })
    {
        SCOPED_TRACE (width);
        processor.uiScale_ = (float) width / (float) Editor::baseWidth;
        Editor editor (processor);
        editor.setTopLeftPosition (50, 50);
        editor.addToDesktop (0);
        editor.setVisible (true);

        // The face, the strip, the knobs' bubbles, the preset menu and an alert.
        const std::initializer_list<juce::Slider*> knobs{ editor.settingsPanel_->inputKnob_.get(),
                                                          editor.gainKnob_.get() };
        for (auto* knob : knobs)
        {
            const auto at = klavortest::mouse::centreOf (*knob);
            knob->mouseDown (klavortest::mouse::event (*knob, at, juce::ModifierKeys::leftButtonModifier, at));
        }
        klavortest::snapshot (editor);
        for (auto* knob : knobs)
        {
            const auto at = klavortest::mouse::centreOf (*knob);
            knob->mouseUp (klavortest::mouse::event (*knob, at, juce::ModifierKeys::leftButtonModifier, at));
        }

        editor.topPanel_->presetMenu_->showPresetMenu();
        if (auto* menu = waitForModal())
            klavortest::snapshot (*menu);
        closeModal();

        showYesNoAlert ("Klavor Drovia", "Are you sure you want to overwrite this preset?", &editor, nullptr);
        if (auto* alert = waitForModal())
            klavortest::snapshot (*alert);
        closeModal();

        editor.removeFromDesktop();
        EXPECT_FALSE (watch.wasRead()) << "the system's fonts were scanned";
    }

    // The watch sees a scan: a font JUCE has to find among the system's.
    juce::Font ("DejaVu Sans", 14.0f, juce::Font::plain).getTypefacePtr();
    EXPECT_TRUE (watch.wasRead());
}
} // namespace
