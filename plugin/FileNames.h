#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>

// A file name on Linux is any bytes but '/' and NUL; JUCE's strings are
// UTF-8 and several of JUCE's string functions misread bytes that are not
// (a Latin-1 "à" read as the end of the text made a listed name overflow its
// buffer). Names read from a folder therefore become strings here, bytes that
// are not UTF-8 one character each in U+EF80..U+EFFF (byte 0x80..0xFF), as do
// the bytes of those characters when a name holds them, so that every name
// becomes a valid string and turns back into the same bytes. A path the
// product opens goes back to its bytes through nativePath.
constexpr juce::juce_wchar firstByteCharacter = 0xef80;

juce::String fileNameFromBytes (std::string_view bytes);
std::string bytesOfFileName (const juce::String& name);

// The bytes of the file's path, for the system's calls.
std::string nativePath (const juce::File& file);

// A name as the user reads it: the bytes that are not UTF-8 shown as the
// Latin-1 characters they most likely are (Windows-1252's for 0x80..0x9F), as
// left by an archive made on another system.
juce::String fileNameForDisplay (const juce::String& name);
