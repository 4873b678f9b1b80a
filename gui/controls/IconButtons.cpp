/*
 * Builds the icons of several drawable buttons from path data kept as text, so no image files are
 * needed. Each constructor gets an IconSet of three SVG documents (normal, mouse over, pressed)
 * from one of the set functions and hands one set for the off state and one for the on state to
 * setIconImages. That function parses the texts into drawables and gives them to the button. Most
 * of the set functions vary only the fill, while the gear and the logo also change shape under the
 * mouse.
 */
#include "gui/controls/IconButtons.h"

namespace Varnek::Button
{
namespace
{
// Fills of the three states: the product's grey, white under the mouse, and
// the grey at 0.4 while pressed.
constexpr const char* normalFill = "fill:rgb(165,164,164);";
constexpr const char* overFill = "fill:rgb(255,255,255);";
constexpr const char* downFill = "fill:rgb(165,164,164);fill-opacity:0.4;";

// An unfilled square that makes the whole 30 x 30 box the icon's area.
constexpr const char* wholeBox = R"(<rect x="0" y="0" width="30" height="30" style="fill:none;"/>)";

// In a box 12 wide the triangle leaves 0.971 free on both sides: 12 - 11.029 = 0.971. The pressed
// one is the same shape moved left by 0.971, so it spans 0 to 10.058; the left triangle is the
// mirror image.
constexpr const char* rightTriangle = "M11.029,7L0.971,14L0.971,0L11.029,7Z";
constexpr const char* rightTrianglePressed = "M10.058,7L0,14L0,0L10.058,7Z";
constexpr const char* leftTriangle = "M0.971,7L11.029,14L11.029,0L0.971,7Z";

// Three bars with corners rounded to 0.69.
constexpr const char* hamburgerBars =
    "M0.695,0L19.305,0C19.686,0 19.995,0.309 19.995,0.69L19.995,2.758C19.995,3.139 19.686,3.448 19.305,3.448"
    "L0.695,3.448C0.314,3.448 0.005,3.139 0.005,2.758L0.005,0.69C0.005,0.309 0.314,0 0.695,0Z"
    "M0.695,8.276L19.305,8.276C19.686,8.276 19.995,8.585 19.995,8.966L19.995,11.034C19.995,11.415 19.686,11.724 "
    "19.305,11.724L0.695,11.724C0.314,11.724 0.005,11.415 0.005,11.034L0.005,8.966C0.005,8.585 0.314,8.276 0.695,8.276Z"
    "M0.695,16.552L19.305,16.552C19.686,16.552 19.995,16.861 19.995,17.242L19.995,19.31C19.995,19.691 19.686,20 "
    "19.305,20L0.695,20C0.314,20 0.005,19.691 0.005,19.31L0.005,17.242C0.005,16.861 0.314,16.552 0.695,16.552Z";

// Eight teeth around (15, 15): tips at radius 11 (flat 2.2 wide, 3.17 where
// the flanks meet the rounding), roots on radius 8, and a hole of radius 4.
constexpr const char* gearHole = "M19,15A4,4 0 1 0 11,15A4,4 0 1 0 19,15Z";
// The path starts where the top tooth leaves the root circle: (13.05, 7.241) is 1.95 across and
// 7.759 up from the centre, a distance of 8. The tooth's flat tip runs from x = 13.9 to 16.1 at y
// = 4, which is 11 above the centre.
constexpr const char* gearUpright =
    "M13.05,7.241L13.415,4.7Q13.516,4 13.9,4L16.1,4Q16.484,4 16.585,4.7L16.95,7.241A8,8 0 0 1 19.107,8.135"
    "L21.162,6.596Q21.729,6.172 22,6.444L23.556,8Q23.828,8.271 23.404,8.838L21.865,10.893A8,8 0 0 1 22.759,13.05"
    "L25.3,13.415Q26,13.516 26,13.9L26,16.1Q26,16.484 25.3,16.585L22.759,16.95A8,8 0 0 1 21.865,19.107"
    "L23.404,21.162Q23.828,21.729 23.556,22L22,23.556Q21.729,23.828 21.162,23.404L19.107,21.865A8,8 0 0 1 16.95,22.759"
    "L16.585,25.3Q16.484,26 16.1,26L13.9,26Q13.516,26 13.415,25.3L13.05,22.759A8,8 0 0 1 10.893,21.865"
    "L8.838,23.404Q8.271,23.828 8,23.556L6.444,22Q6.172,21.729 6.596,21.162L8.135,19.107A8,8 0 0 1 7.241,16.95"
    "L4.7,16.585Q4,16.484 4,16.1L4,13.9Q4,13.516 4.7,13.415L7.241,13.05A8,8 0 0 1 8.135,10.893"
    "L6.596,8.838Q6.172,8.271 6.444,8L8,6.444Q8.271,6.172 8.838,6.596L10.893,8.135A8,8 0 0 1 13.05,7.241Z";
// The same gear turned by 22.5 degrees.
constexpr const char* gearTurned =
    "M16.168,7.086L17.477,4.877Q17.838,4.269 18.193,4.416L20.226,5.258Q20.581,5.405 20.406,6.091L19.771,8.578"
    "A8,8 0 0 1 21.422,10.229L23.909,9.594Q24.595,9.419 24.742,9.774L25.584,11.807Q25.731,12.162 25.123,12.523"
    "L22.914,13.832A8,8 0 0 1 22.914,16.168L25.123,17.477Q25.731,17.838 25.584,18.193L24.742,20.226"
    "Q24.595,20.581 23.909,20.406L21.422,19.771A8,8 0 0 1 19.771,21.422L20.406,23.909Q20.581,24.595 20.226,24.742"
    "L18.193,25.584Q17.838,25.731 17.477,25.123L16.168,22.914A8,8 0 0 1 13.832,22.914L12.523,25.123"
    "Q12.162,25.731 11.807,25.584L9.774,24.742Q9.419,24.595 9.594,23.909L10.229,21.422A8,8 0 0 1 8.578,19.771"
    "L6.091,20.406Q5.405,20.581 5.258,20.226L4.416,18.193Q4.269,17.838 4.877,17.477L7.086,16.168"
    "A8,8 0 0 1 7.086,13.832L4.877,12.523Q4.269,12.162 4.416,11.807L5.258,9.774Q5.405,9.419 6.091,9.594"
    "L8.578,10.229A8,8 0 0 1 10.229,8.578L9.594,6.091Q9.419,5.405 9.774,5.258L11.807,4.416Q12.162,4.269 12.523,4.877"
    "L13.832,7.086A8,8 0 0 1 16.168,7.086Z";

// The maker's mark: a faceted V with a small gem between its arms. Outlined
// it is three shapes; filled, six facets lit from the right.
constexpr const char* logoOutlines[] = {
    "M5,7L9,7L15,21L15,25Z",
    "M25,7L21,7L15,21L15,25Z",
    "M12,7L18,7L15,13Z",
};
// Facets 0 and 1 split the left outline, 2 and 3 the gem, 4 and 5 the right outline, along lines
// that join existing corners. Together they cover the same area as the outlines, so a change to
// one table needs the matching change in the other.
constexpr const char* logoFacets[] = {
    "M5,7L9,7L15,25Z",   "M9,7L15,21L15,25Z",  "M12,7L15,7L15,13Z",
    "M15,7L18,7L15,13Z", "M21,7L15,21L15,25Z", "M25,7L21,7L15,25Z",
};
// Shade i belongs to facet i, so the order of both shade tables must follow logoFacets.
constexpr const char* logoOverShades[] = { "rgb(168,38,35)", "rgb(175,41,36)", "rgb(208,60,40)",
                                           "rgb(208,60,40)", "rgb(223,72,42)", "rgb(240,85,43)" };
constexpr const char* logoDownShades[] = { "rgb(102,102,102)", "rgb(117,117,117)", "rgb(148,148,148)",
                                           "rgb(161,161,161)", "rgb(184,184,184)", "rgb(204,204,204)" };

// Both texts go into quoted attributes as they are, without escaping: a double quote, an ampersand
// or a '<' in them would break the XML, and parseIcon would then return null.
juce::String path (const juce::String& data, const juce::String& style)
{
    return "<path d=\"" + data + "\" style=\"" + style + "\"/>";
}

juce::String document (int width, int height, const juce::String& elements)
{
    // The even-odd rule set here applies to the shapes inside: an area enclosed twice, such as the
    // gear's hole within its outline, stays empty.
    return "<svg width=\"" + juce::String (width) + "\" height=\"" + juce::String (height)
           + "\" style=\"fill-rule:evenodd;clip-rule:evenodd;stroke-linejoin:round;stroke-miterlimit:2;\">" + elements
           + "</svg>";
}

// One shape in the three fills.
IconSet shapeSet (int width, int height, const juce::String& normal, const juce::String& over, const juce::String& down)
{
    return { document (width, height, normal), document (width, height, over), document (width, height, down) };
}

IconSet triangleSet (const char* shape)
{
    return shapeSet (12, 14, path (shape, normalFill), path (shape, overFill), path (shape, downFill));
}

IconSet nextSet (int pressedWidth)
{
    // Starts as a plain triangle set, then replaces the pressed document with one that has the
    // shifted shape and its own width. The shifted tip ends at 10.058, so it fits a width of 11 as
    // well as 12.
    auto set = triangleSet (rightTriangle);
    set.down = document (pressedWidth, 14, path (rightTrianglePressed, downFill));
    return set;
}

IconSet gearSet()
{
    // Teeth and hole are joined into one path, because the even-odd rule cuts the hole only within
    // a single path.
    const auto gear = [] (const char* teeth, const char* fill)
    { return document (30, 30, juce::String (wholeBox) + path (juce::String (teeth) + gearHole, fill)); };
    // Eight teeth stand 45 degrees apart, so the gear turned by 22.5 shows teeth where the gaps
    // were; it seems to move half a step under the mouse and back when pressed.
    return { gear (gearUpright, normalFill), gear (gearTurned, overFill), gear (gearUpright, downFill) };
}

IconSet hamburgerSet()
{
    // The bars are 3.448 high and start 8.276 apart (0, 8.276, 16.552), so the last one ends
    // exactly at 20, the height of the box.
    return shapeSet (20, 20, path (hamburgerBars, normalFill), path (hamburgerBars, overFill),
                     path (hamburgerBars, downFill));
}

IconSet logoSet()
{
    juce::String outlines;
    for (auto* outline : logoOutlines)
        outlines << path (outline, "fill:none;stroke:rgb(165,164,164);stroke-width:1px;");

    // Taking the array by reference with its size lets only a table of exactly six shades compile,
    // which keeps the loop within bounds.
    const auto facets = [] (const char* const(&shades)[6])
    {
        juce::String group;
        for (size_t i = 0; i < 6; ++i)
            group << path (logoFacets[i], juce::String ("fill:") + shades[i] + ";");
        return document (30, 30, juce::String (wholeBox) + "<g>" + group + "</g>");
    };

    return { document (30, 30, juce::String (wholeBox) + "<g>" + outlines + "</g>"), facets (logoOverShades),
             facets (logoDownShades) };
}

// Gives the caller a drawable of its own, or null when the text is not well-formed XML or not an
// SVG.
std::unique_ptr<juce::Drawable> parseIcon (const juce::String& svg)
{
    if (const auto xml = juce::parseXML (svg))
        return juce::Drawable::createFromSVG (*xml);
    return {};
}
} // namespace

void setIconImages (juce::DrawableButton& button, const IconSet& off, const IconSet& on)
{
    const auto normal = parseIcon (off.normal);

    // JUCE expects a normal image whenever it is given images at all.
    if (normal == nullptr)
        return;

    // A null among these five is passed on as it is; only the normal image of the off state is
    // essential. Returning early above leaves the button with the images it had.
    const auto over = parseIcon (off.over);
    const auto down = parseIcon (off.down);
    const auto normalOn = parseIcon (on.normal);
    const auto overOn = parseIcon (on.over);
    const auto downOn = parseIcon (on.down);

    // JUCE makes its own copies, so the drawables here may be destroyed on return. The two nullptr
    // arguments are the disabled images for off and on; without them JUCE draws the normal image
    // dimmed.
    button.setImages (normal.get(), over.get(), down.get(), nullptr, normalOn.get(), overOn.get(), downOn.get(),
                      nullptr);
}

Copy::Copy()
    : juce::DrawableButton ({}, ImageFitted)
{
    // The toggle state picks the direction: right while off, left while on. The constructor itself
    // does not make a click change that state.
    setIconImages (*this, nextSet (12), triangleSet (leftTriangle));
}

Copy::~Copy() = default;

Gear::Gear()
    : juce::DrawableButton ({}, ImageFitted)
{
    const auto set = gearSet();
    // The same set for off and on, so the toggle state does not alter the icon.
    setIconImages (*this, set, set);
}

Gear::~Gear() = default;

Hamburger::Hamburger()
    : juce::DrawableButton ({}, ImageFitted)
{
    const auto set = hamburgerSet();
    setIconImages (*this, set, set);
}

Hamburger::~Hamburger() = default;

Logo::Logo()
    : juce::DrawableButton ({}, ImageFitted)
{
    const auto set = logoSet();
    setIconImages (*this, set, set);
}

Logo::~Logo() = default;

Next::Next()
    : juce::DrawableButton ({}, ImageFitted)
{
    // The pressed document is declared 11 wide here, against 12 in Copy; the shapes are the same.
    const auto set = nextSet (11);
    setIconImages (*this, set, set);
}

Next::~Next() = default;

Prev::Prev()
    : juce::DrawableButton ({}, ImageFitted)
{
    const auto set = triangleSet (leftTriangle);
    setIconImages (*this, set, set);
}

Prev::~Prev() = default;
} // namespace Varnek::Button
