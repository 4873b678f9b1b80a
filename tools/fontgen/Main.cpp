// Writes a font's glyph table for the library: every character of the font's
// Unicode map with its advance and outline, as JUCE's own FreeType reader
// makes them from the file, so the plug-in draws the same glyphs without
// FreeType and without JUCE's scan of the system's fonts.
//
//   klavor_fontgen <font.ttf> <table.glyphs>
//
// The table (little-endian): "KDGT", version 1, ascent (float, share of the
// height), record count n; the missing-glyph record and n records sorted by
// character, each { character, advance (float), offset, size } of its outline
// in the data that follows (juce::Path::writePathToStream).

#include <juce_graphics/juce_graphics.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <vector>

namespace
{
struct Glyph
{
    juce::uint32 character;
    float advance;
    juce::MemoryBlock outline;
};

Glyph glyphOf (juce::Typeface& typeface, juce::uint32 character)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    typeface.getGlyphPositions (juce::String::charToString ((juce::juce_wchar) character), glyphs, offsets);

    juce::Path path;
    if (!glyphs.isEmpty())
        typeface.getOutlineForGlyph (glyphs.getFirst(), path);

    juce::MemoryOutputStream out;
    path.writePathToStream (out);
    return { character, offsets.size() > 1 ? offsets[1] : 0.0f, out.getMemoryBlock() };
}

int fail (const char* message)
{
    std::fprintf (stderr, "klavor_fontgen: %s\n", message);
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
        return fail ("usage: klavor_fontgen <font.ttf> <table.glyphs>");

    juce::MemoryBlock bytes;
    if (!juce::File (juce::CharPointer_UTF8 (argv[1])).loadFileAsData (bytes))
        return fail ("cannot read the font");

    auto typeface = juce::Typeface::createSystemTypefaceFor (bytes.getData(), bytes.getSize());
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (typeface == nullptr || FT_Init_FreeType (&library) != 0
        || FT_New_Memory_Face (library, static_cast<const FT_Byte*> (bytes.getData()), (FT_Long) bytes.getSize(), 0,
                               &face)
               != 0
        || FT_Select_Charmap (face, FT_ENCODING_UNICODE) != 0)
        return fail ("not a font with a Unicode map");

    // JUCE reads kerning from a 'kern' table only; a font with one would draw
    // differently from the table, which carries none.
    if (FT_HAS_KERNING (face))
        return fail ("the font has kerning pairs, which the table does not carry");

    std::vector<Glyph> glyphs;
    FT_UInt index = 0;
    for (auto c = FT_Get_First_Char (face, &index); index != 0; c = FT_Get_Next_Char (face, c, &index))
        glyphs.push_back (glyphOf (*typeface, (juce::uint32) c));

    // A character the font lacks draws its missing glyph, as before.
    juce::uint32 missing = 0xe000;
    while (FT_Get_Char_Index (face, missing) != 0)
        ++missing;
    auto notdef = glyphOf (*typeface, missing);
    notdef.character = 0;
    glyphs.insert (glyphs.begin(), notdef);

    FT_Done_Face (face);
    FT_Done_FreeType (library);
    const auto ascent = typeface->getAscent();
    // JUCE's font list goes with its other shutdown objects.
    typeface = nullptr;
    juce::DeletedAtShutdown::deleteAll();

    juce::MemoryOutputStream table;
    table.write ("KDGT", 4);
    table.writeInt (1);
    table.writeFloat (ascent);
    table.writeInt ((int) glyphs.size() - 1);

    juce::uint32 offset = 0;
    for (const auto& g : glyphs)
    {
        table.writeInt ((int) g.character);
        table.writeFloat (g.advance);
        table.writeInt ((int) offset);
        table.writeInt ((int) g.outline.getSize());
        offset += (juce::uint32) g.outline.getSize();
    }
    for (const auto& g : glyphs)
        table.write (g.outline.getData(), g.outline.getSize());

    if (!juce::File (juce::CharPointer_UTF8 (argv[2])).replaceWithData (table.getData(), table.getDataSize()))
        return fail ("cannot write the table");

    std::printf ("%s: %d characters\n", argv[2], (int) glyphs.size() - 1);
    return 0;
}
