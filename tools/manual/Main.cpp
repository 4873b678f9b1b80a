// Writes the user manual as a PDF from its text (Manual.txt beside this file):
//   klavor_manualgen <Manual.txt> <output.pdf>
// "# " starts the title, "## " a section, "- " a bullet; other lines are
// paragraphs. The PDF uses the standard Helvetica fonts every reader has, so
// nothing is embedded and no font file is needed at build time.

#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Helvetica's advance widths (1/1000 em) for the characters 32 to 126.
constexpr std::array<int, 95> helveticaWidths{
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333,  278, 278, 556, 556, 556,
    556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722, 722, 667,
    611, 778, 722, 278, 500, 667, 556, 833, 722, 778, 667, 778, 722, 667,  611, 722, 667, 944, 667,
    667, 611, 278, 278, 278, 469, 556, 333, 556, 556, 500, 556, 556, 278,  556, 556, 222, 222, 500,
    222, 833, 556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500,  500, 334, 260, 334, 584,
};

// Bold runs wider; measuring with a margin keeps bold lines inside the page.
constexpr double boldWidthFactor = 1.1;

// pdf() repeats the page size as literal numbers in its MediaBox, so both places must change
// together.
constexpr double pageWidth = 595.0; // A4 in points
constexpr double pageHeight = 842.0;
constexpr double margin = 64.0;
constexpr double bulletIndent = 14.0;

struct Style
{
    const char* font; // resource name: F1 regular, F2 bold
    double size;
    double leading;
    double spaceBefore;
    // Affects measuring only; it must agree with font, which picks the face that is drawn.
    bool bold;
};

constexpr Style titleStyle{ "F2", 20.0, 26.0, 0.0, true };
constexpr Style headingStyle{ "F2", 13.0, 18.0, 12.0, true };
constexpr Style bodyStyle{ "F1", 10.5, 14.5, 5.0, false };

// Sums the advances and scales them to points: "Hi" is 722 + 222 = 944 units, so 9.9 points in the
// body style and 13.5 in the heading style with its bold margin. Bytes outside the table count as
// 556; reading them as unsigned char keeps high bytes from becoming negative.
double textWidth (const std::string& text, const Style& style)
{
    double units = 0.0;
    for (const unsigned char c : text)
        units += (c >= 32 && c <= 126) ? helveticaWidths[(size_t) (c - 32)] : 556;
    return units * style.size / 1000.0 * (style.bold ? boldWidthFactor : 1.0);
}

// Fills each line greedily with whole words. Runs of spaces collapse to one, a word wider than the
// width stays whole on a line of its own, and text without words gives no lines.
std::vector<std::string> wrap (const std::string& text, const Style& style, double width)
{
    std::vector<std::string> lines;
    std::istringstream words (text);
    std::string word, line;

    while (words >> word)
    {
        const auto candidate = line.empty() ? word : line + " " + word;
        if (!line.empty() && textWidth (candidate, style) > width)
        {
            lines.push_back (line);
            line = word;
        }
        else
        {
            line = candidate;
        }
    }

    if (!line.empty())
        lines.push_back (line);
    return lines;
}

// Parentheses delimit a PDF string and the backslash is its escape character, so each needs a
// backslash before it inside the (...) that show() writes.
std::string escaped (const std::string& text)
{
    std::string out;
    for (const char c : text)
    {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// Pages of text-drawing operators, laid out top to bottom.
class Layout
{
public:
    void add (const std::string& text, const Style& style, bool bullet)
    {
        const double indent = bullet ? bulletIndent : 0.0;
        // Leaves 467 points for plain text and 453 for a bullet.
        const auto lines = wrap (text, style, pageWidth - 2.0 * margin - indent);

        // Keeps a block's first two lines together: a longer body paragraph needs 5 + 2 * 14.5 =
        // 34 points, so it moves to a new page once y_ is below 98. The space before a block is
        // dropped at the top of a page.
        if (y_ - style.spaceBefore - style.leading * (double) std::min<size_t> (lines.size(), 2) < margin)
            newPage();
        else if (!pages_.empty() && y_ < top())
            y_ -= style.spaceBefore;

        // The first block finds y_ already at the top, so the test above opens no page for it;
        // show() needs one to append to.
        if (pages_.empty())
            newPage();

        for (size_t i = 0; i < lines.size(); ++i)
        {
            // Blocks longer than the space left continue on further pages, line by line.
            if (y_ - style.leading < margin)
                newPage();

            // y_ is the baseline of the line last drawn, so it moves down before drawing: a title
            // opening the first page sits at 778 - 26 = 752.
            y_ -= style.leading;
            if (bullet && i == 0)
                show ("-", style, margin + 4.0);
            show (lines[i], style, margin + indent);
        }
    }

    const std::vector<std::string>& pages() const { return pages_; }

private:
    static double top() { return pageHeight - margin; }

    void newPage()
    {
        pages_.emplace_back();
        y_ = top();
    }

    void show (const std::string& text, const Style& style, double x)
    {
        char position[64];
        std::snprintf (position, sizeof (position), "%.2f %.2f Td", x, y_);
        // Each line is a complete BT ... ET text object, so its Td position counts from the page's
        // origin at the bottom left. The font size is put together from integers with one decimal:
        // 10.5 becomes 105, then "10", "." and "5".
        pages_.back() += std::string ("BT /") + style.font + " " + std::to_string ((int) (style.size * 10) / 10) + "."
                         + std::to_string ((int) (style.size * 10) % 10) + " Tf " + position + " (" + escaped (text)
                         + ") Tj ET\n";
    }

    std::vector<std::string> pages_;
    double y_ = top();
};

// Joins the objects into one file and then writes the table of their byte offsets. An object's
// number is its index in the vector plus one, so the push order below must match the numbers
// written in the references.
std::string pdf (const std::vector<std::string>& pages)
{
    // Objects: 1 catalog, 2 page tree, 3 and 4 fonts, then a page and its
    // contents for each page.
    std::vector<std::string> objects;
    std::string kids;
    // Page i is object 5 + 2i and its contents 6 + 2i: the first page takes 5 and 6, the second 7
    // and 8.
    for (size_t i = 0; i < pages.size(); ++i)
        kids += std::to_string (5 + 2 * i) + " 0 R ";

    objects.push_back ("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back ("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string (pages.size()) + " >>");
    objects.push_back ("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    objects.push_back ("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>");

    for (size_t i = 0; i < pages.size(); ++i)
    {
        objects.push_back ("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R "
                           "/F2 4 0 R >> >> /Contents "
                           + std::to_string (6 + 2 * i) + " 0 R >>");
        // The length covers the page's operators alone. They end in a newline already, which puts
        // endstream on its own line.
        objects.push_back ("<< /Length " + std::to_string (pages[i].size()) + " >>\nstream\n" + pages[i] + "endstream");
    }

    std::string out = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i)
    {
        // Taken before the object is appended, so that it points at the object's number.
        offsets.push_back (out.size());
        out += std::to_string (i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }

    const auto xref = out.size();
    // The count is one higher than the objects because entry 0 heads the list of free entries.
    out += "xref\n0 " + std::to_string (objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const auto offset : offsets)
    {
        char entry[32];
        // Every entry must be exactly 20 bytes, since readers find entries by multiplying; the
        // space before the newline makes up the length.
        std::snprintf (entry, sizeof (entry), "%010zu 00000 n \n", offset);
        out += entry;
    }

    out += "trailer\n<< /Size " + std::to_string (objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + std::to_string (xref) + "\n%%EOF\n";
    return out;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: klavor_manualgen <Manual.txt> <output.pdf>\n";
        return 2;
    }

    std::ifstream in (argv[1]);
    if (!in)
    {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }

    Layout layout;
    std::string line;
    while (std::getline (in, line))
    {
        // Blank lines add no space; each line with text is a block of its own, and spacing comes
        // from its style.
        if (line.empty())
            continue;
        if (line.rfind ("## ", 0) == 0)
            layout.add (line.substr (3), headingStyle, false);
        else if (line.rfind ("# ", 0) == 0)
            layout.add (line.substr (2), titleStyle, false);
        else if (line.rfind ("- ", 0) == 0)
            layout.add (line.substr (2), bodyStyle, true);
        else
            layout.add (line, bodyStyle, false);
    }

    // Binary mode keeps Windows from expanding newlines, which would shift the offsets and stream
    // lengths.
    std::ofstream out (argv[2], std::ios::binary);
    out << pdf (layout.pages());
    // A failed open is caught here too, as writing to an unopened stream sets its error state.
    if (!out)
    {
        std::cerr << "cannot write " << argv[2] << "\n";
        return 1;
    }

    return 0;
}
