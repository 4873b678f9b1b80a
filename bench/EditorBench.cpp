#include "gui/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "resources/EmbeddedImages.h"
#include "tests/support/TemporaryFolders.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <memory>

// What the editor costs the message thread: opening and closing it, one full
// repaint with JUCE's software renderer, and one second of an idle editor (24
// timer ticks, each followed by the repaint it asked for).

namespace
{
std::unique_ptr<KlavorDroviaAudioProcessorEditor> openAt (KlavorDroviaAudioProcessor& processor, int width)
{
    processor.uiScale_ = (float) width / 650.0f;
    return std::make_unique<KlavorDroviaAudioProcessorEditor> (processor);
}

// The first editor of a process, from nothing decoded or loaded to its face
// painted once at 650 x 530: what a user waits for after starting the app.
// Registered first and run once; run the program again for each sample
// (--benchmark_filter=FirstOpenOfProcess).
void FirstOpenOfProcess (benchmark::State& state)
{
    KlavorDroviaAudioProcessor processor;

    for (auto _ : state)
    {
        auto editor = openAt (processor, 650);
        juce::Image target (juce::Image::RGB, editor->getWidth(), editor->getHeight(), false);
        juce::Graphics g (target);
        editor->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (target.getPixelAt (0, 0));
    }
}
BENCHMARK (FirstOpenOfProcess)->Iterations (1)->Unit (benchmark::kMillisecond);

// Opening and closing an editor, with the pictures decoded by an editor before
// (warm) or decoded again (cold, as the first opening of a process does).
void OpenEditor (benchmark::State& state)
{
    const bool cold = state.range (0) != 0;
    KlavorDroviaAudioProcessor processor;

    for (auto _ : state)
    {
        if (cold)
        {
            state.PauseTiming();
            releaseEmbeddedImages();
            state.ResumeTiming();
        }

        auto editor = openAt (processor, 650);
        benchmark::DoNotOptimize (editor.get());
    }
}
BENCHMARK (OpenEditor)->ArgName ("cold")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

// The product's folders in a temporary folder, the user preset folder holding
// one preset and: nothing more (0), a link to a large tree of the system,
// /usr (1), or a sub-folder of 10,000 preset files (2).
class BenchFolders
{
public:
    explicit BenchFolders (int content)
    {
        const auto presets = Varnek::getFolders().userPresetFolder();
        presets.getChildFile ("Crowd").createDirectory();
        presets.getChildFile ("Lead.vdrnp").replaceWithText ("<varnekPatch/>");

        if (content == 1)
            (void) ::symlink ("/usr", presets.getChildFile ("System").getFullPathName().toRawUTF8());

        if (content == 2)
            for (int i = 0; i < 10000; ++i)
                presets.getChildFile ("Crowd/P" + juce::String (i) + ".vdrnp").create();
    }

private:
    klavortest::TemporaryProductFolders folders_;
};

// Opening the editor (pictures in the cache) and one press on the preset
// browser, which scans the preset folder again, with each folder content.
void OpenEditorWithPresetFolder (benchmark::State& state)
{
    BenchFolders folders ((int) state.range (0));
    KlavorDroviaAudioProcessor processor;
    openAt (processor, 650).reset(); // the pictures decoded once

    for (auto _ : state)
    {
        auto editor = openAt (processor, 650);
        benchmark::DoNotOptimize (editor.get());
    }
}
BENCHMARK (OpenEditorWithPresetFolder)->ArgName ("folder")->DenseRange (0, 2)->Unit (benchmark::kMillisecond);

void BrowserPressWithPresetFolder (benchmark::State& state)
{
    BenchFolders folders ((int) state.range (0));
    KlavorDroviaAudioProcessor processor;
    auto editor = openAt (processor, 650);
    auto& browser = *editor->topPanel_->presetList_;

    for (auto _ : state)
        browser.refreshPresetList();

    state.counters["listed"] = browser.presetFiles_.size();
}
BENCHMARK (BrowserPressWithPresetFolder)->ArgName ("folder")->DenseRange (0, 2)->Unit (benchmark::kMillisecond);

// Closing an editor that has been painted once, as a host closes its window.
void CloseEditor (benchmark::State& state)
{
    KlavorDroviaAudioProcessor processor;
    juce::Image target (juce::Image::RGB, 650, 530, false);

    for (auto _ : state)
    {
        state.PauseTiming();
        auto editor = openAt (processor, 650);
        {
            juce::Graphics g (target);
            editor->paintEntireComponent (g, true);
        }
        state.ResumeTiming();

        editor.reset();
    }
}
BENCHMARK (CloseEditor)->Unit (benchmark::kMillisecond);

// The whole face at 650 x 530 or 1300 x 1060, into an image made once.
void FullRepaint (benchmark::State& state)
{
    KlavorDroviaAudioProcessor processor;
    auto editor = openAt (processor, (int) state.range (0));
    juce::Image target (juce::Image::RGB, editor->getWidth(), editor->getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g (target);
        editor->paintEntireComponent (g, true);
    }

    state.counters["width"] = editor->getWidth();
}
BENCHMARK (FullRepaint)->Arg (650)->Arg (1300)->Unit (benchmark::kMillisecond);

// Collects what the editor asks to repaint, in its own coordinates, as a
// window would; the editor paints it afterwards.
class DirtyRegion : public juce::CachedComponentImage
{
public:
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return false; }

    bool invalidate (const juce::Rectangle<int>& area) override
    {
        region.add (area);
        return false;
    }

    void releaseResources() override {}

    juce::RectangleList<int> region;
};

// One second of an open editor with its settings strip showing: 24 ticks,
// each followed by painting what it invalidated. Idle, or with the host moving
// the gain knob before every tick. The counters are the share of one core
// that second takes and the pixels it repainted.
void EditorSecond (benchmark::State& state)
{
    const bool automated = state.range (1) != 0;
    KlavorDroviaAudioProcessor processor;
    processor.settingsVisible_ = true;
    auto editor = openAt (processor, (int) state.range (0));
    juce::Component window;
    window.setSize (editor->getWidth(), editor->getHeight());
    window.addAndMakeVisible (*editor);
    window.setVisible (true);
    auto* dirty = new DirtyRegion();
    window.setCachedComponentImage (dirty);
    juce::Image target (juce::Image::RGB, editor->getWidth(), editor->getHeight(), true);
    dirty->region.clear();

    double pixels = 0.0;
    const auto start = juce::Time::getHighResolutionTicks();

    for (auto _ : state)
    {
        for (int tick = 0; tick < KlavorDroviaAudioProcessorEditor::timerHz; ++tick)
        {
            if (automated)
                processor.gainParam_->setValueNotifyingHost ((float) (tick % 2));

            editor->timerCallback();

            if (!dirty->region.isEmpty())
            {
                juce::Graphics g (target);
                g.reduceClipRegion (dirty->region);
                editor->paintEntireComponent (g, true);

                for (const auto& r : dirty->region)
                    pixels += (double) (r.getWidth() * r.getHeight());

                dirty->region.clear();
            }
        }
    }

    const auto seconds = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
    const auto iterations = (double) state.iterations();
    state.counters["core_percent"] = 100.0 * seconds / iterations;
    state.counters["pixels_per_second"] = pixels / iterations;
    window.removeChildComponent (editor.get());
}
BENCHMARK (EditorSecond)
    ->ArgNames ({ "width", "automated" })
    ->ArgsProduct ({ { 650, 1300 }, { 0, 1 } })
    ->Unit (benchmark::kMicrosecond);
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
