#pragma once

#include <juce_graphics/juce_graphics.h>

#include <mutex>

// A typeface over embedded font bytes that makes the platform typeface
// (juce::Typeface::createSystemTypefaceFor) the first time a glyph or metric is
// asked for, and forwards to it from then on. Building one costs nothing, so
// the shared typefaces can exist from the moment the library loads: making
// the platform typeface at load would scan the system's fonts while a host
// merely lists its plug-ins, and on Linux it reads JUCE objects of other
// source files that may not be built yet at that time.
//
// The platform typeface is released when JUCE shuts down (with its other
// DeletedAtShutdown objects) and made again if the typeface is used after a
// new start, so nothing of JUCE's outlives JUCE.
class EmbeddedTypeface : public juce::Typeface
{
public:
    // The bytes must outlive the typeface; name and style are the font's own.
    EmbeddedTypeface (const juce::String& familyName, const juce::String& styleName, const void* data, size_t numBytes);
    ~EmbeddedTypeface() override;

    float getAscent() const override;
    float getDescent() const override;
    float getHeightToPointsFactor() const override;
    float getStringWidth (const juce::String& text) override;
    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform,
                                           float fontHeight) override;
    bool isSuitableForFont (const juce::Font& font) const override;
    bool isHinted() const override;

    // The platform typeface, made on the first call from any thread.
    juce::Typeface& getPlatformTypeface() const;

private:
    class ShutdownRelease;

    void releasePlatformTypeface() const;

    const void* data_;
    size_t numBytes_;
    mutable std::mutex mutex_;
    mutable juce::Typeface::Ptr platform_;
    mutable ShutdownRelease* shutdownRelease_ = nullptr;
    // Top of the "x" in the outlines' units (negative: above the baseline); 0 when unknown.
    mutable float xHeightTop_ = 0.0f;
};
