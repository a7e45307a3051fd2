#include "Platform/ui/screen/Painter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <imgui.h>
#include <numeric>

#include "Platform/ui/screen/Palette.h"
#include "Platform/ui/screen/Symbols.h"

namespace velto::ui::screen {

// What a node takes from the nodes around it.
struct Painter::Context {
    Font font = Font::body;
    bool fontSet = false;
    std::optional<Weight> weight;
    Colour colour = Colour::primary;
    bool enabled = true;
    float alpha = 1;
    std::optional<int> lineLimit;
    ControlSize size = ControlSize::regular;
    std::optional<ButtonStyle> buttonStyle;
    std::optional<Colour> tint;
    // The stack the node sits in: spacers stretch along it, dividers across it.
    Axis axis = Axis::vertical;
    std::string path;
};

namespace {

using Ctx = Painter::Context;

bool finite(float v) { return std::isfinite(v); }

Ctx inherit(const Ctx& parent, const Node& n) {
    Ctx c = parent;
    if (n.look.font) {
        c.font = *n.look.font;
        c.fontSet = true;
        c.weight.reset();
    }
    if (n.look.weight) c.weight = n.look.weight;
    if (n.look.colour) c.colour = *n.look.colour;
    if (n.look.lineLimit) c.lineLimit = n.look.lineLimit;
    if (n.control.size) c.size = *n.control.size;
    if (n.control.buttonStyle && n.kind != Kind::button) c.buttonStyle = n.control.buttonStyle;
    if (n.control.tint) c.tint = n.control.tint;
    c.enabled = c.enabled && !n.isDisabled;
    c.alpha *= n.alpha;
    return c;
}

std::vector<const Node*> laidOut(const Node& n) {
    std::vector<const Node*> items;
    for (const Node& c : n.children) {
        if (c.kind != Kind::empty) items.push_back(&c);
    }
    return items;
}

float defaultSpacing(const Node& n) { return n.layout.spacing ? *n.layout.spacing : 8; }

// A column's rows; a titled section shows its title as the first row, held in `header`.
std::vector<const Node*> columnItems(const Node& n, Node& header) {
    std::vector<const Node*> items = laidOut(n);
    if (n.kind == Kind::section && !n.text.empty()) {
        header = Text(n.text).font(Font::subheadline, Weight::semibold).colour(Colour::secondary);
        items.insert(items.begin(), &header);
    }
    return items;
}

float columnSpacing(const Node& n) {
    if (n.kind == Kind::list) return 0;
    return n.kind == Kind::section ? n.layout.spacing.value_or(4) : defaultSpacing(n);
}

// Whether a node takes whatever room it is offered along `axis`.
bool flexible(const Node& n, Axis axis, Axis parent) {
    if (const auto& f = n.layout.frame) {
        if (axis == Axis::horizontal) {
            if (f->width) return false;
            if (f->maxWidth && std::isinf(*f->maxWidth)) return true;
        } else {
            if (f->height) return false;
            if (f->maxHeight && std::isinf(*f->maxHeight)) return true;
        }
    }
    switch (n.kind) {
        case Kind::spacer: return axis == parent;
        case Kind::divider: return axis != parent;
        case Kind::shape: case Kind::list: return true;
        case Kind::scroll: return true;
        case Kind::textField: return axis == Axis::horizontal;
        case Kind::progress: {
            bool bar = n.control.progressStyle == ProgressStyle::linear || n.control.progressStyle == ProgressStyle::gauge ||
                       (n.control.progressStyle == ProgressStyle::automatic && n.control.value);
            return bar && axis == Axis::horizontal;
        }
        case Kind::vstack: case Kind::hstack: case Kind::zstack: case Kind::group: case Kind::section: case Kind::fold:
        case Kind::grid: case Kind::gridRow: case Kind::button: {
            Axis own = n.kind == Kind::hstack || n.kind == Kind::gridRow ? Axis::horizontal
                       : n.kind == Kind::vstack || n.kind == Kind::section || n.kind == Kind::fold || n.kind == Kind::grid ? Axis::vertical
                                                                                                                           : parent;
            for (const Node& c : n.children) {
                if (c.kind == Kind::spacer && own != axis) continue;
                if (flexible(c, axis, own)) return true;
            }
            return false;
        }
        default: return false;
    }
}

struct Chrome {
    float padX = 0, padY = 0, minH = 0;
};

ButtonStyle::Look lookOf(const Node& n, const Ctx& ctx) {
    if (n.control.buttonStyle) return n.control.buttonStyle->look;
    if (ctx.buttonStyle) return ctx.buttonStyle->look;
    return ButtonStyle::Look::automatic;
}

const ButtonStyle* styleOf(const Node& n, const Ctx& ctx) {
    if (n.control.buttonStyle) return &*n.control.buttonStyle;
    if (ctx.buttonStyle) return &*ctx.buttonStyle;
    return nullptr;
}

Chrome chromeOf(ButtonStyle::Look look, ControlSize size) {
    using L = ButtonStyle::Look;
    if (look == L::plain || look == L::borderless || look == L::link || look == L::custom) return {};
    bool capsule = look == L::glass || look == L::glassProminent;
    switch (size) {
        case ControlSize::mini: return {capsule ? 7.f : 5.f, 1, 15};
        case ControlSize::small: return {capsule ? 9.f : 7.f, 2, 19};
        case ControlSize::regular: return {capsule ? 12.f : 10.f, 3, 23};
        case ControlSize::large: return {capsule ? 16.f : 14.f, 6, 30};
    }
    return {};
}

// A control's own text size, when nothing around it chose a font.
Font controlFont(ControlSize size) {
    switch (size) {
        case ControlSize::mini: return Font::system(9);
        case ControlSize::small: return Font::subheadline;
        case ControlSize::regular: case ControlSize::large: return Font::body;
    }
    return Font::body;
}

Ctx labelContext(const Node& n, const Ctx& ctx) {
    Ctx c = ctx;
    if (!c.fontSet) c.font = controlFont(c.size);
    using L = ButtonStyle::Look;
    L look = lookOf(n, ctx);
    if (look == L::borderedProminent || look == L::glassProminent) c.colour = Colour::white;
    if (look == L::borderless || look == L::link) c.colour = n.look.colour ? *n.look.colour : ctx.tint ? *ctx.tint : Colour::accent;
    if (n.control.role == ButtonRole::destructive && look != L::borderedProminent && look != L::glassProminent) c.colour = Colour::red;
    if (!c.enabled && look != L::custom) c.colour = Colour::tertiary;
    return c;
}

struct SwitchSize {
    float w, h;
};

SwitchSize switchSize(ControlSize size) {
    switch (size) {
        case ControlSize::mini: return {22, 13};
        case ControlSize::small: return {28, 16};
        case ControlSize::regular: return {34, 20};
        case ControlSize::large: return {40, 24};
    }
    return {34, 20};
}

ImVec2 v2(float x, float y) { return ImVec2(x, y); }

std::size_t characters(const std::string& text) {
    std::size_t count = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

void truncateToWidth(std::string& text, ImFont* font, float size, float widthPx, Truncation how) {
    static const char* ellipsis = "\u2026";
    auto width = [&](const std::string& s) { return font->CalcTextSizeA(size, 1e9f, 0, s.c_str()).x; };
    if (width(text) <= widthPx) return;
    // Cut on UTF-8 character edges.
    std::vector<std::size_t> edges;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) edges.push_back(i);
    }
    std::size_t lo = 0, hi = edges.size() - 1;
    auto build = [&](std::size_t keep) {
        if (how == Truncation::tail) return text.substr(0, edges[keep]) + ellipsis;
        if (how == Truncation::head) return ellipsis + text.substr(edges[edges.size() - 1 - keep]);
        std::size_t front = (keep + 1) / 2, back = keep / 2;
        return text.substr(0, edges[front]) + ellipsis + text.substr(edges[edges.size() - 1 - back]);
    };
    while (lo < hi) {
        std::size_t mid = (lo + hi + 1) / 2;
        if (width(build(mid)) <= widthPx) lo = mid; else hi = mid - 1;
    }
    text = build(lo);
}

}  // namespace

// ---------------------------------------------------------------- measuring

Size Painter::measure(const Node& root, float width, float height) {
    Ctx ctx;
    ctx.path = "root";
    return measureNode(root, width, height, ctx);
}

Size Painter::measureNode(const Node& n, float w, float h, const Ctx& parent) {
    Ctx ctx = inherit(parent, n);
    const Insets& pad = n.layout.padding;
    float padW = pad.leading + pad.trailing, padH = pad.top + pad.bottom;
    if (!n.layout.frame) {
        Size s = measureBody(n, finite(w) ? std::max(0.f, w - padW) : w, finite(h) ? std::max(0.f, h - padH) : h, ctx);
        return Size{s.w + padW, s.h + padH, s.baseline + pad.top};
    }
    const Frame& f = *n.layout.frame;
    float cw = f.width ? *f.width : w;
    if (f.maxWidth && finite(cw)) cw = std::min(cw, *f.maxWidth);
    if (f.minWidth && finite(cw)) cw = std::max(cw, *f.minWidth);
    float ch = f.height ? *f.height : h;
    if (f.maxHeight && finite(ch)) ch = std::min(ch, *f.maxHeight);
    if (f.minHeight && finite(ch)) ch = std::max(ch, *f.minHeight);
    Size in = measureBody(n, finite(cw) ? std::max(0.f, cw - padW) : cw, finite(ch) ? std::max(0.f, ch - padH) : ch, ctx);
    in.w += padW;
    in.h += padH;
    in.baseline += pad.top;

    float ow = in.w;
    if (f.width) {
        ow = *f.width;
    } else if (f.maxWidth) {
        ow = finite(w) ? std::min(w, *f.maxWidth) : std::min(in.w, *f.maxWidth);
    }
    if (f.minWidth) ow = std::max(ow, *f.minWidth);
    float oh = in.h;
    if (f.height) {
        oh = *f.height;
    } else if (f.maxHeight) {
        oh = finite(h) ? std::min(h, *f.maxHeight) : std::min(in.h, *f.maxHeight);
    }
    if (f.minHeight) oh = std::max(oh, *f.minHeight);
    int v = verticalPart(f.alignment);
    float dy = v < 0 ? 0 : v > 0 ? oh - in.h : (oh - in.h) / 2;
    return Size{ow, oh, in.baseline + dy};
}

Size Painter::measureText(const Node& n, float w, const Ctx& ctx) {
    FontChoice fc = fonts_.choose(ctx.font, n.look.weight ? n.look.weight : ctx.weight);
    float scale = fonts_.scale();
    if (!fc.font) return Size{0, 0, 0};
    const char* text = n.text.c_str();
    ImVec2 ideal = fc.font->CalcTextSizeA(fc.pixels, 1e9f, 0, text);
    ideal.x += n.look.tracking * scale * static_cast<float>(characters(n.text));
    float lineH = fc.pixels / scale;
    float baseline = fc.font->Ascent * (fc.pixels / fc.font->FontSize) / scale;
    if (n.text.empty()) return Size{0, lineH, baseline};
    float idealW = ideal.x / scale;
    int limit = ctx.lineLimit.value_or(0);
    // A label placed in exactly its measured width gets that width back through sums and differences
    // of paddings; a rounding error there must not wrap it.
    if (!finite(w) || idealW <= w + 0.01f) return Size{idealW, ideal.y / scale, baseline};
    if (limit == 1) return Size{w, lineH, baseline};
    ImVec2 wrapped = fc.font->CalcTextSizeA(fc.pixels, 1e9f, w * scale, text);
    float height = wrapped.y / scale;
    if (limit > 1) height = std::min(height, lineH * static_cast<float>(limit));
    return Size{std::min(w, wrapped.x / scale), height, baseline};
}

std::vector<float> Painter::rowWidths(const std::vector<const Node*>& items, float w, float spacing, const Ctx& ctx) {
    std::size_t count = items.size();
    std::vector<float> ideal(count), widths(count);
    std::vector<bool> flex(count);
    Ctx inRow = ctx;
    inRow.axis = Axis::horizontal;
    for (std::size_t i = 0; i < count; ++i) {
        const Node& c = *items[i];
        flex[i] = flexible(c, Axis::horizontal, Axis::horizontal);
        if (c.kind == Kind::spacer) {
            ideal[i] = c.layout.minLength.value_or(8);
        } else {
            ideal[i] = measureNode(c, infinity, infinity, inRow).w;
        }
    }
    if (!finite(w)) return ideal;
    float avail = w - spacing * static_cast<float>(count > 0 ? count - 1 : 0);
    float rigid = 0, flexMin = 0;
    int flexCount = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (flex[i]) {
            flexMin += ideal[i];
            ++flexCount;
        } else {
            rigid += ideal[i];
        }
    }
    widths = ideal;
    if (rigid + flexMin <= avail) {
        float extra = flexCount ? (avail - rigid - flexMin) / static_cast<float>(flexCount) : 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (flex[i]) widths[i] += extra;
        }
        return widths;
    }
    // Too narrow: flexible items keep their least, the others share what is left, narrowest first.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < count; ++i) {
        if (!flex[i]) order.push_back(i);
    }
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return ideal[a] < ideal[b]; });
    float left = std::max(0.f, avail - flexMin);
    std::size_t remaining = order.size();
    for (std::size_t i : order) {
        float offer = left / static_cast<float>(remaining--);
        widths[i] = std::min(ideal[i], offer);
        left -= widths[i];
    }
    return widths;
}

Size Painter::measureBody(const Node& n, float w, float h, const Ctx& ctx) {
    switch (n.kind) {
        case Kind::empty: return {};
        case Kind::group: {
            if (n.children.empty()) return {};
            return measureNode(n.children.front(), w, h, ctx);
        }
        case Kind::text: return measureText(n, w, ctx);
        case Kind::symbol: {
            float pt = ctx.font.pointSize();
            return Size{pt * 1.15f, pt * 1.15f, pt * 0.95f};
        }
        case Kind::image: {
            if (!n.pixels) return {};
            return Size{static_cast<float>(n.pixels->width), static_cast<float>(n.pixels->height), static_cast<float>(n.pixels->height)};
        }
        case Kind::shape: return Size{finite(w) ? w : 0, finite(h) ? h : 0, 0};
        case Kind::spacer: {
            float len = n.layout.minLength.value_or(8);
            return ctx.axis == Axis::vertical ? Size{0, len, len} : Size{len, 0, 0};
        }
        case Kind::divider: {
            if (ctx.axis == Axis::horizontal) return Size{1, finite(h) ? h : 16, 16};
            return Size{finite(w) ? w : 0, 1, 1};
        }
        case Kind::vstack: case Kind::section: case Kind::list: {
            Node header;
            std::vector<const Node*> items = columnItems(n, header);
            float spacing = columnSpacing(n);
            Ctx inCol = ctx;
            inCol.axis = Axis::vertical;
            Size s;
            bool anyFlexW = false;
            for (std::size_t i = 0; i < items.size(); ++i) {
                Size c = measureNode(*items[i], w, infinity, inCol);
                if (n.kind == Kind::list) c.h += 8;
                if (i == 0) s.baseline = c.baseline;
                s.w = std::max(s.w, c.w);
                s.h += c.h + (i ? spacing : 0);
                anyFlexW = anyFlexW || flexible(*items[i], Axis::horizontal, Axis::vertical);
            }
            if (anyFlexW && finite(w)) s.w = w;
            if (finite(w)) s.w = std::min(s.w, w);
            if (finite(h) && h > s.h && flexible(n, Axis::vertical, ctx.axis)) s.h = h;
            return s;
        }
        case Kind::hstack: case Kind::gridRow: {
            std::vector<const Node*> items = laidOut(n);
            float spacing = defaultSpacing(n);
            std::vector<float> widths = rowWidths(items, w, spacing, ctx);
            Ctx inRow = ctx;
            inRow.axis = Axis::horizontal;
            float above = 0, below = 0, tallest = 0, width = 0;
            bool baselines = n.layout.alignment == Align::firstTextBaseline;
            for (std::size_t i = 0; i < items.size(); ++i) {
                Size c = measureNode(*items[i], widths[i], h, inRow);
                width += widths[i] + (i ? spacing : 0);
                tallest = std::max(tallest, c.h);
                above = std::max(above, c.baseline);
                below = std::max(below, c.h - c.baseline);
            }
            float height = baselines ? above + below : tallest;
            float baseline = baselines ? above : 0;
            if (!baselines) {
                // The first text's baseline, as placed by the row's alignment.
                int v = verticalPart(n.layout.alignment.value_or(Align::center));
                for (std::size_t i = 0; i < items.size(); ++i) {
                    Size c = measureNode(*items[i], widths[i], h, inRow);
                    float dy = v < 0 ? 0 : v > 0 ? height - c.h : (height - c.h) / 2;
                    baseline = dy + c.baseline;
                    if (items[i]->kind == Kind::text) break;
                }
            }
            return Size{width, height, baseline};
        }
        case Kind::zstack: {
            Size s;
            for (const Node* c : laidOut(n)) {
                Size cs = measureNode(*c, w, h, ctx);
                if (c->kind == Kind::shape && c->layout.frame == std::nullopt) continue;
                s.w = std::max(s.w, cs.w);
                s.h = std::max(s.h, cs.h);
                s.baseline = std::max(s.baseline, cs.baseline);
            }
            return s;
        }
        case Kind::button: {
            const ButtonStyle* style = styleOf(n, ctx);
            Ctx lc = labelContext(n, ctx);
            if (n.children.empty()) return {};
            if (style && style->look == ButtonStyle::Look::custom && style->makeBody) {
                auto known = interactions_.find(ctx.path);
                Interaction last = known == interactions_.end() ? Interaction{} : known->second;
                Node face = style->makeBody(ButtonConfiguration{n.children.front(), last.pressed, last.hovered, lc.enabled, n.control.role});
                return measureNode(face, w, h, lc);
            }
            Chrome ch = chromeOf(lookOf(n, ctx), ctx.size);
            Size l = measureNode(n.children.front(), finite(w) ? w - 2 * ch.padX : w, infinity, lc);
            float height = std::max(l.h + 2 * ch.padY, ch.minH);
            return Size{l.w + 2 * ch.padX, height, (height - l.h) / 2 + l.baseline};
        }
        case Kind::toggle: {
            Ctx lc = ctx;
            if (!lc.fontSet) lc.font = controlFont(ctx.size);
            bool checkbox = n.control.toggleStyle == ToggleStyle::checkbox;
            SwitchSize sw = checkbox ? SwitchSize{14, 14} : switchSize(ctx.size);
            if (n.control.labelsHidden || n.children.empty()) return Size{sw.w, sw.h, sw.h * 0.75f};
            Size l = measureNode(n.children.front(), finite(w) ? w - sw.w - 8 : w, infinity, lc);
            float height = std::max(l.h, sw.h);
            return Size{l.w + 8 + sw.w, height, (height - l.h) / 2 + l.baseline};
        }
        case Kind::picker: {
            Ctx lc = ctx;
            if (!lc.fontSet) lc.font = controlFont(ctx.size);
            FontChoice fc = fonts_.choose(lc.font, lc.weight);
            float widest = 0, scale = fonts_.scale();
            for (const PickerOption& o : n.control.options) {
                widest = std::max(widest, fc.font ? fc.font->CalcTextSizeA(fc.pixels, 1e9f, 0, o.label.c_str()).x / scale : 0);
            }
            Chrome ch = chromeOf(ButtonStyle::Look::bordered, ctx.size);
            float controlW = 0, controlH = ch.minH;
            if (n.control.pickerStyle == PickerStyle::segmented) {
                controlW = (widest + 20) * static_cast<float>(n.control.options.size());
            } else if (n.control.pickerStyle == PickerStyle::radioGroup || n.control.pickerStyle == PickerStyle::inlineList) {
                controlW = widest + 22;
                controlH = static_cast<float>(n.control.options.size()) * (fc.pixels / scale + 6);
            } else {
                controlW = widest + 2 * ch.padX + 18;
            }
            float labelW = 0;
            if (!n.control.labelsHidden && !n.children.empty()) labelW = measureNode(n.children.front(), infinity, infinity, lc).w + 8;
            return Size{labelW + controlW, controlH, controlH * 0.7f};
        }
        case Kind::textField: {
            Ctx lc = ctx;
            if (!lc.fontSet) lc.font = controlFont(ctx.size);
            float height = lc.font.pointSize() + (ctx.size == ControlSize::small ? 7.f : 9.f);
            return Size{finite(w) ? w : 160, height, height * 0.72f};
        }
        case Kind::fold: {
            Size s;
            if (n.children.empty()) return s;
            Ctx inCol = ctx;
            inCol.axis = Axis::vertical;
            Size label = measureNode(n.children.front(), finite(w) ? w - 16 : w, infinity, ctx);
            s = Size{label.w + 16, std::max(label.h, 16.f), label.baseline};
            if (n.control.isOn && n.children.size() > 1) {
                Size content = measureNode(n.children[1], w, infinity, inCol);
                s.w = std::max(s.w, content.w);
                s.h += 4 + content.h;
            }
            if (finite(w)) s.w = std::min(s.w, w);
            return s;
        }
        case Kind::scroll: {
            if (n.children.empty()) return {};
            Ctx inCol = ctx;
            inCol.axis = Axis::vertical;
            Size content = measureNode(n.children.front(), w, infinity, inCol);
            return Size{finite(w) ? w : content.w, finite(h) ? h : content.h, content.baseline};
        }
        case Kind::progress: {
            // The platform's capacity gauge is 58 points across; a frame sets another size.
            if (n.control.progressStyle == ProgressStyle::capacity) return Size{58, 58, 29};
            bool spinner = n.control.progressStyle == ProgressStyle::circular ||
                           (n.control.progressStyle == ProgressStyle::automatic && !n.control.value);
            if (spinner) {
                float side = ctx.size == ControlSize::small ? 16 : ctx.size == ControlSize::mini ? 10 : ctx.size == ControlSize::large ? 32 : 20;
                return Size{side, side, side * 0.75f};
            }
            float bar = n.control.progressStyle == ProgressStyle::gauge ? 5 : ctx.size == ControlSize::small ? 4 : 6;
            return Size{finite(w) ? w : 100, bar, bar};
        }
        case Kind::grid: {
            std::vector<const Node*> rows = laidOut(n);
            std::size_t columns = 0;
            for (const Node* r : rows) columns = std::max(columns, r->kind == Kind::gridRow ? laidOut(*r).size() : std::size_t{1});
            std::vector<float> colW(columns, 0);
            float colGap = n.layout.columnSpacing.value_or(8), rowGap = defaultSpacing(n);
            for (const Node* r : rows) {
                if (r->kind != Kind::gridRow) continue;
                auto cells = laidOut(*r);
                for (std::size_t j = 0; j < cells.size(); ++j) colW[j] = std::max(colW[j], measureNode(*cells[j], infinity, infinity, ctx).w);
            }
            float width = std::accumulate(colW.begin(), colW.end(), 0.f) + colGap * static_cast<float>(columns ? columns - 1 : 0);
            float height = 0;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                float rowH = 0;
                if (rows[i]->kind == Kind::gridRow) {
                    auto cells = laidOut(*rows[i]);
                    for (std::size_t j = 0; j < cells.size(); ++j) rowH = std::max(rowH, measureNode(*cells[j], colW[j], infinity, ctx).h);
                } else {
                    rowH = measureNode(*rows[i], finite(w) ? w : width, infinity, ctx).h;
                }
                height += rowH + (i ? rowGap : 0);
            }
            if (finite(w)) width = std::min(width, w);
            return Size{width, height, 0};
        }
        case Kind::view: return {};
    }
    return {};
}

// ---------------------------------------------------------------- drawing

void Painter::draw(const Node& root, float originX, float originY, float width, float height) {
    originX_ = originX;
    originY_ = originY;
    Ctx ctx;
    ctx.path = "root";
    Size s = measureNode(root, width, height, ctx);
    place(root, Rect{0, 0, std::min(s.w, width), s.h}, ctx);
}

std::vector<std::function<void()>> Painter::takeActions() {
    std::vector<std::function<void()>> out;
    out.swap(actions_);
    return out;
}

void Painter::place(const Node& n, Rect r, const Ctx& parent) {
    Ctx ctx = inherit(parent, n);
    if (n.isHidden || ctx.alpha <= 0) return;
    r.x += n.layout.offsetX;
    r.y += n.layout.offsetY;
    // Backgrounds: the last one given lies furthest back.
    for (std::size_t i = n.backgrounds.size(); i-- > 0;) {
        Ctx bc = ctx;
        bc.path = ctx.path + "/b" + std::to_string(i);
        place(n.backgrounds[i], r, bc);
    }
    Rect inner = r;
    if (n.layout.frame) {
        const Frame& f = *n.layout.frame;
        const Insets& pad = n.layout.padding;
        Size s = measureBody(n, std::max(0.f, r.w - pad.leading - pad.trailing), std::max(0.f, r.h - pad.top - pad.bottom), ctx);
        float cw = std::min(r.w, s.w + pad.leading + pad.trailing);
        float ch = std::min(r.h, s.h + pad.top + pad.bottom);
        int hp = horizontalPart(f.alignment), vp = verticalPart(f.alignment);
        inner.w = cw;
        inner.h = ch;
        inner.x = r.x + (hp < 0 ? 0 : hp > 0 ? r.w - cw : (r.w - cw) / 2);
        inner.y = r.y + (vp < 0 ? 0 : vp > 0 ? r.h - ch : (r.h - ch) / 2);
        // Content that stretches fills the frame.
        if (n.kind != Kind::text && n.kind != Kind::symbol) {
            bool stretchW = false, stretchH = false;
            switch (n.kind) {
                case Kind::shape: case Kind::scroll: case Kind::list: stretchW = stretchH = true; break;
                case Kind::divider: case Kind::textField: stretchW = true; break;
                default: break;
            }
            for (const Node& c : n.children) {
                stretchW = stretchW || flexible(c, Axis::horizontal, n.kind == Kind::hstack ? Axis::horizontal : Axis::vertical);
                stretchH = stretchH || flexible(c, Axis::vertical, n.kind == Kind::hstack ? Axis::horizontal : Axis::vertical);
            }
            if (stretchW) {
                inner.x = r.x;
                inner.w = r.w;
            }
            if (stretchH) {
                inner.y = r.y;
                inner.h = r.h;
            }
        }
    }
    const Insets& pad = n.layout.padding;
    Rect content{inner.x + pad.leading, inner.y + pad.top, std::max(0.f, inner.w - pad.leading - pad.trailing),
                 std::max(0.f, inner.h - pad.top - pad.bottom)};
    drawBody(n, content, ctx);
    if (!n.overlays.empty()) {
        Align where = n.overlayAlignment.value_or(Align::center);
        for (std::size_t i = 0; i < n.overlays.size(); ++i) {
            Ctx oc = ctx;
            oc.path = ctx.path + "/o" + std::to_string(i);
            Size s = measureNode(n.overlays[i], r.w, r.h, oc);
            int hp = horizontalPart(where), vp = verticalPart(where);
            Rect o{r.x + (hp < 0 ? 0 : hp > 0 ? r.w - s.w : (r.w - s.w) / 2), r.y + (vp < 0 ? 0 : vp > 0 ? r.h - s.h : (r.h - s.h) / 2), s.w, s.h};
            place(n.overlays[i], o, oc);
        }
    }
    if (n.helpText && ImGui::IsMouseHoveringRect(v2(sx(r.x), sy(r.y)), v2(sx(r.x + r.w), sy(r.y + r.h))) &&
        ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem | ImGuiHoveredFlags_ChildWindows)) {
        ImGui::SetTooltip("%s", n.helpText->c_str());
    }
}

void Painter::drawText(const Node& n, Rect r, const Ctx& ctx) {
    FontChoice fc = fonts_.choose(ctx.font, n.look.weight ? n.look.weight : ctx.weight);
    if (!fc.font || n.text.empty()) return;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ImU32 col = packed(n.look.colour ? *n.look.colour : ctx.colour, ctx.alpha);
    float scale = fonts_.scale();
    float widthPx = r.w * scale + 0.5f;
    float idealPx = fc.font->CalcTextSizeA(fc.pixels, 1e9f, 0, n.text.c_str()).x;
    int limit = ctx.lineLimit.value_or(0);
    if (n.look.tracking != 0) {
        // One character at a time, each followed by the tracking; cut at the edge rather than wrapped.
        float x = sx(r.x);
        ImGui::PushClipRect(v2(sx(r.x), sy(r.y)), v2(sx(r.x + r.w) + 1, sy(r.y + r.h) + 1), true);
        for (std::size_t i = 0; i < n.text.size();) {
            std::size_t next = i + 1;
            while (next < n.text.size() && (static_cast<unsigned char>(n.text[next]) & 0xC0) == 0x80) ++next;
            const char* begin = n.text.c_str() + i;
            const char* end = n.text.c_str() + next;
            dl->AddText(fc.font, fc.pixels, v2(x, sy(r.y)), col, begin, end);
            x += fc.font->CalcTextSizeA(fc.pixels, 1e9f, 0, begin, end).x + n.look.tracking * scale;
            i = next;
        }
        ImGui::PopClipRect();
        return;
    }
    if (idealPx <= widthPx || limit == 1) {
        std::string shown = n.text;
        float size = fc.pixels;
        if (idealPx > widthPx) {
            float shrink = std::max(n.look.minimumScale, widthPx / idealPx);
            if (shrink < 1) size *= shrink;
            truncateToWidth(shown, fc.font, size, widthPx, n.look.truncation);
        }
        float dy = (fc.pixels - size) * 0.8f;
        dl->AddText(fc.font, size, v2(sx(r.x), sy(r.y) + dy), col, shown.c_str());
        return;
    }
    // Wrapped; a line limit cuts the rest.
    ImGui::PushClipRect(v2(sx(r.x), sy(r.y)), v2(sx(r.x + r.w) + 1, sy(r.y + r.h) + 1), true);
    dl->AddText(fc.font, fc.pixels, v2(sx(r.x), sy(r.y)), col, n.text.c_str(), nullptr, widthPx);
    ImGui::PopClipRect();
}

void Painter::drawShape(const Node& n, Rect r, const Ctx& ctx) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ImVec2 a(sx(r.x), sy(r.y)), b(sx(r.x + r.w), sy(r.y + r.h));
    float w = b.x - a.x, h = b.y - a.y;
    if (w <= 0 || h <= 0) return;
    float radius = 0;
    switch (n.shape.kind) {
        case ShapeKind::rectangle: radius = 0; break;
        case ShapeKind::roundedRectangle: radius = px(n.shape.cornerRadius); break;
        case ShapeKind::capsule: radius = std::min(w, h) / 2; break;
        case ShapeKind::circle: radius = std::min(w, h) / 2; break;
    }
    radius = std::min(radius, std::min(w, h) / 2);
    auto fillWith = [&](ImU32 col) {
        if (n.shape.kind == ShapeKind::circle) {
            dl->AddCircleFilled(v2((a.x + b.x) / 2, (a.y + b.y) / 2), radius, col, 40);
        } else {
            dl->AddRectFilled(a, b, col, radius);
        }
    };
    auto edgeWith = [&](ImU32 col, float thickness) {
        if (n.shape.kind == ShapeKind::circle) {
            dl->AddCircle(v2((a.x + b.x) / 2, (a.y + b.y) / 2), radius, col, 40, thickness);
        } else {
            dl->AddRect(a, b, col, radius, 0, thickness);
        }
    };
    if (n.shape.glass) {
        // A soft shadow, a milky surface, its tint, and a hairline edge.
        dl->AddRectFilled(v2(a.x, a.y + px(1)), v2(b.x, b.y + px(1.5f)), packed(surface::shadow, ctx.alpha * 0.6f), radius);
        fillWith(packed(surface::card, ctx.alpha));
        if (n.shape.fill) fillWith(packed(*n.shape.fill, ctx.alpha));
        edgeWith(packed(surface::cardEdge, ctx.alpha), std::max(1.f, px(0.5f)));
        return;
    }
    if (n.shape.fill) fillWith(packed(*n.shape.fill, ctx.alpha));
    else if (!n.shape.stroke) fillWith(packed(ctx.colour, ctx.alpha));
    if (n.shape.stroke) edgeWith(packed(*n.shape.stroke, ctx.alpha), px(n.shape.strokeWidth));
}

void Painter::drawButton(const Node& n, Rect r, const Ctx& ctx) {
    if (n.children.empty() || r.w <= 0 || r.h <= 0) return;
    ImGui::SetCursorScreenPos(v2(sx(r.x), sy(r.y)));
    bool clicked = ImGui::InvisibleButton(ctx.path.c_str(), v2(std::max(1.f, px(r.w)), std::max(1.f, px(r.h))));
    bool hovered = ctx.enabled && ImGui::IsItemHovered();
    bool pressed = ctx.enabled && ImGui::IsItemActive() && hovered;
    interactions_[ctx.path] = Interaction{hovered, pressed};
    if (clicked && ctx.enabled && n.control.action) later(n.control.action);

    Ctx lc = labelContext(n, ctx);
    const ButtonStyle* style = styleOf(n, ctx);
    if (style && style->look == ButtonStyle::Look::custom && style->makeBody) {
        Node face = style->makeBody(ButtonConfiguration{n.children.front(), pressed, hovered, ctx.enabled, n.control.role});
        Ctx fc = lc;
        fc.path = ctx.path + "/face";
        place(face, r, fc);
        return;
    }
    using L = ButtonStyle::Look;
    L look = lookOf(n, ctx);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ImVec2 a(sx(r.x), sy(r.y)), b(sx(r.x + r.w), sy(r.y + r.h));
    float alpha = ctx.alpha * (ctx.enabled ? 1.f : 0.5f);
    Colour accent = ctx.tint ? *ctx.tint : Colour::accent;
    switch (look) {
        case L::automatic: case L::bordered: {
            float radius = px(5);
            dl->AddRectFilled(v2(a.x, a.y + px(0.5f)), v2(b.x, b.y + px(0.5f)), packed(surface::shadow, alpha), radius);
            dl->AddRectFilled(a, b, packed(pressed ? Rgba{0.9f, 0.9f, 0.9f, 1} : surface::control, alpha), radius);
            dl->AddRect(a, b, packed(surface::controlEdge, alpha * 0.8f), radius, 0, std::max(1.f, px(0.5f)));
            break;
        }
        case L::borderedProminent: {
            float radius = px(5);
            dl->AddRectFilled(a, b, packed(accent, alpha * (pressed ? 0.8f : 1.f)), radius);
            break;
        }
        case L::glass: {
            float radius = (b.y - a.y) / 2;
            dl->AddRectFilled(v2(a.x, a.y + px(0.5f)), v2(b.x, b.y + px(1)), packed(surface::shadow, alpha), radius);
            dl->AddRectFilled(a, b, packed(Rgba{1, 1, 1, pressed ? 0.6f : hovered ? 1.f : 0.85f}, alpha), radius);
            dl->AddRect(a, b, packed(surface::cardEdge, alpha), radius, 0, std::max(1.f, px(0.5f)));
            break;
        }
        case L::glassProminent: {
            float radius = (b.y - a.y) / 2;
            dl->AddRectFilled(v2(a.x, a.y + px(0.5f)), v2(b.x, b.y + px(1)), packed(surface::shadow, alpha), radius);
            dl->AddRectFilled(a, b, packed(accent, alpha * (pressed ? 0.8f : 1.f)), radius);
            break;
        }
        default: break;
    }
    Chrome ch = chromeOf(look, ctx.size);
    Size l = measureNode(n.children.front(), std::max(0.f, r.w - 2 * ch.padX), infinity, lc);
    Rect lr{r.x + (r.w - l.w) / 2, r.y + (r.h - l.h) / 2, l.w, l.h};
    if (look == L::plain || look == L::borderless || look == L::link) lr = Rect{r.x, r.y + (r.h - l.h) / 2, std::min(r.w, l.w), l.h};
    Ctx labelCtx = lc;
    if (pressed && (look == L::plain || look == L::borderless || look == L::link)) labelCtx.alpha *= 0.6f;
    labelCtx.path = ctx.path + "/label";
    place(n.children.front(), lr, labelCtx);
}

void Painter::drawToggle(const Node& n, Rect r, const Ctx& ctx) {
    ImGui::SetCursorScreenPos(v2(sx(r.x), sy(r.y)));
    bool clicked = ImGui::InvisibleButton(ctx.path.c_str(), v2(std::max(1.f, px(r.w)), std::max(1.f, px(r.h))));
    if (clicked && ctx.enabled && n.control.onToggle) {
        auto flip = n.control.onToggle;
        bool to = !n.control.isOn;
        later([flip, to] { flip(to); });
    }
    bool checkbox = n.control.toggleStyle == ToggleStyle::checkbox;
    SwitchSize sw = checkbox ? SwitchSize{14, 14} : switchSize(ctx.size);
    float alpha = ctx.alpha * (ctx.enabled ? 1.f : 0.5f);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    float controlX = checkbox ? r.x : r.x + r.w - sw.w;
    float controlY = r.y + (r.h - sw.h) / 2;
    ImVec2 a(sx(controlX), sy(controlY)), b(sx(controlX + sw.w), sy(controlY + sw.h));
    Colour accent = n.control.tint ? *n.control.tint : ctx.tint ? *ctx.tint : Colour::accent;
    if (checkbox) {
        if (n.control.isOn) {
            dl->AddRectFilled(a, b, packed(accent, alpha), px(3.5f));
            drawSymbol(dl, "checkmark", v2((a.x + b.x) / 2, (a.y + b.y) / 2), px(12), packed(Colour::white, alpha), true, 0, nullptr);
        } else {
            dl->AddRectFilled(a, b, packed(surface::control, alpha), px(3.5f));
            dl->AddRect(a, b, packed(surface::controlEdge, alpha), px(3.5f), 0, std::max(1.f, px(0.5f)));
        }
    } else {
        float radius = (b.y - a.y) / 2;
        dl->AddRectFilled(a, b, n.control.isOn ? packed(accent, alpha) : packed(surface::track, alpha), radius);
        if (!n.control.isOn) dl->AddRect(a, b, packed(Rgba{0, 0, 0, 0.06f}, alpha), radius, 0, std::max(1.f, px(0.5f)));
        float knob = (b.y - a.y) - px(2.5f);
        float cx = n.control.isOn ? b.x - px(1.25f) - knob / 2 : a.x + px(1.25f) + knob / 2;
        float cy = (a.y + b.y) / 2;
        dl->AddCircleFilled(v2(cx, cy + px(0.5f)), knob / 2 + px(0.3f), packed(Rgba{0, 0, 0, 0.18f}, alpha), 24);
        dl->AddCircleFilled(v2(cx, cy), knob / 2, packed(Colour::white, alpha), 24);
    }
    if (!n.control.labelsHidden && !n.children.empty()) {
        Ctx lc = ctx;
        if (!lc.fontSet) lc.font = controlFont(ctx.size);
        if (!ctx.enabled) lc.colour = Colour::tertiary;
        float labelX = checkbox ? r.x + sw.w + 6 : r.x;
        float labelW = std::max(0.f, r.w - sw.w - 8);
        Size l = measureNode(n.children.front(), labelW, infinity, lc);
        lc.path = ctx.path + "/label";
        place(n.children.front(), Rect{labelX, r.y + (r.h - l.h) / 2, l.w, l.h}, lc);
    }
}

void Painter::drawPicker(const Node& n, Rect r, const Ctx& ctx) {
    Ctx lc = ctx;
    if (!lc.fontSet) lc.font = controlFont(ctx.size);
    if (!ctx.enabled) lc.colour = Colour::tertiary;
    FontChoice fc = fonts_.choose(lc.font, lc.weight);
    if (!fc.font) return;
    float alpha = ctx.alpha * (ctx.enabled ? 1.f : 0.5f);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    float x = r.x;
    if (!n.control.labelsHidden && !n.children.empty()) {
        Size l = measureNode(n.children.front(), infinity, infinity, lc);
        Ctx pc = lc;
        pc.path = ctx.path + "/label";
        place(n.children.front(), Rect{x, r.y + (r.h - l.h) / 2, l.w, l.h}, pc);
        x += l.w + 8;
    }
    Rect c{x, r.y, r.x + r.w - x, r.h};
    ImVec2 a(sx(c.x), sy(c.y)), b(sx(c.x + c.w), sy(c.y + c.h));
    ImU32 textCol = packed(lc.colour, ctx.alpha);
    auto choose = [&](const std::string& tag) {
        if (!n.control.onSelect || !ctx.enabled) return;
        auto select = n.control.onSelect;
        later([select, tag] { select(tag); });
    };
    const auto& options = n.control.options;
    if (n.control.pickerStyle == PickerStyle::segmented && !options.empty()) {
        dl->AddRectFilled(a, b, packed(surface::track, alpha), px(6));
        float segW = c.w / static_cast<float>(options.size());
        for (std::size_t i = 0; i < options.size(); ++i) {
            ImVec2 sa(sx(c.x + segW * static_cast<float>(i)), a.y), sb(sx(c.x + segW * static_cast<float>(i + 1)), b.y);
            if (options[i].tag == n.control.selection) {
                dl->AddRectFilled(v2(sa.x + px(1.5f), sa.y + px(2)), v2(sb.x - px(1.5f), sb.y - px(1)), packed(surface::shadow, alpha), px(5));
                dl->AddRectFilled(v2(sa.x + px(1.5f), sa.y + px(1.5f)), v2(sb.x - px(1.5f), sb.y - px(1.5f)), packed(surface::control, alpha), px(5));
            }
            ImVec2 ts = fc.font->CalcTextSizeA(fc.pixels, 1e9f, 0, options[i].label.c_str());
            dl->AddText(fc.font, fc.pixels, v2((sa.x + sb.x - ts.x) / 2, (sa.y + sb.y - ts.y) / 2), textCol, options[i].label.c_str());
            ImGui::SetCursorScreenPos(sa);
            std::string id = ctx.path + "/seg" + std::to_string(i);
            if (ImGui::InvisibleButton(id.c_str(), v2(std::max(1.f, sb.x - sa.x), std::max(1.f, sb.y - sa.y)))) choose(options[i].tag);
        }
        return;
    }
    if (n.control.pickerStyle == PickerStyle::radioGroup || n.control.pickerStyle == PickerStyle::inlineList) {
        float rowH = c.h / static_cast<float>(std::max<std::size_t>(1, options.size()));
        for (std::size_t i = 0; i < options.size(); ++i) {
            float cy = sy(c.y + rowH * (static_cast<float>(i) + 0.5f));
            ImVec2 centre(sx(c.x + 7), cy);
            bool on = options[i].tag == n.control.selection;
            dl->AddCircleFilled(centre, px(7), on ? packed(Colour::accent, alpha) : packed(surface::control, alpha), 24);
            if (!on) dl->AddCircle(centre, px(7), packed(surface::controlEdge, alpha), 24, std::max(1.f, px(0.5f)));
            if (on) dl->AddCircleFilled(centre, px(2.5f), packed(Colour::white, alpha), 16);
            ImVec2 ts = fc.font->CalcTextSizeA(fc.pixels, 1e9f, 0, options[i].label.c_str());
            dl->AddText(fc.font, fc.pixels, v2(sx(c.x + 20), cy - ts.y / 2), textCol, options[i].label.c_str());
            ImGui::SetCursorScreenPos(v2(sx(c.x), cy - px(rowH / 2)));
            std::string id = ctx.path + "/opt" + std::to_string(i);
            if (ImGui::InvisibleButton(id.c_str(), v2(std::max(1.f, px(c.w)), std::max(1.f, px(rowH))))) choose(options[i].tag);
        }
        return;
    }
    // A pop-up button: the chosen option and the up-down chevrons.
    float radius = px(5);
    dl->AddRectFilled(v2(a.x, a.y + px(0.5f)), v2(b.x, b.y + px(0.5f)), packed(surface::shadow, alpha), radius);
    dl->AddRectFilled(a, b, packed(surface::control, alpha), radius);
    dl->AddRect(a, b, packed(surface::controlEdge, alpha * 0.8f), radius, 0, std::max(1.f, px(0.5f)));
    std::string shown;
    for (const auto& o : options) {
        if (o.tag == n.control.selection) shown = o.label;
    }
    Chrome ch = chromeOf(ButtonStyle::Look::bordered, ctx.size);
    ImVec2 ts = fc.font->CalcTextSizeA(fc.pixels, 1e9f, 0, shown.c_str());
    dl->AddText(fc.font, fc.pixels, v2(a.x + px(ch.padX), (a.y + b.y - ts.y) / 2), textCol, shown.c_str());
    drawSymbol(dl, "chevron.up.chevron.down", v2(b.x - px(9), (a.y + b.y) / 2), px(11), packed(Colour::secondary, alpha), true, 0, nullptr);
    ImGui::SetCursorScreenPos(a);
    std::string popup = ctx.path + "/menu";
    if (ImGui::InvisibleButton(ctx.path.c_str(), v2(std::max(1.f, b.x - a.x), std::max(1.f, b.y - a.y))) && ctx.enabled) {
        ImGui::OpenPopup(popup.c_str());
    }
    ImGui::SetNextWindowPos(v2(a.x, b.y + px(2)));
    if (ImGui::BeginPopup(popup.c_str())) {
        ImGui::PushFont(fc.font);
        for (const auto& o : options) {
            if (ImGui::Selectable(o.label.c_str(), o.tag == n.control.selection)) choose(o.tag);
        }
        ImGui::PopFont();
        ImGui::EndPopup();
    }
}

void Painter::drawField(const Node& n, Rect r, const Ctx& ctx) {
    Ctx lc = ctx;
    if (!lc.fontSet) lc.font = controlFont(ctx.size);
    FontChoice fc = fonts_.choose(lc.font, lc.weight);
    if (!fc.font) return;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    float alpha = ctx.alpha * (ctx.enabled ? 1.f : 0.5f);
    ImVec2 a(sx(r.x), sy(r.y)), b(sx(r.x + r.w), sy(r.y + r.h));
    float radius = px(5);
    dl->AddRectFilled(a, b, packed(surface::control, alpha), radius);
    dl->AddRect(a, b, packed(surface::controlEdge, alpha), radius, 0, std::max(1.f, px(0.5f)));

    char buffer[2048];
    std::size_t len = std::min(n.text.size(), sizeof buffer - 1);
    std::memcpy(buffer, n.text.data(), len);
    buffer[len] = 0;
    ImGui::PushFont(fc.font);
    ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_Text, packed(lc.colour, alpha));
    ImGui::PushStyleColor(ImGuiCol_TextDisabled, packed(Colour::tertiary, alpha));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, v2(px(6), std::max(0.f, (b.y - a.y - fc.font->FontSize) / 2)));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0);
    ImGui::SetCursorScreenPos(a);
    ImGui::SetNextItemWidth(b.x - a.x);
    std::string label = "##" + ctx.path;
    ImGuiInputTextFlags flags = n.control.secure ? ImGuiInputTextFlags_Password : 0;
    if (!ctx.enabled) flags |= ImGuiInputTextFlags_ReadOnly;
    bool changed = ImGui::InputTextWithHint(label.c_str(), n.control.prompt.c_str(), buffer, sizeof buffer, flags);
    bool active = ImGui::IsItemActive();
    bool submitted = ImGui::IsItemDeactivated() && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter));
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor(3);
    ImGui::PopFont();
    if (active) dl->AddRect(v2(a.x - px(1.5f), a.y - px(1.5f)), v2(b.x + px(1.5f), b.y + px(1.5f)), packed(Colour::accent.opacity(0.5f), ctx.alpha), radius + px(1.5f), 0, px(2.5f));
    if (changed && n.control.onEdit) {
        auto edit = n.control.onEdit;
        std::string text = buffer;
        later([edit, text] { edit(text); });
    }
    if (submitted && n.control.onSubmit) later(n.control.onSubmit);
}

void Painter::drawScroll(const Node& n, Rect r, const Ctx& ctx) {
    if (n.children.empty() || r.w <= 0 || r.h <= 0) return;
    const Node& content = n.children.front();
    Ctx inCol = ctx;
    inCol.axis = Axis::vertical;
    inCol.path = ctx.path + "/content";
    Size s = measureNode(content, r.w, infinity, inCol);
    bool overflow = s.h > r.h + 0.5f;
    float bar = ImGui::GetStyle().ScrollbarSize / fonts_.scale();
    float width = overflow && n.scroll.showsIndicators ? r.w - bar : r.w;
    if (overflow && width != r.w) s = measureNode(content, width, infinity, inCol);

    auto reported = reportedHeights_.find(ctx.path);
    if (n.scroll.onContentHeight && (reported == reportedHeights_.end() || std::fabs(reported->second - s.h) > 0.25f)) {
        reportedHeights_[ctx.path] = s.h;
        auto tell = n.scroll.onContentHeight;
        float h = s.h;
        later([tell, h] { tell(h); });
    }
    ImGui::SetCursorScreenPos(v2(sx(r.x), sy(r.y)));
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoBackground | (n.scroll.showsIndicators ? 0 : ImGuiWindowFlags_NoScrollbar);
    if (ImGui::BeginChild(ctx.path.c_str(), v2(px(r.w), px(r.h)), false, flags)) {
        ImVec2 origin = ImGui::GetCursorScreenPos();
        float savedX = originX_, savedY = originY_;
        originX_ = origin.x;
        originY_ = origin.y;
        place(content, Rect{0, 0, std::min(width, s.w), s.h}, inCol);
        originX_ = savedX;
        originY_ = savedY;
        ImGui::SetCursorScreenPos(origin);
        ImGui::Dummy(v2(px(std::min(width, s.w)), px(s.h)));
    }
    ImGui::EndChild();
}

void Painter::drawProgress(const Node& n, Rect r, const Ctx& ctx) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    Colour tint = n.control.tint ? *n.control.tint : ctx.tint ? *ctx.tint : Colour::accent;
    if (n.control.progressStyle == ProgressStyle::capacity) {
        float side = std::min(r.w, r.h);
        float line = side * 6 / 58;
        ImVec2 c(sx(r.x + r.w / 2), sy(r.y + r.h / 2));
        float radius = px(side / 2 - line / 2);
        double total = n.control.total > 0 ? n.control.total : 1;
        float fraction = static_cast<float>(std::clamp(n.control.value.value_or(0) / total, 0.0, 1.0));
        dl->AddCircle(c, radius, packed(rgbaOf(tint).withAlpha(0.25f), ctx.alpha), 64, px(line));
        if (fraction > 0) {
            dl->PathArcTo(c, radius, -1.5708f, -1.5708f + fraction * 6.2832f, 64);
            dl->PathStroke(packed(tint, ctx.alpha), 0, px(line));
        }
        if (!n.children.empty()) {
            Ctx inner = ctx;
            inner.path = ctx.path + "/0";
            float room = side - 2 * line - 4;
            Size s = measureNode(n.children.front(), room, room, inner);
            place(n.children.front(), Rect{r.x + (r.w - s.w) / 2, r.y + (r.h - s.h) / 2, s.w, s.h}, inner);
        }
        return;
    }
    bool spinner = n.control.progressStyle == ProgressStyle::circular || (n.control.progressStyle == ProgressStyle::automatic && !n.control.value);
    float t = static_cast<float>(ImGui::GetTime());
    if (spinner) {
        ImVec2 c(sx(r.x + r.w / 2), sy(r.y + r.h / 2));
        float radius = px(std::min(r.w, r.h) / 2);
        if (n.control.value) {
            float fraction = static_cast<float>(std::clamp(*n.control.value / (n.control.total > 0 ? n.control.total : 1), 0.0, 1.0));
            dl->AddCircle(c, radius - px(1.5f), packed(surface::track, ctx.alpha), 40, px(3));
            if (fraction > 0) {
                dl->PathArcTo(c, radius - px(1.5f), -1.5708f, -1.5708f + fraction * 6.2832f, 40);
                dl->PathStroke(packed(tint, ctx.alpha), 0, px(3));
            }
            return;
        }
        int lead = static_cast<int>(t * 12) % 8;
        for (int i = 0; i < 8; ++i) {
            float ang = static_cast<float>(i) * 0.7854f - 1.5708f;
            int age = (lead - i + 8) % 8;
            float a = 0.85f - 0.09f * static_cast<float>(age);
            ImVec2 p0(c.x + std::cos(ang) * radius * 0.45f, c.y + std::sin(ang) * radius * 0.45f);
            ImVec2 p1(c.x + std::cos(ang) * radius * 0.95f, c.y + std::sin(ang) * radius * 0.95f);
            dl->AddLine(p0, p1, packed(Rgba{0, 0, 0, a * 0.6f}, ctx.alpha), std::max(1.f, radius * 0.16f));
        }
        return;
    }
    ImVec2 a(sx(r.x), sy(r.y)), b(sx(r.x + r.w), sy(r.y + r.h));
    float radius = (b.y - a.y) / 2;
    dl->AddRectFilled(a, b, packed(surface::track, ctx.alpha), radius);
    if (n.control.value) {
        double total = n.control.total > 0 ? n.control.total : 1;
        float fraction = static_cast<float>(std::clamp(*n.control.value / total, 0.0, 1.0));
        if (fraction > 0) dl->AddRectFilled(a, v2(a.x + std::max(b.y - a.y, (b.x - a.x) * fraction), b.y), packed(tint, ctx.alpha), radius);
    } else {
        float span = (b.x - a.x) * 0.3f;
        float pos = std::fmod(t * 0.8f, 1.3f) - 0.3f;
        float x0 = std::max(a.x, a.x + (b.x - a.x) * pos), x1 = std::min(b.x, a.x + (b.x - a.x) * pos + span);
        if (x1 > x0) dl->AddRectFilled(v2(x0, a.y), v2(x1, b.y), packed(tint, ctx.alpha), radius);
    }
}

void Painter::drawBody(const Node& n, Rect r, const Ctx& ctx) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    switch (n.kind) {
        case Kind::empty: case Kind::spacer: case Kind::view: return;
        case Kind::group: {
            if (n.children.empty()) return;
            Ctx c = ctx;
            c.path = ctx.path + "/0";
            place(n.children.front(), r, c);
            return;
        }
        case Kind::text: drawText(n, r, ctx); return;
        case Kind::symbol: {
            FontChoice fc = fonts_.choose(Font::system(ctx.font.pointSize()), Weight::regular);
            Weight w = n.look.weight ? *n.look.weight : ctx.weight ? *ctx.weight : ctx.font.effectiveWeight();
            bool bold = w == Weight::semibold || w == Weight::bold;
            ImU32 col = packed(n.look.colour ? *n.look.colour : ctx.colour, ctx.alpha);
            drawSymbol(dl, n.text, v2(sx(r.x + r.w / 2), sy(r.y + r.h / 2)), px(ctx.font.pointSize()), col, bold, n.look.rotation, fc.font);
            return;
        }
        case Kind::image: {
            if (!n.pixels || n.pixels->width <= 0 || n.pixels->height <= 0) return;
            const Pixels& p = *n.pixels;
            float cw = px(r.w) / static_cast<float>(p.width), chh = px(r.h) / static_cast<float>(p.height);
            for (int y = 0; y < p.height; ++y) {
                int x = 0;
                while (x < p.width) {
                    std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)) * 4;
                    int run = 1;
                    while (x + run < p.width && std::memcmp(&p.rgba[at], &p.rgba[at + static_cast<std::size_t>(run) * 4], 4) == 0) ++run;
                    Rgba c{p.rgba[at] / 255.f, p.rgba[at + 1] / 255.f, p.rgba[at + 2] / 255.f, p.rgba[at + 3] / 255.f};
                    if (c.a > 0) {
                        dl->AddRectFilled(v2(sx(r.x) + cw * static_cast<float>(x), sy(r.y) + chh * static_cast<float>(y)),
                                          v2(sx(r.x) + cw * static_cast<float>(x + run), sy(r.y) + chh * static_cast<float>(y + 1)),
                                          packed(c, ctx.alpha));
                    }
                    x += run;
                }
            }
            return;
        }
        case Kind::shape: drawShape(n, r, ctx); return;
        case Kind::divider: {
            ImU32 col = packed(Colour::separator, ctx.alpha);
            if (ctx.axis == Axis::horizontal) {
                dl->AddRectFilled(v2(sx(r.x + r.w / 2) - px(0.5f), sy(r.y)), v2(sx(r.x + r.w / 2) + px(0.5f), sy(r.y + r.h)), col);
            } else {
                dl->AddRectFilled(v2(sx(r.x), sy(r.y + r.h / 2) - px(0.5f)), v2(sx(r.x + r.w), sy(r.y + r.h / 2) + px(0.5f)), col);
            }
            return;
        }
        case Kind::vstack: case Kind::section: case Kind::list: {
            Node header;
            std::vector<const Node*> items = columnItems(n, header);
            float spacing = columnSpacing(n);
            Ctx inCol = ctx;
            inCol.axis = Axis::vertical;
            std::vector<Size> sizes;
            float total = 0;
            int stretchers = 0;
            for (std::size_t i = 0; i < items.size(); ++i) {
                sizes.push_back(measureNode(*items[i], r.w, infinity, inCol));
                if (n.kind == Kind::list) sizes.back().h += 8;
                total += sizes.back().h + (i ? spacing : 0);
                if (flexible(*items[i], Axis::vertical, Axis::vertical)) ++stretchers;
            }
            float extra = stretchers && r.h > total ? (r.w >= 0 ? (r.h - total) / static_cast<float>(stretchers) : 0) : 0;
            int h = horizontalPart(n.layout.alignment.value_or(Align::center));
            float y = r.y;
            for (std::size_t i = 0; i < items.size(); ++i) {
                Size s = sizes[i];
                if (extra > 0 && flexible(*items[i], Axis::vertical, Axis::vertical)) s.h += extra;
                float w = flexible(*items[i], Axis::horizontal, Axis::vertical) ? r.w : std::min(s.w, r.w);
                float x = r.x + (h < 0 ? 0 : h > 0 ? r.w - w : (r.w - w) / 2);
                Ctx c = inCol;
                c.path = ctx.path + "/" + (items[i]->id.empty() ? std::to_string(i) : "#" + items[i]->id);
                if (n.kind == Kind::list) {
                    place(*items[i], Rect{x + 8, y + 4, std::max(0.f, w - 16), s.h - 8}, c);
                    if (i + 1 < items.size()) {
                        dl->AddRectFilled(v2(sx(r.x + 8), sy(y + s.h) - px(0.5f)), v2(sx(r.x + r.w - 8), sy(y + s.h) + px(0.5f)),
                                          packed(Colour::separator, ctx.alpha));
                    }
                } else {
                    place(*items[i], Rect{x, y, w, s.h}, c);
                }
                y += s.h + spacing;
            }
            return;
        }
        case Kind::hstack: case Kind::gridRow: {
            std::vector<const Node*> items = laidOut(n);
            float spacing = defaultSpacing(n);
            std::vector<float> widths = rowWidths(items, r.w, spacing, ctx);
            Ctx inRow = ctx;
            inRow.axis = Axis::horizontal;
            Align align = n.layout.alignment.value_or(Align::center);
            std::vector<Size> sizes;
            float above = 0;
            for (std::size_t i = 0; i < items.size(); ++i) {
                sizes.push_back(measureNode(*items[i], widths[i], r.h, inRow));
                above = std::max(above, sizes.back().baseline);
            }
            float x = r.x;
            for (std::size_t i = 0; i < items.size(); ++i) {
                Size s = sizes[i];
                float h = flexible(*items[i], Axis::vertical, Axis::horizontal) ? r.h : std::min(s.h, r.h);
                float y = r.y;
                if (align == Align::firstTextBaseline) {
                    y = r.y + above - s.baseline;
                } else {
                    int v = verticalPart(align);
                    y = r.y + (v < 0 ? 0 : v > 0 ? r.h - h : (r.h - h) / 2);
                }
                Ctx c = inRow;
                c.path = ctx.path + "/" + (items[i]->id.empty() ? std::to_string(i) : "#" + items[i]->id);
                place(*items[i], Rect{x, y, widths[i], h}, c);
                x += widths[i] + spacing;
            }
            return;
        }
        case Kind::zstack: {
            Align align = n.layout.alignment.value_or(Align::center);
            std::vector<const Node*> items = laidOut(n);
            for (std::size_t i = 0; i < items.size(); ++i) {
                Size s = measureNode(*items[i], r.w, r.h, ctx);
                bool stretch = items[i]->kind == Kind::shape && !items[i]->layout.frame;
                float w = stretch || flexible(*items[i], Axis::horizontal, ctx.axis) ? r.w : std::min(s.w, r.w);
                float h = stretch || flexible(*items[i], Axis::vertical, ctx.axis) ? r.h : std::min(s.h, r.h);
                int hp = horizontalPart(align), vp = verticalPart(align);
                Ctx c = ctx;
                c.path = ctx.path + "/" + std::to_string(i);
                place(*items[i], Rect{r.x + (hp < 0 ? 0 : hp > 0 ? r.w - w : (r.w - w) / 2), r.y + (vp < 0 ? 0 : vp > 0 ? r.h - h : (r.h - h) / 2), w, h}, c);
            }
            return;
        }
        case Kind::button: drawButton(n, r, ctx); return;
        case Kind::toggle: drawToggle(n, r, ctx); return;
        case Kind::picker: drawPicker(n, r, ctx); return;
        case Kind::textField: drawField(n, r, ctx); return;
        case Kind::scroll: drawScroll(n, r, ctx); return;
        case Kind::progress: drawProgress(n, r, ctx); return;
        case Kind::fold: {
            if (n.children.empty()) return;
            Size label = measureNode(n.children.front(), std::max(0.f, r.w - 16), infinity, ctx);
            float rowH = std::max(label.h, 16.f);
            ImGui::SetCursorScreenPos(v2(sx(r.x), sy(r.y)));
            if (ImGui::InvisibleButton(ctx.path.c_str(), v2(std::max(1.f, px(r.w)), px(rowH))) && ctx.enabled && n.control.onToggle) {
                auto flip = n.control.onToggle;
                bool to = !n.control.isOn;
                later([flip, to] { flip(to); });
            }
            drawSymbol(dl, "chevron.right", v2(sx(r.x + 6), sy(r.y + rowH / 2)), px(10), packed(Colour::secondary, ctx.alpha), true,
                       n.control.isOn ? 90.f : 0.f, nullptr);
            Ctx lc = ctx;
            lc.path = ctx.path + "/label";
            place(n.children.front(), Rect{r.x + 16, r.y + (rowH - label.h) / 2, label.w, label.h}, lc);
            if (n.control.isOn && n.children.size() > 1) {
                Ctx cc = ctx;
                cc.axis = Axis::vertical;
                cc.path = ctx.path + "/content";
                Size s = measureNode(n.children[1], r.w, infinity, cc);
                place(n.children[1], Rect{r.x, r.y + rowH + 4, std::min(r.w, s.w), s.h}, cc);
            }
            return;
        }
        case Kind::grid: {
            std::vector<const Node*> rows = laidOut(n);
            std::size_t columns = 0;
            for (const Node* row : rows) columns = std::max(columns, row->kind == Kind::gridRow ? laidOut(*row).size() : std::size_t{1});
            std::vector<float> colW(columns, 0);
            float colGap = n.layout.columnSpacing.value_or(8), rowGap = defaultSpacing(n);
            for (const Node* row : rows) {
                if (row->kind != Kind::gridRow) continue;
                auto cells = laidOut(*row);
                for (std::size_t j = 0; j < cells.size(); ++j) colW[j] = std::max(colW[j], measureNode(*cells[j], infinity, infinity, ctx).w);
            }
            float y = r.y;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                Ctx rc = ctx;
                rc.path = ctx.path + "/" + std::to_string(i);
                if (rows[i]->kind != Kind::gridRow) {
                    Size s = measureNode(*rows[i], r.w, infinity, ctx);
                    place(*rows[i], Rect{r.x, y, std::min(r.w, s.w), s.h}, rc);
                    y += s.h + rowGap;
                    continue;
                }
                auto cells = laidOut(*rows[i]);
                float rowH = 0;
                for (std::size_t j = 0; j < cells.size(); ++j) rowH = std::max(rowH, measureNode(*cells[j], colW[j], infinity, ctx).h);
                float x = r.x;
                for (std::size_t j = 0; j < cells.size(); ++j) {
                    Size s = measureNode(*cells[j], colW[j], infinity, ctx);
                    Ctx cc = rc;
                    cc.path = rc.path + "/" + std::to_string(j);
                    place(*cells[j], Rect{x, y + (rowH - s.h) / 2, std::min(colW[j], s.w), s.h}, cc);
                    x += colW[j] + colGap;
                }
                y += rowH + rowGap;
            }
            return;
        }
    }
}

}  // namespace velto::ui::screen
