#include "Platform/ui/screen/Symbols.h"

#include <cmath>
#include <imgui.h>
#include <string>
#include <utility>

namespace velto::ui::screen {

namespace {

struct Pen {
    ImDrawList* list;
    ImVec2 c;
    float em;
    ImU32 colour;
    float thickness;

    ImVec2 at(float x, float y) const { return ImVec2(c.x + x * em, c.y + y * em); }
    void line(std::initializer_list<std::pair<float, float>> pts, float width = 0) const {
        ImVec2 buf[8];
        int n = 0;
        for (auto& p : pts) buf[n++] = at(p.first, p.second);
        list->AddPolyline(buf, n, colour, 0, width > 0 ? width : thickness);
    }
    void filledCircle(float r, ImU32 col) const { list->AddCircleFilled(c, r * em, col, 32); }
    void circle(float r) const { list->AddCircle(c, r * em, colour, 32, thickness * 0.8f); }
};

constexpr ImU32 white = IM_COL32(255, 255, 255, 255);

void checkmark(const Pen& p, float k = 1) { p.line({{-0.30f * k, 0.02f * k}, {-0.09f * k, 0.24f * k}, {0.31f * k, -0.26f * k}}); }

void arrowDown(const Pen& p) {
    p.line({{0, -0.36f}, {0, 0.34f}});
    p.line({{-0.26f, 0.08f}, {0, 0.34f}, {0.26f, 0.08f}});
}

struct Glyph {
    const char* name;
    const char* text;
};

const Glyph glyphs[] = {
    {"gearshape", "\u2699"}, {"gearshape.fill", "\u2699"}, {"bolt.fill", "\u26A1"}, {"bolt", "\u26A1"},
    {"star.fill", "\u2605"}, {"star", "\u2606"},            {"heart.fill", "\u2665"}, {"heart", "\u2661"},
    {"flag.fill", "\u2691"}, {"flag", "\u2690"},            {"hourglass", "\u231B"},  {"envelope", "\u2709"},
    {"envelope.fill", "\u2709"}, {"pencil", "\u270E"},      {"scissors", "\u2702"},   {"phone.fill", "\u260E"},
    {"cloud.fill", "\u2601"}, {"sun.max.fill", "\u2600"},   {"moon.fill", "\u263E"},  {"keyboard", "\u2328"},
    {"command", "\u2318"},   {"return", "\u23CE"},          {"music.note", "\u266A"}, {"house.fill", "\u2302"},
    {"arrow.triangle.2.circlepath", "\u27F3"},             {"link", "\u221E"},
};

enum class Drawn { vector, glyph, unknown };

Drawn paint(const Pen& p, std::string_view name, ImFont* font, float size) {
    // Chevrons and arrows share one shape turned four ways.
    auto chevron = [&](float turn) {
        float s = std::sin(turn), co = std::cos(turn);
        auto r = [&](float x, float y) { return std::pair<float, float>{x * co - y * s, x * s + y * co}; };
        p.line({r(-0.14f, -0.32f), r(0.16f, 0), r(-0.14f, 0.32f)});
    };
    constexpr float quarter = 1.5707964f;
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
    if (name == "circle") return p.circle(0.42f), Drawn::vector;
    if (name == "circle.fill") return p.filledCircle(0.42f, p.colour), Drawn::vector;
    if (name == "largecircle.fill.circle") {
        p.circle(0.42f);
        p.filledCircle(0.24f, p.colour);
        return Drawn::vector;
    }
    auto inDisc = [&](auto inner) {
        p.filledCircle(0.45f, p.colour);
        Pen w = p;
        w.colour = white;
        w.thickness = p.thickness * 0.9f;
        inner(w);
        return Drawn::vector;
    };
    if (name == "checkmark.circle.fill") return inDisc([](const Pen& w) { checkmark(w, 0.72f); });
    if (name == "checkmark.circle") {
        p.circle(0.42f);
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
            Pen dot = w;
            dot.c = w.at(0, 0.2f);
            dot.filledCircle(0.05f, white);
        });
    }
    if (name == "exclamationmark.triangle.fill" || name == "exclamationmark.triangle") {
        ImVec2 a = p.at(0, -0.43f), b = p.at(0.48f, 0.38f), c = p.at(-0.48f, 0.38f);
        bool filled = name.ends_with(".fill");
        if (filled) {
            p.list->AddTriangleFilled(a, b, c, p.colour);
        } else {
            p.list->AddTriangle(a, b, c, p.colour, p.thickness * 0.8f);
        }
        Pen w = p;
        w.colour = filled ? white : p.colour;
        w.line({{0, -0.17f}, {0, 0.1f}});
        Pen dot = w;
        dot.c = p.at(0, 0.24f);
        dot.filledCircle(0.05f, w.colour);
        return Drawn::vector;
    }
    if (name == "info.circle" || name == "info.circle.fill") {
        bool filled = name.ends_with(".fill");
        if (filled) p.filledCircle(0.45f, p.colour); else p.circle(0.42f);
        Pen w = p;
        w.colour = filled ? white : p.colour;
        w.line({{0, -0.04f}, {0, 0.24f}});
        Pen dot = w;
        dot.c = p.at(0, -0.19f);
        dot.filledCircle(0.05f, w.colour);
        return Drawn::vector;
    }
    if (name == "questionmark" || name == "exclamationmark") {
        if (name == "questionmark") {
            p.list->PathArcTo(p.at(0, -0.16f), 0.2f * p.em, 3.4f, 6.9f, 16);
            p.list->PathLineTo(p.at(0, 0.12f));
            p.list->PathStroke(p.colour, 0, p.thickness);
        } else {
            p.line({{0, -0.36f}, {0, 0.12f}});
        }
        Pen dot = p;
        dot.c = p.at(0, 0.3f);
        dot.filledCircle(0.06f, p.colour);
        return Drawn::vector;
    }
    if (name == "inset.filled.circle") {
        p.circle(0.42f);
        p.filledCircle(0.24f, p.colour);
        return Drawn::vector;
    }
    if (name == "globe") {
        p.circle(0.42f);
        for (int i = 0; i <= 24; ++i) {
            float a = static_cast<float>(i) * 6.28318f / 24;
            p.list->PathLineTo(p.at(0.18f * std::cos(a), 0.42f * std::sin(a)));
        }
        p.list->PathStroke(p.colour, 0, p.thickness * 0.8f);
        p.line({{-0.42f, 0}, {0.42f, 0}});
        return Drawn::vector;
    }
    if (name == "wifi") {
        for (float r : {0.16f, 0.3f, 0.44f}) {
            p.list->PathArcTo(p.at(0, 0.28f), r * p.em, -2.3f, -0.84f, 12);
            p.list->PathStroke(p.colour, 0, p.thickness);
        }
        Pen dot = p;
        dot.c = p.at(0, 0.28f);
        dot.filledCircle(0.06f, p.colour);
        return Drawn::vector;
    }
    if (name == "iphone") {
        p.list->AddRect(p.at(-0.22f, -0.42f), p.at(0.22f, 0.42f), p.colour, 0.1f * p.em, 0, p.thickness * 0.8f);
        p.line({{-0.06f, 0.32f}, {0.06f, 0.32f}});
        return Drawn::vector;
    }
    if (name == "desktopcomputer") {
        p.list->AddRect(p.at(-0.42f, -0.34f), p.at(0.42f, 0.2f), p.colour, 0.06f * p.em, 0, p.thickness * 0.8f);
        p.line({{0, 0.2f}, {0, 0.36f}});
        p.line({{-0.18f, 0.38f}, {0.18f, 0.38f}});
        return Drawn::vector;
    }
    if (name == "lock.fill") {
        p.list->AddRectFilled(p.at(-0.3f, -0.04f), p.at(0.3f, 0.4f), p.colour, 0.06f * p.em);
        p.list->PathArcTo(p.at(0, -0.12f), 0.18f * p.em, 3.14159f, 6.28318f, 12);
        p.list->PathStroke(p.colour, 0, p.thickness);
        p.line({{-0.18f, -0.12f}, {-0.18f, -0.04f}});
        p.line({{0.18f, -0.12f}, {0.18f, -0.04f}});
        return Drawn::vector;
    }
    if (name == "person.crop.circle") {
        p.circle(0.42f);
        Pen head = p;
        head.c = p.at(0, -0.1f);
        head.circle(0.14f);
        p.list->PathArcTo(p.at(0, 0.34f), 0.24f * p.em, 3.6f, 5.82f, 12);
        p.list->PathStroke(p.colour, 0, p.thickness * 0.8f);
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
        p.line({corners[0], corners[1]}, p.thickness * 0.6f);
        p.line({corners[1], corners[2]}, p.thickness * 0.6f);
        p.line({corners[2], corners[0]}, p.thickness * 0.6f);
        for (auto [x, y] : corners) {
            Pen dot = p;
            dot.c = p.at(x, y);
            dot.filledCircle(0.11f, p.colour);
        }
        return Drawn::vector;
    }
    if (name == "arrow.down") return arrowDown(p), Drawn::vector;
    if (name == "arrow.up" || name == "arrow.right" || name == "arrow.left" || name == "arrow.up.forward" ||
        name == "arrow.up.right") {
        float turn = name == "arrow.up" ? 2 * quarter : name == "arrow.right" ? -quarter : name == "arrow.left" ? quarter : 2.5f * quarter;
        float s = std::sin(turn), co = std::cos(turn);
        auto r = [&](float x, float y) { return std::pair<float, float>{x * co - y * s, x * s + y * co}; };
        float k = turn == 2.5f * quarter ? 0.85f : 1;
        p.line({r(0, -0.36f * k), r(0, 0.34f * k)});
        p.line({r(-0.24f * k, 0.1f * k), r(0, 0.34f * k), r(0.24f * k, 0.1f * k)});
        return Drawn::vector;
    }
    if (name == "arrow.down.app.fill" || name == "arrow.down.circle.fill") {
        if (name == "arrow.down.app.fill") {
            p.list->AddRectFilled(p.at(-0.42f, -0.42f), p.at(0.42f, 0.42f), p.colour, 0.2f * p.em);
        } else {
            p.filledCircle(0.45f, p.colour);
        }
        Pen w = p;
        w.colour = white;
        w.em = p.em * 0.62f;
        arrowDown(w);
        return Drawn::vector;
    }
    if (name == "doc.on.doc" || name == "square.on.square" || name == "doc.on.doc.fill") {
        float r = 0.08f * p.em;
        p.list->AddRect(p.at(-0.36f, -0.22f), p.at(0.14f, 0.4f), p.colour, r, 0, p.thickness * 0.8f);
        p.list->AddRect(p.at(-0.14f, -0.4f), p.at(0.36f, 0.2f), p.colour, r, 0, p.thickness * 0.8f);
        return Drawn::vector;
    }
    if (name == "ellipsis") {
        for (float x : {-0.28f, 0.f, 0.28f}) {
            Pen d = p;
            d.c = p.at(x, 0.1f);
            d.filledCircle(0.06f, p.colour);
        }
        return Drawn::vector;
    }
    if (name == "magnifyingglass") {
        Pen ring = p;
        ring.c = p.at(-0.08f, -0.08f);
        ring.circle(0.26f);
        p.line({{0.12f, 0.12f}, {0.36f, 0.36f}});
        return Drawn::vector;
    }
    if (name == "arrow.clockwise" || name == "arrow.counterclockwise") {
        float a0 = -1.2f, a1 = 4.0f;
        p.list->PathArcTo(p.c, 0.34f * p.em, a0, a1, 24);
        p.list->PathStroke(p.colour, 0, p.thickness);
        ImVec2 tip(p.c.x + std::cos(a0) * 0.34f * p.em, p.c.y + std::sin(a0) * 0.34f * p.em);
        p.list->AddTriangleFilled(ImVec2(tip.x - 0.2f * p.em, tip.y - 0.12f * p.em), ImVec2(tip.x + 0.06f * p.em, tip.y - 0.2f * p.em),
                                  ImVec2(tip.x - 0.02f * p.em, tip.y + 0.1f * p.em), p.colour);
        return Drawn::vector;
    }
    if (name == "power") {
        p.list->PathArcTo(p.c, 0.34f * p.em, -1.1f, 4.24f, 24);
        p.list->PathStroke(p.colour, 0, p.thickness);
        p.line({{0, -0.44f}, {0, -0.06f}});
        return Drawn::vector;
    }
    // "1.circle", "2.circle.fill": a digit in a ring or disc.
    if (name.size() >= 8 && name[0] >= '0' && name[0] <= '9' && name.substr(1, 7) == ".circle" && font) {
        bool filled = name.ends_with(".fill");
        if (filled) p.filledCircle(0.45f, p.colour); else p.circle(0.42f);
        char digit[2] = {name[0], 0};
        float fs = size * 0.62f;
        ImVec2 ts = font->CalcTextSizeA(fs, 1e9f, 0, digit);
        p.list->AddText(font, fs, ImVec2(p.c.x - ts.x / 2, p.c.y - ts.y / 2), filled ? white : p.colour, digit);
        return Drawn::vector;
    }
    for (const Glyph& g : glyphs) {
        if (name == g.name && font) {
            ImVec2 ts = font->CalcTextSizeA(size, 1e9f, 0, g.text);
            p.list->AddText(font, size, ImVec2(p.c.x - ts.x / 2, p.c.y - ts.y / 2), p.colour, g.text);
            return Drawn::glyph;
        }
    }
    return Drawn::unknown;
}

}  // namespace

bool knowsSymbol(std::string_view name) {
    for (const Glyph& g : glyphs) {
        if (name == g.name) return true;
    }
    static const char* const vectors[] = {
        "chevron.right", "chevron.down", "chevron.left", "chevron.up", "chevron.up.chevron.down", "checkmark", "xmark", "plus",
        "minus", "circle", "circle.fill", "largecircle.fill.circle", "checkmark.circle.fill", "checkmark.circle",
        "xmark.circle.fill", "exclamationmark.circle.fill", "exclamationmark.triangle.fill", "exclamationmark.triangle",
        "info.circle", "info.circle.fill", "arrow.down", "arrow.up", "arrow.right", "arrow.left", "arrow.up.forward",
        "arrow.up.right", "arrow.down.app.fill", "arrow.down.circle.fill", "doc.on.doc", "doc.on.doc.fill", "square.on.square",
        "ellipsis", "magnifyingglass", "arrow.clockwise", "arrow.counterclockwise", "power", "questionmark",
        "exclamationmark", "inset.filled.circle", "globe", "wifi", "iphone", "desktopcomputer", "lock.fill",
        "person.crop.circle", "arrow.left.arrow.right", "point.3.filled.connected.trianglepath.dotted"};
    for (const char* v : vectors) {
        if (name == v) return true;
    }
    return name.size() >= 8 && name[0] >= '0' && name[0] <= '9' && name.substr(1, 7) == ".circle";
}

bool drawSymbol(ImDrawList* list, std::string_view name, ImVec2 centre, float size, std::uint32_t colour, bool bold,
                float degrees, ImFont* glyphFont) {
    int first = list->VtxBuffer.Size;
    Pen pen{list, centre, size, colour, std::max(1.0f, size * (bold ? 0.13f : 0.095f))};
    Drawn drawn = paint(pen, name, glyphFont, size);
    if (drawn == Drawn::unknown) {
        ImU32 faint = (colour & 0x00FFFFFFu) | (((colour >> 24) / 3) << 24);
        list->AddRect(pen.at(-0.34f, -0.34f), pen.at(0.34f, 0.34f), faint, 0.12f * size, 0, pen.thickness * 0.8f);
    }
    if (degrees != 0) {
        float rad = degrees * 3.14159265f / 180.f;
        float s = std::sin(rad), c = std::cos(rad);
        for (int i = first; i < list->VtxBuffer.Size; ++i) {
            ImVec2& v = list->VtxBuffer[i].pos;
            float x = v.x - centre.x, y = v.y - centre.y;
            v = ImVec2(centre.x + x * c - y * s, centre.y + x * s + y * c);
        }
    }
    return drawn != Drawn::unknown;
}

}  // namespace velto::ui::screen
