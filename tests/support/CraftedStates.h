#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <vector>

// Host state chunks as JUCE's VST3 client writes them, whole or damaged: the
// processor's state, then an optional section of JUCE's own, its 8-byte
// length and the marker "JUCEPrivateData".
namespace klavortest
{
using Bytes = std::vector<char>;

inline constexpr char privateDataMarker[] = "JUCEPrivateData";

inline Bytes bytesOf (const juce::MemoryBlock& block)
{
    const auto* data = static_cast<const char*> (block.getData());
    return Bytes (data, data + block.getSize());
}

inline void appendLength (Bytes& bytes, std::uint64_t length)
{
    for (int i = 0; i < 8; ++i)
        bytes.push_back ((char) ((length >> (8 * i)) & 0xff));
}

// The section's length and marker, as JUCE's client writes them after a section.
inline Bytes withTail (Bytes bytes, std::uint64_t length)
{
    appendLength (bytes, length);
    bytes.insert (bytes.end(), privateDataMarker, privateDataMarker + sizeof (privateDataMarker) - 1);
    return bytes;
}

// A whole section as JUCE's client lays it out: 8 zero bytes, the section, its length, the marker.
inline Bytes withSection (Bytes bytes, const Bytes& section)
{
    appendLength (bytes, 0);
    bytes.insert (bytes.end(), section.begin(), section.end());
    return withTail (std::move (bytes), section.size());
}

// XML text in the binary form the processor saves (AudioProcessor::copyXmlToBinary).
inline Bytes binaryXml (const std::string& text)
{
    Bytes bytes{ 'V', 'C', '2', '!' };
    for (int i = 0; i < 4; ++i)
        bytes.push_back ((char) ((text.size() >> (8 * i)) & 0xff));
    bytes.insert (bytes.end(), text.begin(), text.end());
    bytes.push_back (0);
    return bytes;
}

// A section JUCE never writes: a ValueTree claiming 2^31 - 1 children.
inline Bytes manyChildrenSection()
{
    Bytes section (privateDataMarker, privateDataMarker + sizeof (privateDataMarker));
    section.insert (section.end(), { 0, 4, '\xff', '\xff', '\xff', 0x7f });
    return section;
}
} // namespace klavortest
