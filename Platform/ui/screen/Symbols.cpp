/*
 * Draws a symbol, chosen by name, with Cairo and Pango. drawSymbol saves the context's state,
 * turns it about the symbol's centre, builds a Pen and hands it to paint, which tests the name
 * against one case after another and draws shapes through the Pen or characters through drawText.
 * The result of paint decides whether drawSymbol adds the placeholder. The name queries read the
 * two tables and the digit rule instead, while paint tests shape names itself, so a new shape
 * needs both a case in paint and an entry in vectors.
 */
#include "Platform/ui/screen/Symbols.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "Platform/foundation/ThreadAnnotations.h"
#include "Platform/log/Logger.h"
#include "Platform/ui/screen/FontBook.h"

namespace velto::ui::screen {

namespace {

constexpr float pi = 3.14159265f;

// Draws in em units about the symbol's centre: (0, 0) is the middle, 1 is the symbol's size.
struct Pen {
    // Borrowed, not owned. A copied Pen draws on the same context, so the cases below copy one to
    // change its colour, em or thickness without touching the caller's.
    cairo_t* cr;
    float cx, cy, em;
    Rgba colour;
    // In the context's units, not in em: shrinking em makes a shape smaller but leaves its lines
    // as thick as they were.
    float thickness;

    // Turns em units into the context's coordinates, y growing downwards. With the centre at (100,
    // 50) and em 20, (0.3, -0.2) becomes (106, 46).
    std::pair<double, double> at(float x, float y) const { return {cx + x * em, cy + y * em}; }
    void use(Rgba c) const { paintWith(cr, c); }
    // Strokes an open line through the points at once. The first point starts a new sub-path, so
    // the line isn't joined to whatever was drawn before; a width of 0 means the pen's thickness.
    void line(std::initializer_list<std::pair<float, float>> pts, float width = 0) const {
        bool first = true;
        for (auto& p : pts) {
            auto [x, y] = at(p.first, p.second);
            if (first) cairo_move_to(cr, x, y); else cairo_line_to(cr, x, y);
            first = false;
        }
        stroke(width);
    }
    // Cairo strokes the whole pending path and then clears it, so one call ends everything built
    // since the last stroke or fill. The width is measured under the transformation in force here,
    // which matters where a case scales the context.
    void stroke(float width = 0, std::optional<Rgba> c = std::nullopt) const {
        cairo_set_line_width(cr, width > 0 ? width : thickness);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        use(c.value_or(colour));
        cairo_stroke(cr);
    }
    // Clears the path like stroke does; to draw both an inside and an outline the path has to be
    // built twice.
    void fill(std::optional<Rgba> c = std::nullopt) const {
        use(c.value_or(colour));
        cairo_fill(cr);
    }
    void disc(float x, float y, float r, std::optional<Rgba> c = std::nullopt) const {
        auto [px, py] = at(x, y);
        // Without a new sub-path, cairo_arc would draw a straight line from the current point to
        // where the arc starts.
        cairo_new_sub_path(cr);
        cairo_arc(cr, px, py, r * em, 0, 2 * pi);
        fill(c);
    }
    // Thinner than a line by default, at 0.8 of the thickness. A caller that wants the full weight
    // passes the thickness itself, as the magnifying glass does.
    void ring(float x, float y, float r, float width = 0) const {
        auto [px, py] = at(x, y);
        cairo_new_sub_path(cr);
        cairo_arc(cr, px, py, r * em, 0, 2 * pi);
        stroke(width > 0 ? width : thickness * 0.8f);
    }
    // Angles are in radians from the right-hand side and grow clockwise on screen, because y
    // points down: pi / 2 is the bottom, pi the left, 3 * pi / 2 the top.
    void arc(float x, float y, float r, float from, float to, float width = 0) const {
        auto [px, py] = at(x, y);
        cairo_new_sub_path(cr);
        cairo_arc(cr, px, py, r * em, from, to);
        stroke(width);
    }
    // Leaves the path pending: the caller must fill or stroke it before drawing anything else, or
    // it joins the next shape. Corners must come as top left, then bottom right.
    void box(float x0, float y0, float x1, float y1, float radius) const {
        auto [ax, ay] = at(x0, y0);
        auto [bx, by] = at(x1, y1);
        // The corner radius stops at half the shorter side, so opposite corners can't overlap: a
        // box 8 by 20 asked for a radius of 6 gets 4.
        double r = std::min<double>(radius * em, std::min(bx - ax, by - ay) / 2);
        cairo_new_sub_path(cr);
        // Four quarter circles clockwise from the top right; Cairo adds the straight edges between
        // them, since each arc starts with a line from the end of the last.
        cairo_arc(cr, bx - r, ay + r, r, -pi / 2, 0);
        cairo_arc(cr, bx - r, by - r, r, 0, pi / 2);
        cairo_arc(cr, ax + r, by - r, r, pi / 2, pi);
        cairo_arc(cr, ax + r, ay + r, r, pi, 3 * pi / 2);
        cairo_close_path(cr);
    }
    // Like box, leaves a closed path for the caller to fill or stroke.
    void polygon(std::initializer_list<std::pair<float, float>> pts) const {
        bool first = true;
        for (auto& p : pts) {
            auto [x, y] = at(p.first, p.second);
            if (first) cairo_move_to(cr, x, y); else cairo_line_to(cr, x, y);
            first = false;
        }
        cairo_close_path(cr);
    }
};

// For marks on a filled shape, whatever colour the symbol itself is given.
constexpr Rgba white{1, 1, 1, 1};

void checkmark(const Pen& p, float k = 1, std::optional<Rgba> c = std::nullopt) {
    Pen q = p;
    if (c) q.colour = *c;
    q.line({{-0.30f * k, 0.02f * k}, {-0.09f * k, 0.24f * k}, {0.31f * k, -0.26f * k}});
}

// Built from em units alone, so a caller can shrink it by passing a pen with a smaller em.
void arrowDown(const Pen& p) {
    p.line({{0, -0.36f}, {0, 0.34f}});
    p.line({{-0.26f, 0.08f}, {0, 0.34f}, {0.26f, 0.08f}});
}

void house(const Pen& p, bool filled) {
    p.polygon({{0, -0.42f}, {0.44f, -0.02f}, {0.32f, -0.02f}, {0.32f, 0.4f}, {-0.32f, 0.4f}, {-0.32f, -0.02f}, {-0.44f, -0.02f}});
    if (filled) {
        // The body must be filled before the door's path is started; filled together, the door
        // would take the body's colour.
        p.fill();
        p.box(-0.08f, 0.12f, 0.08f, 0.4f, 0.02f);
        p.fill(white);
    } else {
        p.stroke(p.thickness * 0.85f);
        p.line({{-0.08f, 0.4f}, {-0.08f, 0.14f}, {0.08f, 0.14f}, {0.08f, 0.4f}}, p.thickness * 0.7f);
    }
}

// Both members point to string literals, which is why the views handed out by symbolNames and
// symbolGlyph stay valid for the whole run.
struct Glyph {
    const char* name;
    const char* text;
};

// Names drawn as a character of a symbol face.
const Glyph glyphs[] = {
    {"gearshape", "\u2699"},      {"gearshape.fill", "\u2699"}, {"bolt.fill", "\u26A1"},     {"bolt", "\u26A1"},
    {"star.fill", "\u2605"},      {"star", "\u2606"},           {"heart.fill", "\u2665"},    {"heart", "\u2661"},
    {"flag.fill", "\u2691"},      {"flag", "\u2690"},           {"hourglass", "\u231B"},     {"envelope", "\u2709"},
    {"envelope.fill", "\u2709"},  {"pencil", "\u270E"},         {"scissors", "\u2702"},      {"phone.fill", "\u260E"},
    {"cloud.fill", "\u2601"},     {"sun.max.fill", "\u2600"},   {"moon.fill", "\u263E"},     {"keyboard", "\u2328"},
    {"command", "\u2318"},        {"return", "\u23CE"},         {"music.note", "\u266A"},    {"link", "\U0001F517"},
    {"arrow.triangle.2.circlepath", "\u27F3"}, {"bubble.left.and.bubble.right", "\U0001F5EA"},
};

// The names paint has its own case for, read only by knowsSymbol and symbolNames. A name missing
// here is still drawn, but both of those deny it. Digit circles are left out because isDigitCircle
// recognises them by pattern.
const char* const vectors[] = {
    "chevron.right", "chevron.down", "chevron.left", "chevron.up", "chevron.up.chevron.down", "checkmark", "xmark", "plus",
    "minus", "circle", "circle.fill", "largecircle.fill.circle", "checkmark.circle.fill", "checkmark.circle",
    "xmark.circle.fill", "exclamationmark.circle.fill", "exclamationmark.triangle.fill", "exclamationmark.triangle",
    "info.circle", "info.circle.fill", "arrow.down", "arrow.up", "arrow.right", "arrow.left", "arrow.up.forward",
    "arrow.up.right", "arrow.down.app.fill", "arrow.down.circle.fill", "doc.on.doc", "doc.on.doc.fill", "square.on.square",
    "ellipsis", "magnifyingglass", "arrow.clockwise", "arrow.counterclockwise", "power", "questionmark",
    "exclamationmark", "inset.filled.circle", "globe", "wifi", "iphone", "desktopcomputer", "lock.fill",
    "person.crop.circle", "arrow.left.arrow.right", "point.3.filled.connected.trianglepath.dotted", "house", "house.fill",
    "arrow.uturn.backward", "circle.lefthalf.filled", "square.grid.2x2", "externaldrive"};

// One digit, ".circle" and optionally ".fill": "1.circle" has 8 characters and "2.circle.fill" 13,
// while "12.circle" fails at its second character. The length is tested first, so the indexing and
// both substr calls stay within the name.
bool isDigitCircle(std::string_view name) {
    return name.size() >= 8 && name[0] >= '0' && name[0] <= '9' && name.substr(1, 7) == ".circle" &&
           (name.size() == 8 || name.substr(8) == ".fill");
}

// Draws `text`, which must end in a zero byte, with its ink centred on the pen's centre. `size` is
// the font's size in the context's units; the pen's em and thickness play no part.
void drawText(const Pen& p, const FontBook& fonts, const char* text, const char* families, float size, Rgba colour) {
    LayoutPtr layout(pango_layout_new(fonts.context()));
    PangoFontDescription* desc = pango_font_description_from_string(families);
    // An absolute size is in Pango units, 1024 to one unit of the context, and isn't scaled by the
    // font resolution as a size in points would be.
    pango_font_description_set_absolute_size(desc, static_cast<double>(size) * PANGO_SCALE);
    pango_layout_set_font_description(layout.get(), desc);
    // The layout keeps its own copy of the description, so this one can be released straight away.
    pango_font_description_free(desc);
    pango_layout_set_text(layout.get(), text, -1);
    PangoRectangle ink{}, logical{};
    pango_layout_get_extents(layout.get(), &ink, &logical);
    // Centred by its ink, as a symbol sits in its box.
    double w = static_cast<double>(ink.width) / PANGO_SCALE, h = static_cast<double>(ink.height) / PANGO_SCALE;
    // Takes off the ink's own offset from the layout's origin. With the centre at 50, ink 10 wide
    // starting 1 in, the origin goes to 44 and the ink covers 45 to 55.
    double x = p.cx - w / 2 - static_cast<double>(ink.x) / PANGO_SCALE;
    double y = p.cy - h / 2 - static_cast<double>(ink.y) / PANGO_SCALE;
    paintWith(p.cr, colour);
    cairo_move_to(p.cr, x, y);
    // Brings Pango's context in line with the scale and rotation of this Cairo context before the
    // layout is drawn.
    pango_cairo_update_context(p.cr, fonts.context());
    pango_cairo_show_layout(p.cr, layout.get());
}

// Which way a name was drawn. drawSymbol tells only `unknown` from the rest.
enum class Drawn { vector, glyph, unknown };

// Draws the first case that matches and returns. When none does it has drawn nothing, which leaves
// the place free for drawSymbol's placeholder.
Drawn paint(const Pen& p, std::string_view name, const FontBook& fonts, float size) {
    // Chevrons and arrows share one shape turned four ways.
    auto chevron = [&](float turn) {
        float s = std::sin(turn), co = std::cos(turn);
        // Rotates a point about the centre, clockwise on screen. A quarter turn takes the tip of
        // the chevron from (0.16, 0) to (0, 0.16), so it points down.
        auto r = [&](float x, float y) { return std::pair<float, float>{x * co - y * s, x * s + y * co}; };
        p.line({r(-0.14f, -0.32f), r(0.16f, 0), r(-0.14f, 0.32f)});
    };
    constexpr float quarter = pi / 2;
    // The comma runs the drawing first and then gives the value to return; the short cases below
    // use the same form.
    if (name == "chevron.right") return chevron(0), Drawn::vector;
    if (name == "chevron.down") return chevron(quarter), Drawn::vector;
    if (name == "chevron.left") return chevron(2 * quarter), Drawn::vector;
    if (name == "chevron.up") return chevron(3 * quarter), Drawn::vector;
    if (name == "chevron.up.chevron.down") {
        p.line({{-0.18f, -0.1f}, {0, -0.3f}, {0.18f, -0.1f}});
        p.line({{-0.18f, 0.1f}, {0, 0.3f}, {0.18f, 0.1f}});
        return Drawn::vector;
    }
    if (name == "checkmark") return checkmark(p), Drawn::vector;
    if (name == "xmark") {
        p.line({{-0.26f, -0.26f}, {0.26f, 0.26f}});
        p.line({{0.26f, -0.26f}, {-0.26f, 0.26f}});
        return Drawn::vector;
    }
    if (name == "plus") {
        p.line({{-0.3f, 0}, {0.3f, 0}});
        p.line({{0, -0.3f}, {0, 0.3f}});
        return Drawn::vector;
    }
    if (name == "minus") return p.line({{-0.3f, 0}, {0.3f, 0}}), Drawn::vector;
    if (name == "circle") return p.ring(0, 0, 0.42f), Drawn::vector;
    if (name == "circle.fill") return p.disc(0, 0, 0.42f), Drawn::vector;
    if (name == "largecircle.fill.circle" || name == "inset.filled.circle") {
        p.ring(0, 0, 0.42f);
        p.disc(0, 0, 0.24f);
        return Drawn::vector;
    }
    if (name == "circle.lefthalf.filled") {
        p.ring(0, 0, 0.42f);
        auto [x, y] = p.at(0, 0);
        cairo_new_sub_path(p.cr);
        // From the bottom clockwise through the left to the top; closing the path adds the upright
        // diameter, which leaves the left half to fill.
        cairo_arc(p.cr, x, y, 0.42f * p.em, pi / 2, 3 * pi / 2);
        cairo_close_path(p.cr);
        p.fill();
        return Drawn::vector;
    }
    // Puts a mark in white, slightly thinner, on a disc of the symbol's colour. The disc's 0.45
    // matches the outlined form: a ring of 0.42 stroked 0.076 em wide at regular weight reaches
    // about 0.458.
    auto inDisc = [&](auto inner) {
        p.disc(0, 0, 0.45f);
        Pen w = p;
        w.colour = white;
        w.thickness = p.thickness * 0.9f;
        inner(w);
        return Drawn::vector;
    };
    if (name == "checkmark.circle.fill") return inDisc([](const Pen& w) { checkmark(w, 0.72f); });
    if (name == "checkmark.circle") {
        p.ring(0, 0, 0.42f);
        checkmark(p, 0.65f);
        return Drawn::vector;
    }
    if (name == "xmark.circle.fill") {
        return inDisc([](const Pen& w) {
            w.line({{-0.16f, -0.16f}, {0.16f, 0.16f}});
            w.line({{0.16f, -0.16f}, {-0.16f, 0.16f}});
        });
    }
    if (name == "exclamationmark.circle.fill") {
        return inDisc([&](const Pen& w) {
            w.line({{0, -0.24f}, {0, 0.05f}});
            w.disc(0, 0.2f, 0.05f);
        });
    }
    if (name == "exclamationmark.triangle.fill" || name == "exclamationmark.triangle") {
        bool filled = name.ends_with(".fill");
        p.polygon({{0, -0.43f}, {0.48f, 0.38f}, {-0.48f, 0.38f}});
        if (filled) p.fill(); else p.stroke(p.thickness * 0.8f);
        Pen w = p;
        // The mark is white on the filled triangle, but takes the symbol's colour on the outlined
        // one, where white has no fill behind it.
        w.colour = filled ? white : p.colour;
        w.line({{0, -0.17f}, {0, 0.1f}});
        w.disc(0, 0.24f, 0.05f);
        return Drawn::vector;
    }
    if (name == "info.circle" || name == "info.circle.fill") {
        bool filled = name.ends_with(".fill");
        if (filled) p.disc(0, 0, 0.45f); else p.ring(0, 0, 0.42f);
        Pen w = p;
        w.colour = filled ? white : p.colour;
        w.line({{0, -0.04f}, {0, 0.24f}});
        w.disc(0, -0.19f, 0.05f);
        return Drawn::vector;
    }
    if (name == "questionmark") {
        // The two 2 * pi terms cancel, so the hook starts at 3.4, just above the left side, goes
        // over the top and ends at 6.9, a little below the right.
        p.arc(0, -0.16f, 0.2f, 3.4f - 2 * pi + 2 * pi, 6.9f);
        p.line({{0.05f, 0.02f}, {0, 0.12f}});
        p.disc(0, 0.3f, 0.06f);
        return Drawn::vector;
    }
    if (name == "exclamationmark") {
        p.line({{0, -0.36f}, {0, 0.12f}});
        p.disc(0, 0.3f, 0.06f);
        return Drawn::vector;
    }
    if (name == "globe") {
        p.ring(0, 0, 0.42f);
        auto [x, y] = p.at(0, 0);
        cairo_save(p.cr);
        cairo_translate(p.cr, x, y);
        cairo_scale(p.cr, 0.18 * p.em, 0.42 * p.em);
        cairo_new_sub_path(p.cr);
        cairo_arc(p.cr, 0, 0, 1, 0, 2 * pi);
        // The ellipse is built as a unit circle under an uneven scale. Its path survives the
        // restore, and stroking after it keeps the line evenly thick; stroked before, the line
        // would be stretched with the circle.
        cairo_restore(p.cr);
        p.stroke(p.thickness * 0.8f);
        p.line({{-0.42f, 0}, {0.42f, 0}}, p.thickness * 0.8f);
        return Drawn::vector;
    }
    if (name == "wifi") {
        // Three arcs about the dot's centre, each from -2.3 to -0.84, which spreads about 84
        // degrees evenly around straight up.
        for (float r : {0.16f, 0.3f, 0.44f}) p.arc(0, 0.28f, r, -2.3f, -0.84f);
        p.disc(0, 0.28f, 0.06f);
        return Drawn::vector;
    }
    if (name == "iphone") {
        p.box(-0.22f, -0.42f, 0.22f, 0.42f, 0.1f);
        p.stroke(p.thickness * 0.8f);
        p.line({{-0.06f, 0.32f}, {0.06f, 0.32f}});
        return Drawn::vector;
    }
    if (name == "desktopcomputer") {
        p.box(-0.42f, -0.34f, 0.42f, 0.2f, 0.06f);
        p.stroke(p.thickness * 0.8f);
        p.line({{0, 0.2f}, {0, 0.36f}});
        p.line({{-0.18f, 0.38f}, {0.18f, 0.38f}});
        return Drawn::vector;
    }
    if (name == "externaldrive") {
        // A flat drive seen from the front: its case, a line above its foot and its light.
        p.box(-0.44f, -0.22f, 0.44f, 0.22f, 0.1f);
        p.stroke(p.thickness * 0.8f);
        p.line({{-0.44f, 0.06f}, {0.44f, 0.06f}}, p.thickness * 0.6f);
        p.disc(0.26f, 0.14f, 0.045f);
        return Drawn::vector;
    }
    if (name == "lock.fill") {
        p.box(-0.3f, -0.04f, 0.3f, 0.4f, 0.06f);
        p.fill();
        // The upper half circle of the shackle; the two lines carry its ends, at x -0.18 and 0.18,
        // down to the top edge of the body at -0.04.
        p.arc(0, -0.12f, 0.18f, pi, 2 * pi);
        p.line({{-0.18f, -0.12f}, {-0.18f, -0.04f}});
        p.line({{0.18f, -0.12f}, {0.18f, -0.04f}});
        return Drawn::vector;
    }
    if (name == "person.crop.circle") {
        p.ring(0, 0, 0.42f);
        p.ring(0, -0.1f, 0.14f);
        // Shoulders as the top of a circle centred low in the ring. The angles lie evenly about
        // the top, and the ends stop about 0.32 em from the centre, inside the ring's 0.42.
        p.arc(0, 0.34f, 0.24f, 3.6f, 5.82f, p.thickness * 0.8f);
        return Drawn::vector;
    }
    if (name == "arrow.left.arrow.right") {
        p.line({{-0.36f, -0.14f}, {0.36f, -0.14f}});
        p.line({{0.2f, -0.28f}, {0.36f, -0.14f}, {0.2f, 0}});
        p.line({{-0.36f, 0.16f}, {0.36f, 0.16f}});
        p.line({{-0.2f, 0.02f}, {-0.36f, 0.16f}, {-0.2f, 0.3f}});
        return Drawn::vector;
    }
    if (name == "point.3.filled.connected.trianglepath.dotted") {
        const std::pair<float, float> corners[] = {{0, -0.32f}, {-0.32f, 0.26f}, {0.32f, 0.26f}};
        // The first corner is repeated to close the triangle. The discs are drawn afterwards and
        // cover where the lines meet.
        p.line({corners[0], corners[1], corners[2], corners[0]}, p.thickness * 0.6f);
        for (auto [x, y] : corners) p.disc(x, y, 0.11f);
        return Drawn::vector;
    }
    if (name == "house" || name == "house.fill") return house(p, name == "house.fill"), Drawn::vector;
    if (name == "square.grid.2x2") {
        // Cells 0.34 wide starting at -0.4 and 0.06 cover -0.4 to -0.06 and 0.06 to 0.4, so the
        // grid stays centred with a gap of 0.12.
        for (float x : {-0.4f, 0.06f})
            for (float y : {-0.4f, 0.06f}) {
                p.box(x, y, x + 0.34f, y + 0.34f, 0.06f);
                p.stroke(p.thickness * 0.75f);
            }
        return Drawn::vector;
    }
    if (name == "arrow.uturn.backward") {
        // The right half of a circle, from (0.06, -0.22) to (0.06, 0.26); the two lines that
        // follow start or end on exactly those points.
        p.arc(0.06f, 0.02f, 0.24f, -pi / 2, pi / 2);
        p.line({{0.06f, 0.26f}, {-0.16f, 0.26f}});
        p.line({{-0.36f, -0.22f}, {0.06f, -0.22f}});
        p.line({{-0.18f, -0.38f}, {-0.36f, -0.22f}, {-0.18f, -0.06f}});
        return Drawn::vector;
    }
    if (name == "arrow.down") return arrowDown(p), Drawn::vector;
    if (name == "arrow.up" || name == "arrow.right" || name == "arrow.left" || name == "arrow.up.forward" ||
        name == "arrow.up.right") {
        // Turns of the down arrow, clockwise: a quarter points it left, minus a quarter right, two
        // up, and two and a half, 225 degrees, up and to the right.
        float turn = name == "arrow.up" ? 2 * quarter : name == "arrow.right" ? -quarter : name == "arrow.left" ? quarter : 2.5f * quarter;
        float s = std::sin(turn), co = std::cos(turn);
        auto r = [&](float x, float y) { return std::pair<float, float>{x * co - y * s, x * s + y * co}; };
        // The diagonal arrow alone is shortened: its tip lies 0.34 * 0.85 = 0.289 em from the
        // centre.
        float k = turn == 2.5f * quarter ? 0.85f : 1;
        p.line({r(0, -0.36f * k), r(0, 0.34f * k)});
        p.line({r(-0.24f * k, 0.1f * k), r(0, 0.34f * k), r(0.24f * k, 0.1f * k)});
        return Drawn::vector;
    }
    if (name == "arrow.down.app.fill" || name == "arrow.down.circle.fill") {
        if (name == "arrow.down.app.fill") {
            p.box(-0.42f, -0.42f, 0.42f, 0.42f, 0.2f);
            p.fill();
        } else {
            p.disc(0, 0, 0.45f);
        }
        Pen w = p;
        w.colour = white;
        // Shrinks the arrow to fit the filled shape, its tip at about 0.21 em, while its line
        // keeps the full thickness.
        w.em = p.em * 0.62f;
        arrowDown(w);
        return Drawn::vector;
    }
    if (name == "doc.on.doc" || name == "square.on.square" || name == "doc.on.doc.fill") {
        p.box(-0.36f, -0.22f, 0.14f, 0.4f, 0.08f);
        p.stroke(p.thickness * 0.8f);
        p.box(-0.14f, -0.4f, 0.36f, 0.2f, 0.08f);
        p.stroke(p.thickness * 0.8f);
        return Drawn::vector;
    }
    if (name == "ellipsis") {
        for (float x : {-0.28f, 0.f, 0.28f}) p.disc(x, 0.1f, 0.06f);
        return Drawn::vector;
    }
    if (name == "magnifyingglass") {
        p.ring(-0.08f, -0.08f, 0.26f, p.thickness);
        // The handle starts about 0.283 em from the ring's centre, within the ring's own line
        // (radius 0.26 plus half the thickness), so no gap shows.
        p.line({{0.12f, 0.12f}, {0.36f, 0.36f}});
        return Drawn::vector;
    }
    if (name == "arrow.clockwise" || name == "arrow.counterclockwise") {
        float a0 = -1.2f, a1 = 4.0f;
        p.arc(0, 0, 0.34f, a0, a1);
        float tx = std::cos(a0) * 0.34f, ty = std::sin(a0) * 0.34f;
        p.polygon({{tx - 0.2f, ty - 0.12f}, {tx + 0.06f, ty - 0.2f}, {tx - 0.02f, ty + 0.1f}});
        p.fill();
        return Drawn::vector;
    }
    if (name == "power") {
        // Leaves a gap of about 54 degrees centred on the top, where the upright line passes
        // through.
        p.arc(0, 0, 0.34f, -1.1f, 4.24f);
        p.line({{0, -0.44f}, {0, -0.06f}});
        return Drawn::vector;
    }
    // "1.circle", "2.circle.fill": a digit in a ring or disc.
    if (isDigitCircle(name)) {
        bool filled = name.ends_with(".fill");
        if (filled) p.disc(0, 0, 0.45f); else p.ring(0, 0, 0.42f);
        // A view isn't zero-terminated, and drawText needs text that is.
        char digit[2] = {name[0], 0};
        drawText(p, fonts, digit, "DejaVu Sans Bold", size * 0.55f, filled ? white : p.colour);
        return Drawn::vector;
    }
    for (const Glyph& g : glyphs) {
        if (name == g.name) {
            drawText(p, fonts, g.text, FontBook::symbolFamilies(), size * 0.9f, p.colour);
            return Drawn::glyph;
        }
    }
    return Drawn::unknown;
}

}  // namespace

// Answers without drawing, and compares whole names: case and a ".fill" ending count.
bool knowsSymbol(std::string_view name) {
    for (const Glyph& g : glyphs)
        if (name == g.name) return true;
    for (const char* v : vectors)
        if (name == v) return true;
    return isDigitCircle(name);
}

// Digit circles are added by hand, being in neither table. The views point to literals, so they
// outlive the vector.
std::vector<std::string_view> symbolNames() {
    std::vector<std::string_view> out;
    for (const char* v : vectors) out.emplace_back(v);
    for (const Glyph& g : glyphs) out.emplace_back(g.name);
    for (const char* d : {"1.circle", "2.circle", "3.circle", "1.circle.fill", "2.circle.fill", "3.circle.fill"}) out.emplace_back(d);
    return out;
}

// Also none for a name nothing knows, so an empty answer doesn't show that the symbol is a shape;
// knowsSymbol tells those apart.
std::optional<std::string_view> symbolGlyph(std::string_view name) {
    for (const Glyph& g : glyphs)
        if (name == g.name) return std::string_view(g.text);
    return std::nullopt;
}

bool drawSymbol(cairo_t* cr, const FontBook& fonts, std::string_view name, float x, float y, float size, Rgba colour, bool bold,
                float degrees) {
    // Keeps the rotation, colour and line settings made below from reaching what the caller draws
    // next. Every way out must pass the matching restore.
    cairo_save(cr);
    if (degrees != 0) {
        // Moves the origin to the symbol's centre, turns, and moves it back, so (x, y) stays where
        // it is. Turning alone would swing the symbol around the context's origin.
        cairo_translate(cr, x, y);
        cairo_rotate(cr, static_cast<double>(degrees) * pi / 180.0);
        cairo_translate(cr, -x, -y);
    }
    // Lines grow with the size but stay at least 0.75 thick: size 16 gives 1.52, or 2.08 in bold,
    // while size 6 would give 0.57 and gets 0.75.
    Pen pen{cr, x, y, size, colour, std::max(0.75f, size * (bold ? 0.13f : 0.095f))};
    Drawn drawn = paint(pen, name, fonts, size);
    if (drawn == Drawn::unknown) {
        // Shared by all callers in the process, whichever thread draws, so a symbol drawn again in
        // each frame is reported once. The set keeps one entry for each distinct unknown name.
        static platform::Mutex guard;
        static std::set<std::string, std::less<>> told GUARDED_BY(guard);
        {
            platform::MutexLock lock(guard);
            // `second` is true only when the name was newly added.
            if (told.emplace(name).second)
                platform::Logger("Velto Connect", "views").error("No drawing for the symbol %{public}s", std::string(name));
        }
        // Drawn before the restore, so the placeholder is turned and sized like the symbol it
        // stands for.
        pen.box(-0.34f, -0.34f, 0.34f, 0.34f, 0.12f);
        pen.stroke(pen.thickness * 0.8f, colour.withAlpha(0.34f));
    }
    cairo_restore(cr);
    return drawn != Drawn::unknown;
}

}  // namespace velto::ui::screen
