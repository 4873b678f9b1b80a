/*
 * Checks the embedded pictures as the editor receives them, after decoding. Sizes, pixel format
 * and damaged input are tested on whole files, and loadEmbeddedImage on whether its results share
 * pixels. The remaining tests look at the artwork itself: strips are cut into frames stacked from
 * top to bottom, and pixels are counted, located or compared by colour. Those thresholds belong to
 * the present drawings, so new artwork may need new numbers.
 */
#include "resources/EmbeddedImages.h"
#include "resources/BinaryResources.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
// As the editor gets them.
juce::Image decode (const char* data, int size) { return decodePng (data, (size_t) size); }

// Frame k begins k frame heights down: knob frame 50 starts at row 50 * 166 = 8300. The clipped
// image refers to the strip's pixels instead of copying them.
juce::Image frameOf (const juce::Image& strip, int frameHeight, int k)
{
    return strip.getClippedImage ({ 0, k * frameHeight, strip.getWidth(), frameHeight });
}

// Sum of absolute channel differences between two frames of equal size.
double difference (const juce::Image& a, const juce::Image& b)
{
    // Channels are 8 bits wide but promote to int before the subtraction, so a negative difference
    // does not wrap. One pixel adds at most 4 * 255 = 1020.
    double sum = 0.0;
    for (int y = 0; y < a.getHeight(); ++y)
    {
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            sum += std::abs (p.getAlpha() - q.getAlpha()) + std::abs (p.getRed() - q.getRed())
                   + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue());
        }
    }
    return sum;
}

// One embedded picture and its expected layout; the full height is frameHeight * frames, so the
// knob strip has 166 * 101 = 16766 rows.
struct StripCase
{
    const char* name;
    const char* data;
    int size;
    int width;
    int frameHeight;
    int frames;
};

TEST (EmbeddedImages, SizesAndFrameCounts)
{
    const StripCase cases[] = {
        { "background", backgroundPng, backgroundPngSize, 1300, 1060, 1 },
        { "knob", knobStripPng, knobStripPngSize, 170, 166, 101 },
        { "on switch", onSwitchStripPng, onSwitchStripPngSize, 144, 208, 4 },
        { "boost switch", boostSwitchStripPng, boostSwitchStripPngSize, 146, 208, 4 },
        { "about animation", aboutAnimationPng, aboutAnimationPngSize, 240, 240, 37 },
    };
    for (auto& c : cases)
    {
        const auto image = decode (c.data, c.size);
        ASSERT_TRUE (image.isValid()) << c.name;
        EXPECT_EQ (image.getWidth(), c.width) << c.name;
        EXPECT_EQ (image.getHeight(), c.frameHeight * c.frames) << c.name;
        EXPECT_EQ (image.getHeight() % c.frameHeight, 0) << c.name;
        // The background is the one entry with a single frame and must be opaque; the strips need
        // transparency.
        EXPECT_EQ (image.hasAlphaChannel(), c.frames > 1) << c.name << ": strips are drawn over the face";
    }
}

// The project's decoder gives the pixels and the format JUCE's own PNG reader
// gives, byte for byte, without its second full-size buffer.
TEST (EmbeddedImages, DecodedAsJuceDecodesThem)
{
    const std::pair<const char*, int> pictures[] = { { backgroundPng, backgroundPngSize },
                                                     { knobStripPng, knobStripPngSize },
                                                     { onSwitchStripPng, onSwitchStripPngSize },
                                                     { boostSwitchStripPng, boostSwitchStripPngSize },
                                                     { aboutAnimationPng, aboutAnimationPngSize } };
    for (auto [data, size] : pictures)
    {
        // Both decoders read the same bytes; format, bounds and pixel stride must agree before the
        // rows can be compared as raw memory.
        const auto ours = decode (data, size);
        const auto juces = juce::ImageFileFormat::loadFrom (data, (size_t) size);
        ASSERT_TRUE (ours.isValid());
        ASSERT_EQ (ours.getFormat(), juces.getFormat());
        ASSERT_EQ (ours.getBounds(), juces.getBounds());

        const juce::Image::BitmapData a (ours, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData b (juces, juce::Image::BitmapData::readOnly);
        ASSERT_EQ (a.pixelStride, b.pixelStride);
        // Rows are compared one by one over their used bytes only, since padding at a row's end
        // may differ. Counting them gives one failure per picture instead of one per row.
        int differingRows = 0;
        for (int y = 0; y < a.height; ++y)
            differingRows +=
                std::memcmp (a.getLinePointer (y), b.getLinePointer (y), (size_t) (a.width * a.pixelStride)) != 0;
        EXPECT_EQ (differingRows, 0) << ours.getWidth() << " x " << ours.getHeight();
    }
}

// Damaged bytes give a null image, never a crash or a partial picture.
TEST (EmbeddedImages, DamagedBytesGiveNoImage)
{
    const juce::MemoryBlock whole (onSwitchStripPng, (size_t) onSwitchStripPngSize);
    juce::MemoryBlock flipped (whole);
    // The mask is not zero, so the byte surely changes. A PNG chunk carries a checksum, which is
    // how a decoder can notice such damage.
    static_cast<char*> (flipped.getData())[whole.getSize() / 2] ^= 0x5a;

    // Twenty bytes hold the 8-byte signature, the first chunk's length and type, and the width:
    // the cut falls inside the header's data.
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "truncated in the pixels", juce::MemoryBlock (whole.getData(), whole.getSize() / 2) },
        { "truncated in the header", juce::MemoryBlock (whole.getData(), 20) },
        { "a flipped byte", flipped },
        { "not a PNG", juce::MemoryBlock ("GIF89a and more", 15) },
        { "empty", juce::MemoryBlock() },
    };
    for (const auto& [name, bytes] : cases)
        EXPECT_TRUE (decodePng (bytes.getData(), bytes.getSize()).isNull()) << name;
    // A null pointer must be caught even when the size claims there is data.
    EXPECT_TRUE (decodePng (nullptr, 100).isNull());
}

// Each picture is decoded once per process: every load shares its pixels
// until they are released (as JUCE's shutdown does); then they are decoded again.
TEST (EmbeddedImages, DecodedOncePerProcess)
{
    // Kept alive to the end of the test: while this image holds its pixels, their address cannot
    // be reused, so a differing pointer later on proves a new decode.
    const auto first = loadEmbeddedImage (knobStripPng, knobStripPngSize);
    ASSERT_TRUE (first.isValid());
    EXPECT_EQ (loadEmbeddedImage (knobStripPng, knobStripPngSize).getPixelData(), first.getPixelData());
    EXPECT_NE (loadEmbeddedImage (backgroundPng, backgroundPngSize).getPixelData(), first.getPixelData());

    juce::DeletedAtShutdown::deleteAll();
    const auto again = loadEmbeddedImage (knobStripPng, knobStripPngSize);
    EXPECT_NE (again.getPixelData(), first.getPixelData());
    EXPECT_EQ (loadEmbeddedImage (knobStripPng, knobStripPngSize).getPixelData(), again.getPixelData());

    // The explicit release must have the same effect as the shutdown above; the image in again is
    // still held, so the pointers can be compared.
    releaseEmbeddedImages();
    EXPECT_NE (loadEmbeddedImage (knobStripPng, knobStripPngSize).getPixelData(), again.getPixelData());
}

// Frame k must show the pointer at k / 100 of JUCE's default rotary arc, as a
// rotary slider maps its value: the pointer is the knob's only orange.
TEST (EmbeddedImages, KnobFramesFollowTheRotaryArc)
{
    // In degrees the arc runs from 216 to 504, so it spans 288 and one frame turns the pointer by
    // 2.88.
    constexpr double arcStart = juce::MathConstants<double>::pi * 1.2;
    constexpr double arcEnd = juce::MathConstants<double>::pi * 2.8;
    const auto strip = decode (knobStripPng, knobStripPngSize);
    ASSERT_TRUE (strip.isValid());

    for (int k : { 0, 1, 13, 25, 50, 62, 75, 99, 100 })
    {
        const auto frame = frameOf (strip, 166, k);
        double sx = 0.0, sy = 0.0;
        int count = 0;
        for (int y = 0; y < frame.getHeight(); ++y)
        {
            for (int x = 0; x < frame.getWidth(); ++x)
            {
                const auto p = frame.getPixelAt (x, y);
                // Picks the opaque orange pixels; the bounds on green and blue keep out white and
                // grey, which are as bright in red.
                if (p.getAlpha() > 200 && p.getRed() > 190 && p.getGreen() > 50 && p.getGreen() < 130
                    && p.getBlue() < 90)
                {
                    // Sums offsets of pixel centres from the knob's centre at (85, 83). No
                    // division by the count is needed, as the angle depends only on the ratio of
                    // the sums.
                    sx += x + 0.5 - 85.0;
                    sy += y + 0.5 - 83.0;
                    ++count;
                }
            }
        }
        // Without enough orange pixels the angle below would mean nothing.
        ASSERT_GT (count, 40) << "frame " << k << " shows no pointer";
        const double angle = std::atan2 (sx, -sy); // clockwise from twelve o'clock
        const double expected = arcStart + k / 100.0 * (arcEnd - arcStart);
        // atan2 stays within half a turn either way while the arc goes beyond a full one, so whole
        // turns are removed. In frame 0 the pointer reads -144 degrees against an expected 216:
        // the difference of -360 becomes 0.
        const double error = std::remainder (angle - expected, juce::MathConstants<double>::twoPi);
        // Tighter than the 2.88 degrees between frames, so a strip shifted by one frame fails.
        EXPECT_LT (std::abs (error), juce::degreesToRadians (2.0)) << "frame " << k;
    }
}

// Frames: 0 off, 1 off pressed, 2 on, 3 on pressed. The indicator lights in
// the on frames only; pressing changes the switch.
TEST (EmbeddedImages, FootSwitchFramesShowStateAndPress)
{
    for (auto [data, size] : { std::pair<const char*, int>{ onSwitchStripPng, onSwitchStripPngSize },
                               std::pair<const char*, int>{ boostSwitchStripPng, boostSwitchStripPngSize } })
    {
        const auto strip = decode (data, size);
        ASSERT_TRUE (strip.isValid());
        juce::Image frames[4];
        for (int k = 0; k < 4; ++k)
            frames[k] = frameOf (strip, 208, k);

        const auto litPixels = [] (const juce::Image& frame)
        {
            int lit = 0;
            for (int y = 0; y < frame.getHeight(); ++y)
                for (int x = 0; x < frame.getWidth(); ++x)
                {
                    const auto p = frame.getPixelAt (x, y);
                    // Red must exceed green by more than 60, so a white highlight at 255, 255, 255
                    // does not count as lit.
                    lit += p.getAlpha() > 200 && p.getRed() > 200 && p.getRed() > p.getGreen() + 60 ? 1 : 0;
                }
            return lit;
        };
        EXPECT_EQ (litPixels (frames[0]), 0);
        EXPECT_EQ (litPixels (frames[1]), 0);
        EXPECT_GT (litPixels (frames[2]), 60);
        EXPECT_GT (litPixels (frames[3]), 60);

        // Turns the sum into an average per pixel over the four channels together, so both
        // switches share one threshold despite their different widths.
        const double perPixel = 1.0 / (strip.getWidth() * 208);
        EXPECT_GT (difference (frames[0], frames[1]) * perPixel, 2.0) << "pressed looks like released";
        EXPECT_GT (difference (frames[2], frames[3]) * perPixel, 2.0) << "pressed looks like released";
    }
}

TEST (EmbeddedImages, AboutAnimationMovesEveryFrame)
{
    const auto strip = decode (aboutAnimationPng, aboutAnimationPngSize);
    ASSERT_TRUE (strip.isValid());
    // Compares each frame with the one before it, starting at 1; a single changed pixel is enough.
    for (int k = 1; k < 37; ++k)
        EXPECT_GT (difference (frameOf (strip, 240, k - 1), frameOf (strip, 240, k)), 0.0) << "frame " << k;

    // The last frame, held longest, is the complete mark.
    const auto last = frameOf (strip, 240, 36);
    int visible = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 240; ++x)
            visible += last.getPixelAt (x, y).getAlpha() > 128 ? 1 : 0;
    // At least a twentieth of the frame, more than 2880 of 57600 pixels, must be mostly opaque.
    EXPECT_GT (visible, 240 * 240 / 20);
}

// The top bar and the settings strip cover the top 120 design rows: nothing
// printed may show there.
TEST (EmbeddedImages, BackgroundTopRowsStayQuiet)
{
    const auto face = decode (backgroundPng, backgroundPngSize);
    ASSERT_TRUE (face.isValid());
    // The loop keeps two maxima, one for rows 0 to 119 and one for the rows below. Being a
    // maximum, a single bright pixel in the top rows fails the test.
    float brightest = 0.0f, printed = 0.0f;
    for (int y = 0; y < face.getHeight(); ++y)
        for (int x = 0; x < face.getWidth(); ++x)
            (y < 120 ? brightest : printed) =
                std::max (y < 120 ? brightest : printed, face.getPixelAt (x, y).getBrightness());
    EXPECT_LT (brightest, 0.2f);
    // Keeps a picture that is dark all over from passing.
    EXPECT_GT (printed, 0.6f) << "the face carries its captions";
}
} // namespace
