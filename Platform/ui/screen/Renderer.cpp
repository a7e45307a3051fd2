/*
 * Goes through the paint list once, in order, and turns its entries into Cairo calls, so later
 * ones cover earlier ones. The `does` of a paint decides how its other fields are read: for a box
 * or picture `rect` is an area, while a disc, circle, arc or spinner takes just its x and y, as
 * the centre. Paths are built, coloured, then filled or stroked, which also empties the path for
 * the next entry. Clip and unclip entries work through Cairo's saved states, so they must come in
 * nested pairs.
 */
#include "Platform/ui/screen/Renderer.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Platform/ui/screen/FontBook.h"
#include "Platform/ui/screen/Symbols.h"

namespace velto::ui::screen {

namespace {

constexpr float halfTurn = 3.14159265f;

// Adds a closed outline to the path without painting it. The radius is held to half the shorter
// side, so a 40 by 10 box asked for radius 8 gets 5 and its ends become half circles.
void roundedBox(cairo_t* cr, float x, float y, float w, float h, float radius) {
    float r = std::max(0.f, std::min(radius, std::min(w, h) / 2));
    cairo_new_sub_path(cr);
    if (r <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    // Clockwise from the top right corner; Cairo joins one arc to the next with a straight line,
    // which makes the sides.
    cairo_arc(cr, x + w - r, y + r, r, -halfTurn / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, halfTurn / 2);
    cairo_arc(cr, x + r, y + h - r, r, halfTurn / 2, halfTurn);
    cairo_arc(cr, x + r, y + r, r, halfTurn, 3 * halfTurn / 2);
    cairo_close_path(cr);
}

void stroke(cairo_t* cr, const Paint& p) {
    paintWith(cr, p.colour, p.alpha);
    cairo_set_line_width(cr, p.width);
    cairo_stroke(cr);
}

void fill(cairo_t* cr, const Paint& p) {
    paintWith(cr, p.colour, p.alpha);
    cairo_fill(cr);
}

// Copies straight RGBA bytes, packed without gaps between rows, into a Cairo surface, then draws
// it stretched over `rect`. The surface lives for this one call, so the conversion is repeated at
// each paint.
void image(cairo_t* cr, const Paint& paint) {
    const Pixels& p = *paint.pixels;
    const Rect& r = paint.rect;
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, p.width, p.height);
    cairo_surface_flush(img);
    unsigned char* data = cairo_image_surface_get_data(img);
    int stride = cairo_image_surface_get_stride(img);
    for (int y = 0; y < p.height; ++y) {
        // Rows are found by Cairo's stride, in bytes, which may be wider than the picture's own
        // row.
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < p.width; ++x) {
            const std::uint8_t* px = &p.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)) * 4];
            std::uint32_t a = px[3];
            // ARGB32 wants colours already multiplied by alpha; adding 127 rounds to nearest. A
            // channel of 200 at alpha 128 gives (25600 + 127) / 255 = 100.
            auto pre = [a](std::uint32_t v) { return (v * a + 127) / 255; };
            row[x] = (a << 24) | (pre(px[0]) << 16) | (pre(px[1]) << 8) | pre(px[2]);
        }
    }
    cairo_surface_mark_dirty(img);
    cairo_save(cr);
    cairo_rectangle(cr, r.x, r.y, r.w, r.h);
    cairo_clip(cr);
    cairo_translate(cr, r.x, r.y);
    cairo_scale(cr, r.w / static_cast<float>(p.width), r.h / static_cast<float>(p.height));
    if (paint.flag) {
        // A template image: its opacity, in the colour given.
        paintWith(cr, paint.colour, paint.alpha);
        cairo_pattern_t* mask = cairo_pattern_create_for_surface(img);
        cairo_pattern_set_filter(mask, CAIRO_FILTER_GOOD);
        cairo_mask(cr, mask);
        cairo_pattern_destroy(mask);
    } else {
        // Set after the translate and scale, because Cairo fixes a source to the coordinates in
        // force when it is set.
        cairo_set_source_surface(cr, img, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint_with_alpha(cr, paint.alpha);
    }
    cairo_restore(cr);
    cairo_surface_destroy(img);
}

// Eight spokes, 45 degrees apart, the first pointing straight up. `lead` names the darkest one,
// and advancing it makes the spinner appear to turn clockwise.
void spinner(cairo_t* cr, const Paint& p) {
    const float cx = p.rect.x, cy = p.rect.y, radius = p.radius;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < 8; ++i) {
        float ang = static_cast<float>(i) * halfTurn / 4 - halfTurn / 2;
        // How many steps a spoke lies behind the lead; the + 8 keeps the remainder from going
        // negative. With lead 2, spoke 1 has age 1 (0.76) and spoke 3 has age 7 (0.22).
        int age = (p.lead - i + 8) % 8;
        float a = 0.85f - 0.09f * static_cast<float>(age);
        cairo_move_to(cr, cx + std::cos(ang) * radius * 0.45f, cy + std::sin(ang) * radius * 0.45f);
        cairo_line_to(cr, cx + std::cos(ang) * radius * 0.95f, cy + std::sin(ang) * radius * 0.95f);
        paintWith(cr, Rgba{0, 0, 0, a * 0.6f}, p.alpha);
        cairo_set_line_width(cr, std::max(1.f, radius * 0.16f));
        cairo_stroke(cr);
    }
}

}  // namespace

void Renderer::paint(cairo_t* cr, const std::vector<Paint>& paints) const {
    for (const Paint& p : paints) {
        const Rect& r = p.rect;
        switch (p.does) {
            case Paint::Does::box:
                if (r.w <= 0 || r.h <= 0) break;
                roundedBox(cr, r.x, r.y, r.w, r.h, p.radius);
                fill(cr, p);
                break;
            case Paint::Does::edge: {
                if (r.w <= 0 || r.h <= 0) break;
                // The line inside the box, as the platform's borders are.
                float in = p.width / 2;
                // A stroke spreads half its width to either side of the path. For a 100 by 20 box
                // and width 2, the path is 98 by 18, set in by 1, and the line's outer side meets
                // the box exactly.
                roundedBox(cr, r.x + in, r.y + in, r.w - p.width, r.h - p.width, std::max(0.f, p.radius - in));
                stroke(cr, p);
                break;
            }
            case Paint::Does::rect:
                cairo_rectangle(cr, r.x, r.y, r.w, r.h);
                fill(cr, p);
                break;
            case Paint::Does::disc:
                cairo_new_sub_path(cr);
                cairo_arc(cr, r.x, r.y, std::max(0.f, p.radius), 0, 2 * halfTurn);
                fill(cr, p);
                break;
            case Paint::Does::circle:
                cairo_new_sub_path(cr);
                cairo_arc(cr, r.x, r.y, p.radius, 0, 2 * halfTurn);
                stroke(cr, p);
                break;
            case Paint::Does::arc:
                cairo_new_sub_path(cr);
                cairo_arc(cr, r.x, r.y, p.radius, p.from, p.to);
                paintWith(cr, p.colour, p.alpha);
                cairo_set_line_width(cr, p.width);
                // The spinner leaves round caps set on `cr`, which would lengthen an arc past its
                // two ends.
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
                cairo_stroke(cr);
                break;
            case Paint::Does::spinner: spinner(cr, p); break;
            case Paint::Does::shape:
                // With the flag it is a circle about the middle of `rect`, sized by `radius` and
                // not by the rect. Growing by 3 makes a 20 by 10 box 26 by 16, its corner radius 3
                // larger too.
                if (p.flag) {
                    cairo_new_sub_path(cr);
                    cairo_arc(cr, r.x + r.w / 2, r.y + r.h / 2, std::max(0.f, p.radius + p.grow), 0, 2 * halfTurn);
                } else {
                    roundedBox(cr, r.x - p.grow, r.y - p.grow, r.w + 2 * p.grow, r.h + 2 * p.grow, std::max(0.f, p.radius + p.grow));
                }
                if (p.stroked) stroke(cr, p);
                else fill(cr, p);
                break;
            case Paint::Does::text:
                if (!p.layout) break;
                paintWith(cr, p.colour, p.alpha);
                if (p.flag) {
                    cairo_save(cr);
                    // Moved before scaling, so the text grows from its own top left corner.
                    cairo_translate(cr, r.x, r.y);
                    cairo_scale(cr, p.scale, p.scale);
                    cairo_move_to(cr, 0, 0);
                    pango_cairo_show_layout(cr, p.layout.get());
                    cairo_restore(cr);
                } else {
                    cairo_move_to(cr, r.x, r.y);
                    pango_cairo_show_layout(cr, p.layout.get());
                }
                break;
            case Paint::Does::symbol: drawSymbol(cr, fonts_, p.name, r.x, r.y, p.radius, p.colour, p.flag, p.to); break;
            case Paint::Does::image:
                if (p.pixels) image(cr, p);
                break;
            case Paint::Does::clip:
                // The matching unclip restores this state; a clip inside another can only narrow
                // it.
                cairo_save(cr);
                cairo_rectangle(cr, r.x, r.y, r.w, r.h);
                cairo_clip(cr);
                break;
            case Paint::Does::unclip: cairo_restore(cr); break;
        }
    }
}

}  // namespace velto::ui::screen
