#include "plugin/FileNames.h"

#include <dirent.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstring>

namespace
{
constexpr juce::juce_wchar lastByteCharacter = firstByteCharacter + 0x7f;

bool isByteCharacter (juce::juce_wchar c) { return c >= firstByteCharacter && c <= lastByteCharacter; }

void appendUtf8 (std::string& out, juce::juce_wchar c)
{
    const auto u = (std::uint32_t) c;

    if (u < 0x80)
    {
        out += (char) u;
    }
    else if (u < 0x800)
    {
        out += (char) (0xc0 | (u >> 6));
        out += (char) (0x80 | (u & 0x3f));
    }
    else if (u < 0x10000)
    {
        out += (char) (0xe0 | (u >> 12));
        out += (char) (0x80 | ((u >> 6) & 0x3f));
        out += (char) (0x80 | (u & 0x3f));
    }
    else
    {
        out += (char) (0xf0 | (u >> 18));
        out += (char) (0x80 | ((u >> 12) & 0x3f));
        out += (char) (0x80 | ((u >> 6) & 0x3f));
        out += (char) (0x80 | (u & 0x3f));
    }
}

bool isContinuation (unsigned int b) { return (b & 0xc0) == 0x80; }

// The length of the well-formed UTF-8 sequence at the start of `bytes` (the
// Unicode standard's table: no overlong forms, no surrogates, nothing past
// U+10FFFF), with its character; 0 when there is none.
std::size_t sequenceAt (std::string_view bytes, juce::juce_wchar& c)
{
    const auto at = [&bytes] (std::size_t i)
    { return i < bytes.size() ? (unsigned int) (unsigned char) bytes[i] : 0u; };
    const unsigned int b0 = at (0);

    if (b0 < 0x80)
    {
        c = b0;
        return 1;
    }

    if (b0 >= 0xc2 && b0 <= 0xdf && isContinuation (at (1)))
    {
        c = (juce::juce_wchar) (((b0 & 0x1fu) << 6) | (at (1) & 0x3fu));
        return 2;
    }

    if (b0 >= 0xe0 && b0 <= 0xef)
    {
        const unsigned int low = b0 == 0xe0 ? 0xa0 : 0x80, high = b0 == 0xed ? 0x9f : 0xbf;

        if (at (1) >= low && at (1) <= high && isContinuation (at (2)))
        {
            c = (juce::juce_wchar) (((b0 & 0x0fu) << 12) | ((at (1) & 0x3fu) << 6) | (at (2) & 0x3fu));
            return 3;
        }
    }

    if (b0 >= 0xf0 && b0 <= 0xf4)
    {
        const unsigned int low = b0 == 0xf0 ? 0x90 : 0x80, high = b0 == 0xf4 ? 0x8f : 0xbf;

        if (at (1) >= low && at (1) <= high && isContinuation (at (2)) && isContinuation (at (3)))
        {
            c = (juce::juce_wchar) (((b0 & 0x07u) << 18) | ((at (1) & 0x3fu) << 12) | ((at (2) & 0x3fu) << 6)
                                    | (at (3) & 0x3fu));
            return 4;
        }
    }

    return 0;
}
} // namespace

juce::String fileNameFromBytes (std::string_view bytes)
{
    std::string text;
    text.reserve (bytes.size());

    for (std::size_t i = 0; i < bytes.size();)
    {
        juce::juce_wchar c = 0;
        const auto length = sequenceAt (bytes.substr (i), c);

        if (length > 0 && !isByteCharacter (c))
        {
            // A zero, which no name holds, ends JUCE's strings: left out.
            if (c != 0)
                text.append (bytes.data() + i, length);

            i += length;
            continue;
        }

        // A byte that starts no character, or each byte of a character that
        // stands for a byte: the byte alone, as its own character (every such
        // byte is 0x80 or above).
        for (const auto end = i + (length > 0 ? length : 1); i < end; ++i)
            appendUtf8 (text, firstByteCharacter + (juce::juce_wchar) ((unsigned char) bytes[i] - 0x80));
    }

    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

std::string bytesOfFileName (const juce::String& name)
{
    std::string bytes;
    bytes.reserve ((std::size_t) name.getNumBytesAsUTF8());

    for (auto p = name.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (isByteCharacter (c))
            bytes += (char) (c - firstByteCharacter + 0x80);
        else
            appendUtf8 (bytes, c);
    }

    return bytes;
}

std::string nativePath (const juce::File& file) { return bytesOfFileName (file.getFullPathName()); }

juce::String fileNameForDisplay (const juce::String& name)
{
    // Windows-1252 for 0x80..0x9F; its five unassigned bytes as the replacement character.
    static constexpr juce::juce_wchar windows1252[32] = { 0x20ac, 0xfffd, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020,
                                                          0x2021, 0x02c6, 0x2030, 0x0160, 0x2039, 0x0152, 0xfffd,
                                                          0x017d, 0xfffd, 0xfffd, 0x2018, 0x2019, 0x201c, 0x201d,
                                                          0x2022, 0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a,
                                                          0x0153, 0xfffd, 0x017e, 0x0178 };

    std::string shown;
    bool changed = false;

    for (auto p = name.getCharPointer(); !p.isEmpty();)
    {
        auto c = p.getAndAdvance();

        if (isByteCharacter (c))
        {
            const auto b = c - firstByteCharacter + 0x80;
            c = b < 0xa0 ? windows1252[b - 0x80] : b;
            changed = true;
        }

        appendUtf8 (shown, c);
    }

    return changed ? juce::String::fromUTF8 (shown.data(), (int) shown.size()) : name;
}

// JUCE lists folders (in its file dialogs too: the preset menu's "Save As",
// the standalone app's state files) through readdir, and builds each name's
// string as if its bytes were UTF-8: a byte that is not made it overflow the
// string's buffer. Linked into a binary of the product, this readdir takes
// JUCE's calls and hands on the system's entries with each byte that starts no
// UTF-8 character replaced by '?', in place: such a name shows, and JUCE
// cannot open it, but nothing is read or written outside the string. The
// product's own listings read names unchanged, through readdir64.
extern "C" struct dirent* readdir (DIR* dir)
{
    using Readdir = struct dirent* (*) (DIR*);
    static const auto systemReaddir = reinterpret_cast<Readdir> (dlsym (RTLD_NEXT, "readdir"));

    auto* entry = systemReaddir != nullptr ? systemReaddir (dir) : nullptr;

    if (entry != nullptr)
    {
        const std::string_view name (entry->d_name, std::strlen (entry->d_name));

        for (std::size_t i = 0; i < name.size();)
        {
            juce::juce_wchar c = 0;
            const auto length = sequenceAt (name.substr (i), c);

            if (length == 0)
                entry->d_name[i] = '?';

            i += length > 0 ? length : 1;
        }
    }

    return entry;
}
