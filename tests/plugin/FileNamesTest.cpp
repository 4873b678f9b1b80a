#include "plugin/FileNames.h"
#include "tests/support/FileNameCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>

namespace
{
bool isValidUtf8 (const juce::String& s)
{
    return juce::CharPointer_UTF8::isValidString (s.toRawUTF8(), (int) s.getNumBytesAsUTF8());
}
} // namespace

// Every name a folder can list becomes a valid string and turns back into the
// same bytes; names in UTF-8 stay as they are.
TEST (FileNames, EveryNameTurnsIntoAStringAndBack)
{
    for (const auto& c : klavortest::fileNameCases())
    {
        SCOPED_TRACE (c.description);
        const auto name = fileNameFromBytes (c.bytes);
        EXPECT_TRUE (isValidUtf8 (name));
        EXPECT_EQ (bytesOfFileName (name), c.bytes);
        // Its length and parts as JUCE reads them agree with its bytes.
        EXPECT_EQ (juce::String (juce::CharPointer_UTF8 (name.toRawUTF8())).getNumBytesAsUTF8(),
                   name.getNumBytesAsUTF8());
    }

    const char* const utf8[] = { "Lead", "Gr\xc3\xbcn", "\xef\xbf\xbe", "a\x01", "\xf4\x8f\xbf\xbf" };
    for (const auto* bytes : utf8)
        EXPECT_EQ (fileNameFromBytes (bytes), juce::String::fromUTF8 (bytes));

    // Bytes that are not UTF-8, and those of the characters that stand for
    // bytes, one character each.
    EXPECT_EQ (fileNameFromBytes ("a\xfc"), "a" + juce::String::charToString (0xeffc));
    EXPECT_EQ (fileNameFromBytes ("\xee\xbe\x80"), juce::String::charToString (0xefee)
                                                       + juce::String::charToString (0xefbe)
                                                       + juce::String::charToString (0xef80));
    // Overlong forms, surrogates and values past U+10FFFF are no UTF-8.
    for (const auto* bytes : { "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xf8\x88\x80\x80\x80" })
        EXPECT_EQ (fileNameFromBytes (bytes).length(), (int) std::strlen (bytes));

    std::mt19937 random (7);
    for (int round = 0; round < 2000; ++round)
    {
        std::string bytes ((size_t) (random() % 24), ' ');
        for (auto& b : bytes)
            b = (char) (1 + random() % 255);

        const auto name = fileNameFromBytes (bytes);
        ASSERT_TRUE (isValidUtf8 (name));
        ASSERT_EQ (bytesOfFileName (name), bytes);
    }
}

// A name shows its stray bytes as the Latin-1 (Windows-1252) characters they
// most likely are; every other name shows as it is.
TEST (FileNames, StrayBytesShowAsLatin1)
{
    struct Case
    {
        const char* bytes;
        const char* shown; // UTF-8
    };

    const Case cases[] = {
        { "Gr\xfcn Lead", "Gr\xc3\xbcn Lead" },
        { "Voil\xe0 \x80", "Voil\xc3\xa0 \xe2\x82\xac" },
        { "\x81\x9f", "\xef\xbf\xbd\xc5\xb8" },
        { "Gr\xc3\xbcn", "Gr\xc3\xbcn" },
        { "a\x01", "a\x01" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (fileNameForDisplay (fileNameFromBytes (c.bytes)), juce::String::fromUTF8 (c.shown)) << c.shown;
}

// JUCE's own listing (its file dialogs use it) gets names it reads safely: a
// byte that is no UTF-8 shows as '?', so JUCE builds no string past its buffer
// (the sanitizer stage runs this too); every name is still listed.
TEST (FileNames, JucesListingSeesEveryNameAsValidText)
{
    const auto folder = juce::File::createTempFile ("names");
    ASSERT_TRUE (folder.createDirectory());
    const auto cases = klavortest::fileNameCases();

    for (const auto& c : cases)
    {
        auto* file = std::fopen ((nativePath (folder) + "/" + c.bytes + ".vdrnp").c_str(), "wb");
        ASSERT_NE (file, nullptr) << c.description;
        std::fclose (file);
    }

    juce::StringArray listed;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.vdrnp"))
        listed.add (file.getFileNameWithoutExtension());

    // Each name is there, byte for byte but where a '?' stands for a byte
    // that is not UTF-8.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        const auto matches = [&c] (const juce::String& name)
        {
            const std::string bytes (name.toRawUTF8(), name.getNumBytesAsUTF8());
            if (bytes.size() != c.bytes.size())
                return false;
            for (std::size_t i = 0; i < bytes.size(); ++i)
                if (bytes[i] != c.bytes[i] && !(bytes[i] == '?' && (unsigned char) c.bytes[i] >= 0x80))
                    return false;
            return true;
        };
        EXPECT_TRUE (std::any_of (listed.begin(), listed.end(), matches));
    }

    for (const auto& name : listed)
        EXPECT_TRUE (isValidUtf8 (name)) << name;

    EXPECT_EQ (listed.size(), (int) cases.size());
    std::error_code error;
    std::filesystem::remove_all (nativePath (folder), error);
}
