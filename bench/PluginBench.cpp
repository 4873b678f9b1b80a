#include "dsp/VectorPath.h"
#include "plugin/PluginProcessor.h"
#include "tests/support/PluginHost.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

// The whole plug-in as a host runs it: the built VST3 or LV2 binary loaded
// through JUCE's hosting classes, and the cost of making an instance.

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 1024;

PluginHost::Loader* loader = nullptr;

juce::AudioBuffer<float> makeInput()
{
    juce::AudioBuffer<float> input (2, blockSize);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (channel, i, (float) (0.4 * std::sin (0.031 * i + channel) + 0.1 * std::sin (0.27 * i)));
    return input;
}

juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, int index)
{
    int own = 0;
    for (auto* parameter : processor.getParameters())
        if (parameter != processor.getBypassParameter() && own++ == index)
            return parameter;
    return nullptr;
}

// Prepares the processor at the oversampling index k and a dry share (0 to
// 1). The values reach the plug-in with a block; preparing again then applies
// them without the fade that a change while playing runs through.
void prepareAt (juce::AudioProcessor& processor, int k, float dryShare = 0.0f)
{
    processor.prepareToPlay (rate, blockSize);
    findParameter (processor, oversamplingIndex)->setValueNotifyingHost ((float) k / 3.0f);
    findParameter (processor, dryWetIndex)->setValueNotifyingHost (1.0f - dryShare);
    juce::AudioBuffer<float> silence (2, blockSize);
    silence.clear();
    juce::MidiBuffer midi;
    processor.processBlock (silence, midi);
    processor.releaseResources();
    processor.prepareToPlay (rate, blockSize);
}

void runBlocks (benchmark::State& state, juce::AudioProcessor& processor)
{
    const auto input = makeInput();
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        buffer.makeCopyOf (input, true);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    // Audio seconds processed per second: the real-time factor.
    state.counters["realtime"] =
        benchmark::Counter (blockSize / rate * (double) state.iterations(), benchmark::Counter::kIsRate);
}

// Arguments: format (0 VST3, 1 LV2), oversampling index, dry share in percent.
void HostedPluginStereo (benchmark::State& state)
{
    const auto format = state.range (0) == 0 ? PluginHost::Format::vst3 : PluginHost::Format::lv2;
    juce::String error;
    auto instance = loader->load (format, rate, blockSize, error);

    if (instance == nullptr)
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }

    prepareAt (*instance, (int) state.range (1), (float) state.range (2) / 100.0f);
    runBlocks (state, *instance);
}
BENCHMARK (HostedPluginStereo)
    ->ArgNames ({ "lv2", "k", "dry" })
    ->ArgsProduct ({ { 0, 1 }, { 0, 1, 2, 3 }, { 0, 50 } })
    ->Unit (benchmark::kMicrosecond);

// The processor called directly, for the cost of the format wrappers, on
// the wide build of the oversampled path (AVX2, where the processor has it)
// and on the build for any x86-64 processor. Arguments: oversampling index,
// dry share in percent, wide path.
void ProcessorStereo (benchmark::State& state)
{
    const bool wide = state.range (2) != 0;
    if (wide && !isVectorPathAvailable())
    {
        state.SkipWithError ("this processor has no AVX2");
        return;
    }
    setVectorPathAllowed (wide);
    KlavorDroviaAudioProcessor processor;
    prepareAt (processor, (int) state.range (0), (float) state.range (1) / 100.0f);
    runBlocks (state, processor);
    setVectorPathAllowed (true);
}
BENCHMARK (ProcessorStereo)
    ->ArgNames ({ "k", "dry", "avx2" })
    ->ArgsProduct ({ { 0, 1, 2, 3 }, { 0, 50 }, { 1, 0 } })
    ->Unit (benchmark::kMicrosecond);

// One instance from the factory, the preamp's table copies included.
void CreateProcessor (benchmark::State& state)
{
    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
        benchmark::DoNotOptimize (processor.get());
    }
}
BENCHMARK (CreateProcessor)->Unit (benchmark::kMillisecond);

// One instance through the host's format, the module already loaded and the
// plug-in already described.
void CreateHostedInstance (benchmark::State& state)
{
    const auto format = state.range (0) == 0 ? PluginHost::Format::vst3 : PluginHost::Format::lv2;
    const auto description = loader->describe (format);
    juce::String error;
    auto first = loader->load (description, rate, blockSize, error);

    for (auto _ : state)
    {
        auto instance = loader->load (description, rate, blockSize, error);
        benchmark::DoNotOptimize (instance.get());
    }
}
BENCHMARK (CreateHostedInstance)->ArgName ("lv2")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    PluginHost::Loader pluginLoader;
    loader = &pluginLoader;

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
