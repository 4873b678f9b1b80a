#pragma once

#include <juce_graphics/juce_graphics.h>

#include <mutex>
#include <optional>
#include <vector>

// A typeface drawn from a glyph table the build writes from a font file
// (tools/fontgen): the outlines and advances JUCE's FreeType reader makes of
// that file, so text looks as it did with the platform typeface, but nothing
// reads a font file or scans the system's fonts. A character the font lacks
// draws the font's missing glyph. Outlines are decoded when first asked for,
// from any thread; building the typeface costs nothing, so the shared
// typefaces can exist from the moment the library loads.
//
// Small text is hinted: JUCE's vertical hinting puts the baseline, the
// x-height and the capitals' height on whole pixels, and the dot of an i or a
// j is lifted clear of its stem.
class EmbeddedTypeface : public juce::Typeface
{
public:
    // The table must outlive the typeface; name and style are the font's own.
    EmbeddedTypeface (const juce::String& familyName, const juce::String& styleName, const void* table,
                      size_t numBytes);

    float getAscent() const override;
    float getDescent() const override;
    float getHeightToPointsFactor() const override;
    float getStringWidth (const juce::String& text) override;
    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform,
                                           float fontHeight) override;

    // Characters in the table; 0 when it is unreadable (nothing is drawn then).
    int getNumCharacters() const;

private:
    struct Record
    {
        juce::uint32 character;
        float advance;
        juce::uint32 offset;
        juce::uint32 size;
    };

    // The record of a character, or of the missing glyph; null when the table is unreadable.
    const Record* find (juce::juce_wchar character) const;
    juce::Path outlineOf (const Record& record);
    float xHeightTop();

    const char* data_ = nullptr;
    float ascent_ = 1.0f;
    std::vector<Record> records_; // [0] is the missing glyph, then by character

    std::mutex mutex_;
    std::vector<std::optional<juce::Path>> outlines_;
    std::optional<float> xHeightTop_;
};
