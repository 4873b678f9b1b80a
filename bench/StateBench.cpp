#include "gui/PluginEditor.h"
#include "gui/standalone/StandaloneSettings.h"
#include "plugin/PluginProcessor.h"
#include "tests/support/CraftedStates.h"
#include "tests/support/Vst3Component.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// What damaged or crafted projects and settings files cost the host's message
// thread: each case a host call (the VST3 component's setState, the
// processor's, the program name a host asks for, opening the editor) or the
// standalone app opening its settings. Opening the editor needs a display.

namespace
{
using namespace klavortest;

juce::MemoryBlock stateWithPath (const juce::String& path, bool everyProgram = false)
{
    KlavorDroviaAudioProcessor processor;

    for (auto& slot : processor.programs_)
    {
        slot.presetPath[0] = path;

        if (!everyProgram)
            break;
    }

    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    return chunk;
}

// The damaged paths of the report: "a" then "/." a million times (2 MB) and
// "/b/.." 100,000 times (500 KB); the same within the path limit (refused too);
// and the costliest paths kept: 4,096 bytes of leading "../", or of a name
// after the eight inner "." segments let through.
juce::String dotPath (int bytes) { return "a" + juce::String::repeatedString ("/.", (bytes - 1) / 2); }
juce::String upPath (int bytes) { return juce::String::repeatedString ("/b/..", bytes / 5); }
juce::String leadingUps (int bytes) { return juce::String::repeatedString ("../", bytes / 3) + "a"; }
juce::String innerDots (int bytes)
{
    return "Sub" + juce::String::repeatedString ("/.", 8) + "/" + juce::String::repeatedString ("a", bytes - 20);
}

// Chunks of crafted XML inside the root as the binary form holds it, each
// built in a std::string (JUCE's strings copy themselves on every append):
// one element with a million distinct attribute names, one attribute of
// entities, and a quote after a tag name before a thousand levels.
juce::MemoryBlock stateAround (const std::string& inner)
{
    const auto text = "<varnekPatch version=\"1.0\">" + inner + "</varnekPatch>";
    juce::MemoryBlock chunk;
    juce::MemoryOutputStream out (chunk, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size() + 1);
    out.write (text.data(), text.size());
    out.writeByte (0);
    return chunk;
}

// Names of four characters, so that a million of them fit under the cap.
std::string manyAttributes (int count)
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string text ("<a");
    for (int i = 0; i < count; ++i)
    {
        text += ' ';
        for (int digit = 0, rest = i; digit < 4; ++digit, rest /= 52)
            text += letters[rest % 52];
        text += "=\"\"";
    }
    return text + "/>";
}

std::string manyEntities (int count)
{
    std::string text ("<a v=\"");
    for (int i = 0; i < count; ++i)
        text += "&lt;";
    return text + "\"/>";
}

std::string quotedLevels (int depth)
{
    std::string text ("<a'>");
    for (int i = 0; i < depth; ++i)
        text += "<b>";
    return text + "'>";
}

void run (benchmark::State& state, const std::function<void()>& call)
{
    for (auto _ : state)
        call();
}

void registerTrickleCase (const std::shared_ptr<Vst3Component>& component);

void registerVst3Cases()
{
    auto component = std::make_shared<Vst3Component>();

    if (!component->isLoaded())
        return;

    const auto saved = component->getState();
    const auto own = bytesOf (stateWithPath ("Lead.vdrnp"));
    const auto manyChildren = manyChildrenSection();
    auto atCap = own;
    atCap.resize ((size_t) KlavorDroviaAudioProcessor::maxStateChunkBytes);
    auto twiceTheCap = own;
    twiceTheCap.resize ((size_t) KlavorDroviaAudioProcessor::maxStateChunkBytes * 2);

    const std::pair<const char*, Bytes> cases[] = {
        { "own", saved },
        { "attributes_1M_names_8MB", bytesOf (stateAround (manyAttributes (1000000))) },
        { "entities_1.6M_in_a_value", bytesOf (stateAround (manyEntities (1600000))) },
        { "quote_then_1000_levels", bytesOf (stateAround (quotedLevels (1000))) },
        { "tail_0x7fffffff", withTail (own, 0x7fffffff) },
        { "tail_1000_alone", withTail ({}, 1000) },
        { "section_2e31_children", withSection (own, manyChildren) },
        { "padded_to_8MB", atCap },
        { "padded_to_16MB", twiceTheCap },
        { "path_2MB", bytesOf (stateWithPath (dotPath (2000000))) },
    };

    for (const auto& [name, chunk] : cases)
        benchmark::RegisterBenchmark ((std::string ("Vst3SetState/") + name).c_str(),
                                      [component, chunk = chunk] (benchmark::State& state)
                                      { run (state, [&] { component->setState (chunk.data(), chunk.size()); }); })
            ->Unit (benchmark::kMillisecond);

    registerTrickleCase (component);
}

void registerProcessorCases()
{
    auto padded = [] (std::size_t size)
    {
        auto chunk = stateWithPath ("Lead.vdrnp");
        chunk.setSize (size, true);
        return chunk;
    };

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "path_2MB", stateWithPath (dotPath (2000000)) },
        { "path_500KB", stateWithPath (upPath (500000)) },
        { "every_path_4096B_kept", stateWithPath (leadingUps (4096), true) },
        { "padded_to_8MB", padded ((size_t) KlavorDroviaAudioProcessor::maxStateChunkBytes) },
        { "chunk_99MB", padded (99u * 1024 * 1024) },
        { "attributes_1M_names_8MB", stateAround (manyAttributes (1000000)) },
        { "entities_1.6M_in_a_value", stateAround (manyEntities (1600000)) },
    };

    for (const auto& [name, chunk] : cases)
        benchmark::RegisterBenchmark (
            (std::string ("ProcessorSetState/") + name).c_str(),
            [chunk = chunk] (benchmark::State& state)
            {
                KlavorDroviaAudioProcessor processor;
                run (state, [&] { processor.setStateInformation (chunk.getData(), (int) chunk.getSize()); });
            })
            ->Unit (benchmark::kMillisecond);
}

// A host's program menu and the editor opening, after the state that holds the
// path was read: the longest kept paths and a refused one.
void registerPathCases()
{
    const std::pair<const char*, juce::String> cases[] = {
        { "kept_leading_ups_4096B", leadingUps (4096) }, { "kept_inner_dots_4096B", innerDots (4096) },
        { "refused_dots_4095B", dotPath (4095) },        { "refused_ups_4095B", upPath (4095) },
        { "refused_dots_2MB", dotPath (2000000) },
    };

    for (const auto& [name, path] : cases)
    {
        const auto chunk = stateWithPath (path);

        benchmark::RegisterBenchmark ((std::string ("GetProgramName/") + name).c_str(),
                                      [chunk] (benchmark::State& state)
                                      {
                                          KlavorDroviaAudioProcessor processor;
                                          processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
                                          run (state, [&] { benchmark::DoNotOptimize (processor.getProgramName (0)); });
                                      })
            ->Unit (benchmark::kMicrosecond);

        benchmark::RegisterBenchmark ((std::string ("OpenEditor/") + name).c_str(),
                                      [chunk] (benchmark::State& state)
                                      {
                                          KlavorDroviaAudioProcessor processor;
                                          processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
                                          run (state,
                                               [&]
                                               {
                                                   auto editor =
                                                       std::make_unique<KlavorDroviaAudioProcessorEditor> (processor);
                                                   benchmark::DoNotOptimize (editor.get());
                                               });
                                      })
            ->Unit (benchmark::kMillisecond);
    }
}

// The standalone app's settings file nested 50,000 levels deep (350 KB): read,
// refused and set aside, then the defaults opened.
void OpenDamagedStandaloneSettings (benchmark::State& state)
{
    juce::TemporaryFile folder;
    folder.getFile().createDirectory();
    juce::PropertiesFile::Options options;
    options.applicationName = "Klavor Drovia";
    options.filenameSuffix = ".settings";
    options.folderName = folder.getFile().getFullPathName();
    const auto text = "<PROPERTIES>" + juce::String::repeatedString ("<VALUE>", 50000);

    for (auto _ : state)
    {
        state.PauseTiming();
        folder.getFile().deleteRecursively();
        folder.getFile().createDirectory();
        options.getDefaultFile().replaceWithText (text);
        state.ResumeTiming();

        benchmark::DoNotOptimize (openStandaloneSettings (options.getDefaultFile()));
    }

    folder.getFile().deleteRecursively();
}
BENCHMARK (OpenDamagedStandaloneSettings)->Unit (benchmark::kMillisecond);

// A settings file of one value of a million characters, each escaped, in
// exactly the form JUCE's PropertiesFile writes a value of '>' (4 MB): kept and
// read. JUCE's own parser took a minute, quadratic in the entities.
void OpenStandaloneSettingsOfEscapedCharacters (benchmark::State& state)
{
    juce::TemporaryFile folder;
    folder.getFile().createDirectory();
    const auto file = folder.getFile().getChildFile ("Klavor Drovia.settings");
    juce::XmlElement settings ("PROPERTIES");
    auto* value = settings.createNewChildElement ("VALUE");
    value->setAttribute ("name", "lastStateFile");
    value->setAttribute ("val", juce::String::repeatedString (">", (int) state.range (0)));
    file.replaceWithText (settings.toString());

    for (auto _ : state)
    {
        const auto opened = openStandaloneSettings (file);

        if (opened->getOpening() != StandaloneSettingsFile::Opening::read)
            state.SkipWithError ("the settings were not read");

        benchmark::DoNotOptimize (opened->getValue ("lastStateFile"));
    }

    folder.getFile().deleteRecursively();
}
BENCHMARK (OpenStandaloneSettingsOfEscapedCharacters)->Arg (1'000'000)->Unit (benchmark::kMillisecond);

// A host's stream that hands out a byte a read, with a state of about 100 KB
// (a 4 KB path in each program's channels): the component reads it a byte a
// call, 100,000 calls.
void registerTrickleCase (const std::shared_ptr<Vst3Component>& component)
{
    KlavorDroviaAudioProcessor processor;
    for (auto& slot : processor.programs_)
        for (auto& path : slot.presetPath)
            path = juce::String::repeatedString ("/abcdefgh", 450);
    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);

    benchmark::RegisterBenchmark ("Vst3SetState/trickled_1B_reads_100KB",
                                  [component, bytes = bytesOf (chunk)] (benchmark::State& state)
                                  { run (state, [&] { component->setStateTrickled (bytes.data(), bytes.size()); }); })
        ->Unit (benchmark::kMillisecond);
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    registerVst3Cases();
    registerProcessorCases();
    registerPathCases();

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The cases hold the loaded component and the chunks: gone before JUCE is.
    benchmark::ClearRegisteredBenchmarks();
    return 0;
}
