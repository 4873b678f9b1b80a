#pragma once

#include <string>
#include <vector>

namespace klavortest
{
// Preset file names as users' disks hold them, in bytes: names unpacked from
// archives made on other systems (Latin-1 bytes, one just before the
// extension, and those that once read as the end of JUCE's text: 0xE0, 0xC0,
// 0x80), control characters, U+FFFE, markup and plain UTF-8.
struct FileNameCase
{
    const char* description;
    std::string bytes; // without the extension
};

inline std::vector<FileNameCase> fileNameCases()
{
    using namespace std::string_literals;
    return {
        { "ASCII", "Clean Edge" },
        { "UTF-8", "Gr\xc3\xbcn \xe2\x80\x94 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xb8" },
        { "a Latin-1 byte", "Gr\xfcn Lead" },
        { "Latin-1 bytes that read as the end of JUCE's text", "Voil\xe0 \xc0 \x80 Crunch" },
        { "a Latin-1 byte before the extension", "Lead\xfc" },
        { "a control character", "Se\x01or\x1f Drive" },
        { "U+FFFE", "Odd \xef\xbf\xbe Name" },
        { "markup", "<?a & \"b\" 'c' <d>" },
        { "a character standing for a byte", "Dark \xee\xbe\x80" },
    };
}
} // namespace klavortest
