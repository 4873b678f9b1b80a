#include "resources/EmbeddedTypeface.h"

#include "resources/SharedResources.h"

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
    return getPlatformTypeface().getEdgeTableForGlyph (glyphNumber, transform, fontHeight);
}

bool EmbeddedTypeface::isSuitableForFont (const juce::Font& font) const
{
    return getPlatformTypeface().isSuitableForFont (font);
}

bool EmbeddedTypeface::isHinted() const { return getPlatformTypeface().isHinted(); }
