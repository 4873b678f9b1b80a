#pragma once

#include <juce_graphics/juce_graphics.h>

// The pictures the library carries (BinaryResources.h), each decoded once per
// process straight into the image it is drawn from: no full-size buffer
// besides the image, and no cache that drops it after a while and decodes it
// again. Every caller shares the pixels. JUCE's shutdown releases them with
// its other DeletedAtShutdown objects; a later load decodes again.

// The image of the PNG bytes; a null image when they cannot be decoded.
// Decoded on the first call from any thread, keyed by the data pointer.
juce::Image loadEmbeddedImage (const void* pngData, int numBytes);

// Lets go of every decoded image now; images already handed out keep their
// pixels.
void releaseEmbeddedImages();

// Decodes PNG bytes into a new image: ARGB (premultiplied) when the file has
// transparency, RGB otherwise, as JUCE's own PNG reader chooses.
juce::Image decodePng (const void* pngData, size_t numBytes);
