#pragma once

// The glyphs and images the library carries inside itself: each is a constant
// byte array with its length beside it. The glyph tables are written by
// tools/fontgen from the published Open Sans 3.000 files, the images drawn by
// tools/artwork, both at build time.
extern "C"
{
    // Glyph tables of three Open Sans weights (EmbeddedTypeface).
    extern const char openSansRegularGlyphs[];
    extern const int openSansRegularGlyphsSize;
    extern const char openSansSemiBoldGlyphs[];
    extern const int openSansSemiBoldGlyphsSize;
    extern const char openSansBoldGlyphs[];
    extern const int openSansBoldGlyphsSize;

    // TrueType, Open Sans 3.000, 2048 units per em: in klavor_font_files_data
    // only, which the tests and benchmarks link.
    extern const char openSansRegularTtf[];
    extern const int openSansRegularTtfSize;
    extern const char openSansMediumTtf[];
    extern const int openSansMediumTtfSize;
    extern const char openSansSemiBoldTtf[];
    extern const int openSansSemiBoldTtfSize;
    extern const char openSansBoldTtf[];
    extern const int openSansBoldTtfSize;

    // The editor's face, 1300 x 1060, opaque.
    extern const char backgroundPng[];
    extern const int backgroundPngSize;

    // The main knob: 101 frames of 170 x 166 stacked top to bottom; frame k
    // shows the knob at k / 100 of its travel.
    extern const char knobStripPng[];
    extern const int knobStripPngSize;

    // Foot switches: 4 frames of 208 rows (off, off pressed, on, on pressed);
    // the on switch is 144 wide, the boost switch 146.
    extern const char onSwitchStripPng[];
    extern const int onSwitchStripPngSize;
    extern const char boostSwitchStripPng[];
    extern const int boostSwitchStripPngSize;

    // The About page's logo animation: 37 frames of 240 x 240.
    extern const char aboutAnimationPng[];
    extern const int aboutAnimationPngSize;
}
