#include "resources/EmbeddedTypeface.h"

#include "resources/SharedResources.h"

#include <cmath>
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
    const auto clearRowBottom = std::floor (toPixels (xHeightTop)) - 1.0f;

    std::vector<juce::Path> contours;
    for (juce::Path::Iterator i (outline); i.next();)
    {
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
        if (contours.size() < 2 || bounds.getBottom() >= xHeightTop || bounds.getHeight() > markMaxHeight)
            continue;

        const auto bottom = toPixels (bounds.getBottom());
        const auto target = std::min (std::round (bottom), clearRowBottom);
        if (target != bottom)
        {
            contour.applyTransform (juce::AffineTransform::translation (0.0f, (target - bottom) / transform.mat11));
            moved = true;
        }
    }

    if (!moved)
        return;

    juce::Path result;
    result.setUsingNonZeroWinding (outline.isUsingNonZeroWinding());
    for (const auto& contour : contours)
        result.addPath (contour);
    outline.swapWithPath (result);
}
} // namespace

// Deleted by JUCE's shutdown, or by its typeface when that goes first.
class EmbeddedTypeface::ShutdownRelease : private juce::DeletedAtShutdown
{
public:
    explicit ShutdownRelease (const EmbeddedTypeface& owner)
        : owner_ (&owner)
    {
    }

    ~ShutdownRelease() override
    {
        if (owner_ != nullptr)
            owner_->releasePlatformTypeface();
    }

    void detach() { owner_ = nullptr; }

private:
    const EmbeddedTypeface* owner_;
};

EmbeddedTypeface::EmbeddedTypeface (const juce::String& familyName, const juce::String& styleName, const void* data,
                                    size_t numBytes)
    : juce::Typeface (familyName, styleName)
    , data_ (data)
    , numBytes_ (numBytes)
{
}

EmbeddedTypeface::~EmbeddedTypeface()
{
    const std::lock_guard<std::mutex> lock (mutex_);
    if (shutdownRelease_ != nullptr)
    {
        shutdownRelease_->detach();
        delete shutdownRelease_;
    }
}

juce::Typeface& EmbeddedTypeface::getPlatformTypeface() const
{
    const std::lock_guard<std::mutex> lock (mutex_);
    if (platform_ == nullptr)
    {
        platform_ = resourceLoaders.typeface (data_, numBytes_);
        // Unreadable bytes: draw with JUCE's fallback rather than nothing.
        if (platform_ == nullptr)
            platform_ = getFallbackTypeface();
        shutdownRelease_ = new ShutdownRelease (*this);

        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        juce::Path x;
        platform_->getGlyphPositions ("x", glyphs, offsets);
        if (!glyphs.isEmpty() && platform_->getOutlineForGlyph (glyphs.getFirst(), x) && !x.isEmpty())
            xHeightTop_ = x.getBounds().getY();
    }
    return *platform_;
}

void EmbeddedTypeface::releasePlatformTypeface() const
{
    const std::lock_guard<std::mutex> lock (mutex_);
    platform_ = nullptr;
    shutdownRelease_ = nullptr;
}

float EmbeddedTypeface::getAscent() const { return getPlatformTypeface().getAscent(); }

float EmbeddedTypeface::getDescent() const { return getPlatformTypeface().getDescent(); }

float EmbeddedTypeface::getHeightToPointsFactor() const { return getPlatformTypeface().getHeightToPointsFactor(); }

float EmbeddedTypeface::getStringWidth (const juce::String& text)
{
    return getPlatformTypeface().getStringWidth (text);
}

void EmbeddedTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs,
                                          juce::Array<float>& xOffsets)
{
    getPlatformTypeface().getGlyphPositions (text, glyphs, xOffsets);
}

bool EmbeddedTypeface::getOutlineForGlyph (int glyphNumber, juce::Path& path)
{
    return getPlatformTypeface().getOutlineForGlyph (glyphNumber, path);
}

juce::EdgeTable* EmbeddedTypeface::getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform,
                                                         float fontHeight)
{
    auto& platform = getPlatformTypeface();
    juce::Path outline;

    if (!platform.getOutlineForGlyph (glyphNumber, outline) || outline.isEmpty())
        return nullptr;

    // JUCE's own vertical hinting of small sizes puts the baseline, the
    // x-height and the capitals' height on whole pixels; the x-height line
    // goes through the same warp as the glyph.
    platform.applyVerticalHintingTransform (fontHeight, outline);

    if (xHeightTop_ < 0.0f)
    {
        juce::Path xHeightLine;
        xHeightLine.startNewSubPath (0.0f, xHeightTop_);
        xHeightLine.lineTo (1.0f, xHeightTop_);
        platform.applyVerticalHintingTransform (fontHeight, xHeightLine);
        liftMarks (outline, transform, xHeightLine.getBounds().getY());
    }

    return new juce::EdgeTable (outline.getBoundsTransformed (transform).getSmallestIntegerContainer().expanded (1, 0),
                                outline, transform);
}

bool EmbeddedTypeface::isSuitableForFont (const juce::Font& font) const
{
    return getPlatformTypeface().isSuitableForFont (font);
}

bool EmbeddedTypeface::isHinted() const { return getPlatformTypeface().isHinted(); }
