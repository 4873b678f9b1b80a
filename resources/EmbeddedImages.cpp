/*
 * Decodes PNG bytes held in memory with libpng and keeps one decoded image per data pointer.
 * loadEmbeddedImage looks in the store under a lock and calls decodePng on a miss; decodePng owns
 * the libpng structures and decodeWith runs the two reading stages, header then rows. Errors in
 * libpng leave by longjmp, so each stage sets its own jump target in a frame without destructors,
 * while the image and row table live one frame further out.
 */
#include "resources/EmbeddedImages.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace
{
struct ByteReader
{
    const png_byte* data;
    size_t size;
    size_t position;
};

void readBytes (png_structp png, png_bytep out, png_size_t count)
{
    auto& reader = *static_cast<ByteReader*> (png_get_io_ptr (png));
    // position never passes size, so the subtraction cannot wrap. png_error does not return: it
    // ends in jumpOut.
    if (count > reader.size - reader.position)
        png_error (png, "truncated");

    std::memcpy (out, reader.data + reader.position, count);
    reader.position += count;
}

[[noreturn]] void jumpOut (png_structp png, png_const_charp)
{
    // The target must be a setjmp whose function is still running, so reading calls belong inside
    // readHeader or readRows.
    std::longjmp (*static_cast<std::jmp_buf*> (png_get_error_ptr (png)), 1);
}

void ignoreWarning (png_structp, png_const_charp) {}

struct Header
{
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    bool hasAlpha = false;
};

// Reads the header and asks libpng for 8-bit rows in JUCE's byte order: blue,
// green, red (and alpha). Only plain data lives in this frame, which an error
// leaves by longjmp.
bool readHeader (png_structp png, png_infop info, std::jmp_buf& jump, Header& header)
{
    if (setjmp (jump) != 0)
        return false;

    png_read_info (png, info);

    int bitDepth = 0;
    int colourType = 0;
    png_get_IHDR (png, info, &header.width, &header.height, &bitDepth, &colourType, nullptr, nullptr, nullptr);

    // Transparency can also come from a tRNS chunk, without an alpha channel in the colour type.
    header.hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid (png, info, PNG_INFO_tRNS) != 0;

    if (bitDepth == 16)
        png_set_strip_16 (png);
    if (colourType == PNG_COLOR_TYPE_PALETTE || bitDepth < 8 || png_get_valid (png, info, PNG_INFO_tRNS) != 0)
        png_set_expand (png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb (png);

    png_set_bgr (png);
    if (header.hasAlpha)
        png_set_add_alpha (png, 0xff, PNG_FILLER_AFTER);
    else
        png_set_strip_alpha (png);

    png_set_interlace_handling (png);
    // Has to follow all the png_set calls above, since it settles the row layout they ask for.
    png_read_update_info (png, info);
    return true;
}

bool readRows (png_structp png, png_infop info, std::jmp_buf& jump, png_bytepp rows)
{
    if (setjmp (jump) != 0)
        return false;

    png_read_image (png, rows);
    png_read_end (png, info);
    return true;
}

juce::Image decodeWith (png_structp png, png_infop info, const void* pngData, size_t numBytes)
{
    std::jmp_buf jump;
    png_set_error_fn (png, &jump, jumpOut, ignoreWarning);

    ByteReader reader{ static_cast<const png_byte*> (pngData), numBytes, 0 };
    png_set_read_fn (png, &reader, readBytes);

    Header header;
    // Checked before any pixels are allocated. Tall strips must pass: the knob's 101 frames of 166
    // rows make 16766.
    if (!readHeader (png, info, jump, header) || header.width == 0 || header.height == 0 || header.width > 1u << 15
        || header.height > 1u << 16)
        return {};

    // Written row by row into the image's own pixels.
    juce::Image image (header.hasAlpha ? juce::Image::ARGB : juce::Image::RGB, (int) header.width, (int) header.height,
                       false, juce::SoftwareImageType());
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    std::vector<png_bytep> rows (header.height);
    for (int y = 0; y < pixels.height; ++y)
        rows[(size_t) y] = pixels.getLinePointer (y);

    // A failure halfway drops the partly filled image, so callers get a whole picture or a null
    // one.
    if (!readRows (png, info, jump, rows.data()))
        return {};

    // PNG stores colours unmultiplied, JUCE's ARGB premultiplied: a channel of 200 at alpha 128
    // becomes 100.
    if (header.hasAlpha)
        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x)
                reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y))->premultiply();

    return image;
}

class Store;
std::mutex storeMutex;
Store* store = nullptr;

// The decoded images of the process, until JUCE shuts down or they are released.
class Store : private juce::DeletedAtShutdown
{
public:
    ~Store() override
    {
        const std::lock_guard<std::mutex> lock (storeMutex);
        // A newer store may have been created since this one was detached; its pointer must stay.
        if (store == this)
            store = nullptr;
    }

    std::map<const void*, juce::Image> images;
};
} // namespace

juce::Image decodePng (const void* pngData, size_t numBytes)
{
    if (pngData == nullptr)
        return {};

    auto* png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return {};

    auto* info = png_create_info_struct (png);
    auto image = info != nullptr ? decodeWith (png, info, pngData, numBytes) : juce::Image();
    png_destroy_read_struct (&png, info != nullptr ? &info : nullptr, nullptr);
    return image;
}

juce::Image loadEmbeddedImage (const void* pngData, int numBytes)
{
    // Held while decoding too, so a second thread asking for the same picture waits instead of
    // decoding it again.
    const std::lock_guard<std::mutex> lock (storeMutex);

    if (store == nullptr)
        store = new Store();

    auto& image = store->images[pngData];
    // A failed decode leaves a null entry, so the next call tries again.
    if (image.isNull())
        image = decodePng (pngData, numBytes > 0 ? (size_t) numBytes : 0);

    return image;
}

void releaseEmbeddedImages()
{
    Store* released = nullptr;
    {
        const std::lock_guard<std::mutex> lock (storeMutex);
        std::swap (released, store);
    }
    // Deleted after the lock is released, because the destructor takes the same mutex and would
    // otherwise deadlock.
    delete released;
}
