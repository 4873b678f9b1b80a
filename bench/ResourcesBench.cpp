// What loading the library costs for the shared UI objects, and what the
// deferred parts cost when the editor first needs them.

#include "resources/BinaryResources.h"
#include "resources/EmbeddedImages.h"
#include "resources/EmbeddedTypeface.h"
#include "resources/SharedObjects.h"

#include <benchmark/benchmark.h>

namespace
{
// The first platform typeface of the process: on Linux JUCE scans the
// system's font folders once. Registered first and run once, before anything
// else has made a typeface.
void BM_FirstTypefaceOfProcess (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (
            juce::Typeface::createSystemTypefaceFor (openSansRegularTtf, (size_t) openSansRegularTtfSize));
}
BENCHMARK (BM_FirstTypefaceOfProcess)->Iterations (1)->Unit (benchmark::kMillisecond);

// Everything the library builds at load: the shared header's objects
// (typefaces included) and the about file's identity, folders and notices.
void BM_BuildSharedObjectsAtLoad (benchmark::State& state)
{
    for (auto _ : state)
    {
        SharedUiObjects shared;
        AboutObjects about{ 2025 };
        benchmark::DoNotOptimize (shared.meterSegmentPaths.getReference (0));
        benchmark::DoNotOptimize (about.presetsFolder);
    }
}
BENCHMARK (BM_BuildSharedObjectsAtLoad)->Unit (benchmark::kMicrosecond);

// A typeface from its glyph table, first used: the preset name measured and
// its glyphs drawn at 14 px (what the editor's first paint asks of a weight).
void BM_FirstUseOfTypeface (benchmark::State& state)
{
    juce::Image target (juce::Image::RGB, 200, 30, false);

    for (auto _ : state)
    {
        juce::Typeface::Ptr typeface (new EmbeddedTypeface ("Open Sans", "SemiBold", openSansSemiBoldGlyphs,
                                                            (size_t) openSansSemiBoldGlyphsSize));
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        typeface->getGlyphPositions ("Distortion", glyphs, offsets);
        for (auto glyph : glyphs)
            delete typeface->getEdgeTableForGlyph (glyph, juce::AffineTransform::scale (14.0f), 14.0f);
        benchmark::DoNotOptimize (offsets.getLast());
    }
}
BENCHMARK (BM_FirstUseOfTypeface)->Unit (benchmark::kMicrosecond);

// Decoding done once per process: the face and the knob strip the six knobs share.
void BM_DecodeEditorImages (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto face = decodePng (backgroundPng, (size_t) backgroundPngSize);
        auto knob = decodePng (knobStripPng, (size_t) knobStripPngSize);
        auto on = decodePng (onSwitchStripPng, (size_t) onSwitchStripPngSize);
        auto boost = decodePng (boostSwitchStripPng, (size_t) boostSwitchStripPngSize);
        benchmark::DoNotOptimize (face.getWidth() + knob.getWidth() + on.getWidth() + boost.getWidth());
    }
}
BENCHMARK (BM_DecodeEditorImages)->Unit (benchmark::kMillisecond);
} // namespace
