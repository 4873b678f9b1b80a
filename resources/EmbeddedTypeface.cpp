/*
 * Draws text from a glyph table in memory. The constructor checks the whole table and copies its
 * records, find maps a character to a record, and outlineOf decodes that record's path once and
 * hands out copies. Widths and positions come from the advances alone; getEdgeTableForGlyph hints
 * the outline, lifts its dots and accents and rasterises it. The records stay fixed after
 * construction, while the mutex guards the outlines and the x-height, which are filled in on
 * demand.
 */
#include "resources/EmbeddedTypeface.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// A contour wholly above the x-height and no taller than this share of the
// font's height is the dot of an i or a j, or an accent.
constexpr float markMaxHeight = 0.25f;

// Moves each dot or accent of a glyph up until a whole pixel row lies clear
// between it and the x-height, its lower edge on a pixel boundary. Without it
// the software renderer blends the dot of a small "i" into its stem ("Distortlon").
// Only for glyphs drawn upright with their baseline on a whole pixel, as the
// renderer's glyph cache draws them.
void liftMarks (juce::Path& outline, const juce::AffineTransform& transform, float xHeightTop)
{
    if (transform.mat01 != 0.0f || transform.mat10 != 0.0f || transform.mat11 <= 0.0f
        || transform.mat12 != std::floor (transform.mat12))
        return;

    const auto toPixels = [&transform] (float y) { return transform.mat11 * y + transform.mat12; };
    // Pixel y grows downwards. With a scale of 12, a baseline at 20 and the x-height at -0.5, the
    // x-height lies at 14 and marks must end at 13 or above, leaving row 13 clear.
    const auto clearRowBottom = std::floor (toPixels (xHeightTop)) - 1.0f;

    std::vector<juce::Path> contours;
    for (juce::Path::Iterator i (outline); i.next();)
    {
        // The second test gives a path that does not begin with a new sub-path a contour to go
        // into.
        if (i.elementType == juce::Path::Iterator::startNewSubPath || contours.empty())
            contours.emplace_back();

        auto& contour = contours.back();
        switch (i.elementType)
        {
            case juce::Path::Iterator::startNewSubPath:
                contour.startNewSubPath (i.x1, i.y1);
                break;
            case juce::Path::Iterator::lineTo:
                contour.lineTo (i.x1, i.y1);
                break;
            case juce::Path::Iterator::quadraticTo:
                contour.quadraticTo (i.x1, i.y1, i.x2, i.y2);
                break;
            case juce::Path::Iterator::cubicTo:
                contour.cubicTo (i.x1, i.y1, i.x2, i.y2, i.x3, i.y3);
                break;
            case juce::Path::Iterator::closePath:
                contour.closeSubPath();
                break;
        }
    }

    bool moved = false;
    for (auto& contour : contours)
    {
        const auto bounds = contour.getBounds();
        // A glyph of a single contour, such as an apostrophe, has no stem below to keep clear of
        // and stays where it is.
        if (contours.size() < 2 || bounds.getBottom() >= xHeightTop || bounds.getHeight() > markMaxHeight)
            continue;

        const auto bottom = toPixels (bounds.getBottom());
        // In the example above, a dot ending at -0.55 lies at 13.4 and goes up to 13. A mark that
        // is already high enough only snaps to the nearest boundary, which may lower it: 10.6
        // becomes 11.
        const auto target = std::min (std::round (bottom), clearRowBottom);
        if (target != bottom)
        {
            // The shift is in pixels, the contour in font units, hence the division: -0.4 pixels
            // at scale 12 is about -0.033.
            contour.applyTransform (juce::AffineTransform::translation (0.0f, (target - bottom) / transform.mat11));
            moved = true;
        }
    }

    if (!moved)
        return;

    juce::Path result;
    // The swap below exchanges the winding rule as well, so the outline's own rule has to be
    // carried over.
    result.setUsingNonZeroWinding (outline.isUsingNonZeroWinding());
    for (const auto& contour : contours)
        result.addPath (contour);
    outline.swapWithPath (result);
}
} // namespace

namespace
{
juce::uint32 readWord (const char* at)
{
    // Copied bytewise because the table is a char array and need not be aligned for words; its
    // words are little-endian.
    juce::uint32 word;
    std::memcpy (&word, at, sizeof (word));
    return juce::ByteOrder::swapIfBigEndian (word);
}

float readFloat (const char* at)
{
    const auto word = readWord (at);
    float value;
    std::memcpy (&value, &word, sizeof (value));
    return value;
}

constexpr size_t headerBytes = 16;
constexpr size_t recordBytes = 16;
} // namespace

// The table starts with a 16-byte header: the tag, a word that must be 1, the ascent as a float
// and the number of characters. The 16-byte records follow, the missing glyph first, then the
// outline data that their offsets count from. A table that fails a check leaves the members at
// their defaults, which find reports as null.
EmbeddedTypeface::EmbeddedTypeface (const juce::String& familyName, const juce::String& styleName, const void* table,
                                    size_t numBytes)
    : juce::Typeface (familyName, styleName)
{
    const auto* bytes = static_cast<const char*> (table);
    if (bytes == nullptr || numBytes < headerBytes || std::memcmp (bytes, "KDGT", 4) != 0 || readWord (bytes + 4) != 1)
        return;

    const auto count = (size_t) readWord (bytes + 12) + 1;
    // Dividing avoids a product that could overflow. For 200 characters there are 201 records, and
    // the outline data starts at 16 + 201 * 16 = 3232.
    if (count > (numBytes - headerBytes) / recordBytes)
        return;

    const auto dataStart = headerBytes + count * recordBytes;
    std::vector<Record> records;
    records.reserve (count);
    for (size_t i = 0; i < count; ++i)
    {
        const auto* at = bytes + headerBytes + i * recordBytes;
        const Record record{ readWord (at), readFloat (at + 4), readWord (at + 8), readWord (at + 12) };
        // The offset is tested first so that the second subtraction cannot wrap. Characters must
        // rise strictly from record 1 on, because find searches them by halving; record 0 is
        // exempt.
        if (record.offset > numBytes - dataStart || record.size > numBytes - dataStart - record.offset
            || (i > 1 && record.character <= records.back().character))
            return;
        records.push_back (record);
    }

    data_ = bytes + dataStart;
    ascent_ = readFloat (bytes + 8);
    records_ = std::move (records);
    // One slot per record: outlineOf uses a record's index for both vectors.
    outlines_.resize (records_.size());
}

int EmbeddedTypeface::getNumCharacters() const { return records_.empty() ? 0 : (int) records_.size() - 1; }

const EmbeddedTypeface::Record* EmbeddedTypeface::find (juce::juce_wchar character) const
{
    if (records_.empty())
        return nullptr;

    const auto c = (juce::uint32) character;
    // Starts after the missing glyph, which is not part of the sorted order.
    const auto found = std::lower_bound (records_.begin() + 1, records_.end(), c,
                                         [] (const Record& r, juce::uint32 value) { return r.character < value; });
    return found != records_.end() && found->character == c ? &*found : &records_.front();
}

juce::Path EmbeddedTypeface::outlineOf (const Record& record)
{
    const std::lock_guard<std::mutex> lock (mutex_);
    // The index comes from the record's address, so the argument must be an element of records_,
    // never a copy.
    auto& outline = outlines_[(size_t) (&record - records_.data())];
    if (!outline.has_value())
    {
        outline.emplace();
        outline->loadPathFromData (data_ + record.offset, record.size);
    }
    return *outline;
}

float EmbeddedTypeface::getAscent() const { return ascent_; }

// Metrics are shares of the font height, so ascent and descent add up to 1.
float EmbeddedTypeface::getDescent() const { return 1.0f - ascent_; }

float EmbeddedTypeface::getHeightToPointsFactor() const { return ascent_; }

float EmbeddedTypeface::getStringWidth (const juce::String& text)
{
    float width = 0.0f;
    for (auto t = text.getCharPointer(); !t.isEmpty();)
        if (const auto* record = find (t.getAndAdvance()))
            width += record->advance;
    return width;
}

// Glyph numbers are the characters, as in JUCE's own custom typefaces.
void EmbeddedTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs,
                                          juce::Array<float>& xOffsets)
{
    float x = 0.0f;
    // There is one offset more than there are glyphs, the last being the full width: advances of
    // 0.6 and 0.5 give 0, 0.6 and 1.1.
    xOffsets.add (x);
    for (auto t = text.getCharPointer(); !t.isEmpty();)
    {
        const auto c = t.getAndAdvance();
        const auto* record = find (c);
        x += record != nullptr ? record->advance : 0.0f;
        glyphs.add ((int) c);
        xOffsets.add (x);
    }
}

bool EmbeddedTypeface::getOutlineForGlyph (int glyphNumber, juce::Path& path)
{
    const auto* record = find ((juce::juce_wchar) glyphNumber);
    if (record == nullptr)
        return false;

    // A copy, so the hinting and lifting done by getEdgeTableForGlyph do not reach the cached
    // outline.
    path = outlineOf (*record);
    return true;
}

float EmbeddedTypeface::xHeightTop()
{
    {
        const std::lock_guard<std::mutex> lock (mutex_);
        if (xHeightTop_.has_value())
            return *xHeightTop_;
    }

    // The lock is released by now because outlineOf takes the same mutex. Threads that get here
    // together compute the same value. Zero means the font has no x; a real top is negative, above
    // the baseline.
    const auto* x = find ('x');
    const auto top = x != nullptr && x != &records_.front() ? outlineOf (*x).getBounds().getY() : 0.0f;
    const std::lock_guard<std::mutex> lock (mutex_);
    xHeightTop_ = top;
    return top;
}

juce::EdgeTable* EmbeddedTypeface::getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform,
                                                         float fontHeight)
{
    juce::Path outline;

    if (!getOutlineForGlyph (glyphNumber, outline) || outline.isEmpty())
        return nullptr;

    // JUCE's own vertical hinting of small sizes puts the baseline, the
    // x-height and the capitals' height on whole pixels; the x-height line
    // goes through the same warp as the glyph.
    applyVerticalHintingTransform (fontHeight, outline);

    if (const auto top = xHeightTop(); top < 0.0f)
    {
        juce::Path xHeightLine;
        xHeightLine.startNewSubPath (0.0f, top);
        xHeightLine.lineTo (1.0f, top);
        applyVerticalHintingTransform (fontHeight, xHeightLine);
        // Comes after the hinting, since the clear row is measured from where the x-height finally
        // lands.
        liftMarks (outline, transform, xHeightLine.getBounds().getY());
    }

    return new juce::EdgeTable (outline.getBoundsTransformed (transform).getSmallestIntegerContainer().expanded (1, 0),
                                outline, transform);
}
