/*
 * Checks the built PDF manual as raw bytes: one test follows startxref to the cross-reference
 * table and on to objects and stream lengths, the other searches for section titles. Each reads
 * the whole file afresh.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

// The manual as the build wrote it: a PDF a reader can open (its cross
// reference points at its objects), holding every section the user needs.
namespace
{
std::string readManual()
{
    // Binary mode keeps string positions equal to the file offsets that the cross-reference test
    // compares.
    std::ifstream in (KLAVOR_USER_MANUAL, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST (UserManual, IsAPdfWhoseCrossReferenceFindsEachObject)
{
    const auto pdf = readManual();
    ASSERT_EQ (pdf.rfind ("%PDF-1.4\n", 0), 0u);

    const auto startxref = pdf.rfind ("startxref\n");
    ASSERT_NE (startxref, std::string::npos);
    const auto xref = std::stoul (pdf.substr (startxref + 10));
    ASSERT_EQ (pdf.compare (xref, 5, "xref\n"), 0);

    std::istringstream table (pdf.substr (xref + 5));
    int first = -1, count = 0;
    table >> first >> count;
    ASSERT_EQ (first, 0);
    // The count includes the free entry 0, so at least five real objects are required.
    ASSERT_GT (count, 5);

    std::string offset, generation, kind;
    table >> offset >> generation >> kind; // the free head entry
    for (int object = 1; object < count; ++object)
    {
        table >> offset >> generation >> kind;
        ASSERT_EQ (kind, "n");
        const auto header = std::to_string (object) + " 0 obj\n";
        // Offsets are zero-padded decimals: 0000000015 puts the header at byte 15.
        EXPECT_EQ (pdf.compare (std::stoul (offset), header.size(), header), 0) << "object " << object;
    }

    // Each stream is as long as its dictionary says.
    const std::regex stream (R"(<< /Length (\d+) >>\nstream\n)");
    int streams = 0;
    for (std::sregex_iterator i (pdf.begin(), pdf.end(), stream), end; i != end; ++i, ++streams)
    {
        const auto start = (size_t) (i->position() + i->length());
        // With data starting at byte 100 and a length of 20, endstream must begin at byte 120.
        EXPECT_EQ (pdf.compare (start + std::stoul ((*i)[1]), 9, "endstream"), 0);
    }
    // Without this, a pattern matching nothing would pass.
    EXPECT_GE (streams, 1);
}

TEST (UserManual, CoversEachPartOfTheEditor)
{
    const auto pdf = readManual();

    // Titles are found only if stored uncompressed and unbroken; entries without a closing
    // parenthesis match just a string's beginning.
    for (const char* text : { "(Klavor Drovia User Manual)", "(The face)", "(BOOST LEVEL", "(The top bar)",
                              "(The settings strip)", "(OVERSAMPLING", "(DRY/WET", "(Presets)", "(Sizes)",
                              "(Factory presets)", "Documents/Varnek/Presets/KlavorDrovia" })
        EXPECT_NE (pdf.find (text), std::string::npos) << text;
}
} // namespace
