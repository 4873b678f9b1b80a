/*
 * Vets saved state text without decoding it: the decimal length, held under the cap, fixes how
 * many characters must follow the dot, and only then is each one checked against the alphabet.
 */
#include "plugin/Base64State.h"

#include "plugin/PluginProcessor.h"

#include <cstdint>
#include <cstring>

namespace
{
bool isAlphabetCharacter (char c)
{
    return c == '.' || c == '+' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
} // namespace

bool isJuceBase64State (const char* text, std::size_t numBytes)
{
    if (text == nullptr)
        return false;

    if (const auto* zero = static_cast<const char*> (std::memchr (text, 0, numBytes)))
        numBytes = (std::size_t) (zero - text);

    constexpr auto cap = (std::uint64_t) KlavorDroviaAudioProcessor::maxStateChunkBytes;
    std::uint64_t length = 0;
    std::size_t i = 0;

    for (; i < numBytes && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        length = length * 10 + (std::uint64_t) (text[i] - '0');

        // Testing after each digit stops a long run of digits before it can wrap the 64-bit
        // length.
        if (length > cap)
            return false;
    }

    if (i == 0 || i == numBytes || text[i] != '.')
        return false;

    // Cannot underflow, as the dot at i lies inside the text; length 4 needs (32 + 5) / 6 = 6
    // characters, length 0 none.
    const auto characters = numBytes - i - 1;

    // What toBase64Encoding writes: every bit of the block, six a character.
    if (characters != (length * 8 + 5) / 6)
        return false;

    for (++i; i < numBytes; ++i)
        if (!isAlphabetCharacter (text[i]))
            return false;

    return true;
}

bool isJuceBase64State (const juce::String& text)
{
    return isJuceBase64State (text.toRawUTF8(), text.getNumBytesAsUTF8());
}
