#include "Platform/ui/screen/Layout.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>
#include <utility>

#include "Platform/ui/Query.h"
#include "Platform/ui/screen/ControlFaces.h"
#include "Platform/ui/screen/Interaction.h"

namespace velto::ui::screen {

// What a node takes from the nodes around it.
struct Layout::Context {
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
    // Where a wrapped text's lines sit, as the nearest block around that names an edge or the centre
    // aligns (-1 leading, 0 centre, 1 trailing); a row's texts read from their leading edge.
    int lines = -1;
    std::string path;
    // Drawing: the box of the node's content, and of its parent's.
    Rect box;
    Rect parentBox;
    // The scroll area the node lies in, by its path, and where that area's content begins now.
    std::string scroll;
    float scrollTop = 0;
};

namespace {

using Ctx = Layout::Context;

bool finite(float v) { return std::isfinite(v); }

// Along one axis of a frame (its fixed side, its most and its least): what it offers its content when
// offered `offered`, and what it takes around content `content`.
float offeredInside(const std::optional<float>& fixed, const std::optional<float>& most, const std::optional<float>& least, float offered) {
    float c = fixed ? *fixed : offered;
    if (most && finite(c)) c = std::min(c, *most);
    if (least && finite(c)) c = std::max(c, *least);
    return c;
}

float frameTakes(const std::optional<float>& fixed, const std::optional<float>& most, const std::optional<float>& least, float offered,
                 float content) {
    float o = content;
    if (fixed) {
        o = *fixed;
    } else if (most) {
        o = finite(offered) ? std::min(offered, *most) : std::min(content, *most);
    }
    if (least) o = std::max(o, *least);
    return o;
}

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
    if (n.kind == Kind::text && n.layout.alignment) c.lines = horizontalPart(*n.layout.alignment);
    else if (n.layout.frame && horizontalPart(n.layout.frame->alignment) != 0) c.lines = horizontalPart(n.layout.frame->alignment);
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

// A list's rows are inset by half of this on each side.
constexpr float listInset = 16;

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

}  // namespace

// ---------------------------------------------------------------- measuring

Size Layout::measure(const Node& root, float width, float height) {
    Ctx ctx;
    ctx.path = "root";
    return measureNode(root, width, height, ctx);
}

Size Layout::measureNode(const Node& n, float w, float h, const Ctx& parent) {
    Ctx ctx = inherit(parent, n);
    const Insets& pad = n.layout.padding;
    float padW = pad.leading + pad.trailing, padH = pad.top + pad.bottom;
    if (!n.layout.frame) {
        Size s = measureBody(n, finite(w) ? std::max(0.f, w - padW) : w, finite(h) ? std::max(0.f, h - padH) : h, ctx);
        return Size{s.w + padW, s.h + padH, s.baseline + pad.top};
    }
    const Frame& f = *n.layout.frame;
    float cw = offeredInside(f.width, f.maxWidth, f.minWidth, w);
    float ch = offeredInside(f.height, f.maxHeight, f.minHeight, h);
    Size in = measureBody(n, finite(cw) ? std::max(0.f, cw - padW) : cw, finite(ch) ? std::max(0.f, ch - padH) : ch, ctx);
    in.w += padW;
    in.h += padH;
    in.baseline += pad.top;

    float ow = frameTakes(f.width, f.maxWidth, f.minWidth, w, in.w);
    float oh = frameTakes(f.height, f.maxHeight, f.minHeight, h, in.h);
    int v = verticalPart(f.alignment);
    float dy = v < 0 ? 0 : v > 0 ? oh - in.h : (oh - in.h) / 2;
    return Size{ow, oh, in.baseline + dy};
}

TextRun Layout::textRun(const Node& n, float w, const Ctx& ctx) const {
    TextRun run;
    run.text = n.text;
    run.font = ctx.font;
    run.weight = n.look.weight ? n.look.weight : ctx.weight;
    run.width = w;
    run.lineLimit = ctx.lineLimit.value_or(0);
    run.truncation = n.look.truncation;
    run.tracking = n.look.tracking;
    run.lines = ctx.lines;
    return run;
}

Size Layout::measureText(const Node& n, float w, const Ctx& ctx) {
    TextRun run = textRun(n, infinity, ctx);
    Size ideal = text_.measure(run);
    float lineH = text_.lineHeight(ctx.font);
    if (n.text.empty()) return Size{0, lineH, ideal.baseline};
    // A label placed in exactly its measured width gets that width back through sums and differences
    // of paddings; a rounding error there must not wrap it.
    if (!finite(w) || ideal.w <= w + 0.5f) return ideal;
    if (run.lineLimit == 1) return Size{w, ideal.h, ideal.baseline};
    run.width = w;
    Size wrapped = text_.measure(run);
    return Size{std::min(w, wrapped.w), wrapped.h, wrapped.baseline};
}

std::vector<float> Layout::rowWidths(const std::vector<const Node*>& items, float w, float spacing, const Ctx& ctx) {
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
    // Too narrow: the fixed items, narrowest first, each take up to an even share of what is left; the
    // flexible ones share the rest evenly, and wrap or cut their text to it.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < count; ++i) {
        if (!flex[i]) order.push_back(i);
    }
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return ideal[a] < ideal[b]; });
    float left = std::max(0.f, avail);
    std::size_t remaining = count;
    for (std::size_t i : order) {
        float offer = left / static_cast<float>(remaining--);
        widths[i] = std::min(ideal[i], offer);
        left -= widths[i];
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (flex[i]) widths[i] = std::min(ideal[i], left / static_cast<float>(flexCount));
    }
    float used = 0;
    for (std::size_t i = 0; i < count; ++i) used += widths[i];
    // What a flexible item didn't need goes to the fixed ones that wanted more, in the same order.
    float spare = std::max(0.f, avail - used);
    for (std::size_t i : order) {
        float more = std::min(spare, ideal[i] - widths[i]);
        widths[i] += more;
        spare -= more;
    }
    return widths;
}

// A column's items measured at the width they are laid out at: a list's rows sit inset from its edges and
// take 8 points more height.
std::vector<Size> Layout::columnSizes(const Node& n, const std::vector<const Node*>& items, float w, const Ctx& inCol) {
    const float inset = n.kind == Kind::list ? listInset : 0;
    std::vector<Size> sizes;
    sizes.reserve(items.size());
    for (const Node* item : items) {
        Size c = measureNode(*item, finite(w) ? std::max(0.f, w - inset) : w, infinity, inCol);
        if (n.kind == Kind::list) {
            c.h += 8;
            c.w += inset;
        }
        sizes.push_back(c);
    }
    return sizes;
}

// A grid's columns: as many as its longest row has cells (a row that isn't a grid row counts as one),
// each as wide as its widest cell's ideal width.
std::vector<float> Layout::gridColumns(const std::vector<const Node*>& rows, const Ctx& ctx) {
    std::size_t columns = 0;
    for (const Node* r : rows) columns = std::max(columns, r->kind == Kind::gridRow ? laidOut(*r).size() : std::size_t{1});
    std::vector<float> colW(columns, 0);
    for (const Node* r : rows) {
        if (r->kind != Kind::gridRow) continue;
        auto cells = laidOut(*r);
        for (std::size_t j = 0; j < cells.size(); ++j) colW[j] = std::max(colW[j], measureNode(*cells[j], infinity, infinity, ctx).w);
    }
    return colW;
}

Size Layout::measureBody(const Node& n, float w, float h, const Ctx& ctx) {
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
            const std::vector<Size> sizes = columnSizes(n, items, w, inCol);
            for (std::size_t i = 0; i < items.size(); ++i) {
                const Size& c = sizes[i];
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
                auto known = pressedFaces_.find(ctx.path);
                Pressed last = known == pressedFaces_.end() ? Pressed{} : known->second;
                Node face = style->makeBody(ButtonConfiguration{n.children.front(), last.pressed, last.hovered, lc.enabled, n.control.role});
                return measureNode(face, w, h, lc);
            }
            Chrome ch = chromeOf(lookOf(n, ctx), ctx.size);
            return buttonSize(ch, measureNode(n.children.front(), finite(w) ? w - 2 * ch.padX : w, infinity, lc));
        }
        case Kind::toggle: {
            Ctx lc = ctx;
            if (!lc.fontSet) lc.font = controlFont(ctx.size);
            SwitchSize sw = switchSize(ctx.size, n.control.toggleStyle == ToggleStyle::checkbox);
            if (n.control.labelsHidden || n.children.empty()) return toggleSize(sw, std::nullopt);
            return toggleSize(sw, measureNode(n.children.front(), finite(w) ? w - sw.w - 8 : w, infinity, lc));
        }
        case Kind::picker: {
            Ctx lc = ctx;
            if (!lc.fontSet) lc.font = controlFont(ctx.size);
            float widest = 0;
            for (const PickerOption& o : n.control.options) {
                TextRun run;
                run.text = o.label;
                run.font = lc.font;
                run.weight = lc.weight;
                widest = std::max(widest, text_.measure(run).w);
            }
            float labelW = 0;
            if (!n.control.labelsHidden && !n.children.empty()) labelW = measureNode(n.children.front(), infinity, infinity, lc).w + 8;
            return pickerSize(n.control, ctx.size, widest, text_.lineHeight(lc.font), labelW);
        }
        case Kind::textField: {
            Ctx lc = ctx;
            if (!lc.fontSet) lc.font = controlFont(ctx.size);
            return fieldSize(lc.font, ctx.size, w);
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
        case Kind::progress: return progressSize(n.control, ctx.size, w);
        case Kind::grid: {
            std::vector<const Node*> rows = laidOut(n);
            std::vector<float> colW = gridColumns(rows, ctx);
            const std::size_t columns = colW.size();
            float colGap = n.layout.columnSpacing.value_or(8), rowGap = defaultSpacing(n);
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

// ---------------------------------------------------------------- placing

namespace {

constexpr float halfCircle = 3.14159265f;
// The scroll bar's width, points.
constexpr float scrollBar = 7;

Rect meet(Rect a, Rect b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return Rect{x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

// Where a scroll area `height` high over content `contentHeight` high best stops to bring [top, bottom] into
// view, starting from `target`, the least move that shows it: an edge of the view that falls inside a row
// (shorter than the view) cuts it, so a stop where neither edge cuts one wins, then one whose top edge cuts
// none, then the one that shows most of the part, then the one least past the content's end, then the nearest.
// The part's own top always shows.
float rowStop(const std::vector<std::pair<float, float>>& rows, float target, float top, float bottom, float height,
              float contentHeight) {
    auto clean = [&](float y) {
        for (const auto& [t, b] : rows)
            if (b - t <= height + 0.5f && t + 0.5f < y && y < b - 0.5f) return false;
        return true;
    };
    const float most = std::max(0.f, contentHeight - height);
    auto score = [&](float c) {
        const float shown = std::min(bottom, c + height) - std::max(top, c);
        return std::make_tuple(clean(c), clean(c + height), std::round(shown * 2), -std::max(0.f, c - most), -std::fabs(c - target));
    };
    float best = target;
    auto bestScore = score(target);
    for (const auto& [t, b] : rows)
        for (float c : {t, b, t - height, b - height}) {
            if (c < 0 || c > top + 0.01f || c >= contentHeight) continue;
            if (auto sc = score(c); sc > bestScore) {
                best = c;
                bestScore = sc;
            }
        }
    return best;
}

}  // namespace

const Hit* Frames::hitAt(float x, float y) const {
    for (auto it = hits.rbegin(); it != hits.rend(); ++it)
        if (it->rect.contains(x, y)) return &*it;
    return nullptr;
}

const Hit* Frames::hitWithPath(const std::string& path) const {
    for (const auto& h : hits)
        if (h.path == path) return &h;
    return nullptr;
}

const NodeFrame* Frames::frameOf(const std::string& path) const {
    for (const auto& f : nodes)
        if (f.path == path) return &f;
    return nullptr;
}

Layout::Layout(const TextMeasure& text) : text_(text) {}

const Frames& Layout::run(const Node& root, float width, float height, Interaction& input) {
    input_ = &input;
    width_ = width;
    height_ = height;
    frames_ = Frames{};
    clips_.assign(1, Rect{0, 0, width, height});
    input.passStarts();
    Ctx ctx;
    ctx.path = "root";
    ctx.box = ctx.parentBox = Rect{0, 0, width, height};
    Size s = measureNode(root, width, infinity, ctx);
    place(root, Rect{0, 0, std::min(s.w, width), s.h}, ctx);
    // A reveal waits only for a scroll area still laid out.
    auto shown = [this](const std::string& area) {
        return std::any_of(frames_.scrollAreas.begin(), frames_.scrollAreas.end(), [&](const auto& a) { return a.first == area; });
    };
    std::erase_if(reveals_, [&](const auto& reveal) { return !shown(reveal.first); });
    std::erase_if(rows_, [&](const auto& rows) { return !shown(rows.first); });
    std::erase_if(placedAt_, [&](const auto& placed) { return !shown(placed.first); });
    input.treeLaidOut(frames_);
    placeKeyFocus();
    placeMenu();
    placeTip();
    input_ = nullptr;
    return frames_;
}

bool Layout::scroll(const std::string& area, float dy) {
    Scrolled& s = scrolled_[area];
    // The user's own scrolling wins over a reveal still settling.
    reveals_.erase(area);
    s.past = 0;
    float to = std::clamp(s.offset - dy * 24, 0.f, s.most);
    if (to == s.offset) return false;
    s.offset = to;
    return true;
}

void Layout::bringIntoView(const std::string& area, float top, float bottom) {
    auto at = scrolled_.find(area);
    if (at == scrolled_.end()) return;
    // Out of its scroll area's view, even in part: its whole row is brought in.
    std::pair<float, float> row{top, bottom};
    std::optional<std::pair<float, float>> holder;
    for (const auto& r : rows_[area])
        if (r.first <= top + 0.5f && r.second >= bottom - 0.5f && (!holder || r.second - r.first < holder->second - holder->first)) holder = r;
    if (holder) row = *holder;
    const Scrolled& view = at->second;
    if (row.first < view.offset - 0.5f || row.second > view.offset + view.height + 0.5f) reveals_[area] = Reveal{row.first, row.second};
}

Canvas Layout::canvas() { return Canvas(frames_, text_); }

void Layout::hit(const std::string& path, Rect r, Hit::Does does, bool enabled, std::function<void()> action, const Node* named) {
    Rect shown = meet(r, clips_.back());
    // Hidden by a scroll area, it still takes the keys' focus, which scrolls it into view.
    if ((shown.w <= 0 || shown.h <= 0) && inScroll_.empty()) return;
    frames_.hits.push_back(Hit{path, shown, inScroll_, r.y - inScrollTop_, r.y + r.h - inScrollTop_, does, enabled, std::move(action),
                               named ? named->access.label.value_or(textOf(*named)) : std::string()});
}

void Layout::addRow(const Node& item, float y, float h) {
    if (inScroll_.empty() || item.isHidden) return;
    switch (item.kind) {
        // A column's own items are its rows.
        case Kind::vstack: case Kind::section: case Kind::list: case Kind::fold: return;
        default: rows_[inScroll_].emplace_back(y - inScrollTop_, y + h - inScrollTop_);
    }
}

bool Layout::hovered(const std::string& path, Rect r) const { return input_->hovered(path, meet(r, clips_.back())); }

void Layout::place(const Node& n, Rect r, const Ctx& parent) {
    Ctx ctx = inherit(parent, n);
    ctx.parentBox = parent.box;
    if (n.isHidden || ctx.alpha <= 0) return;
    r.x += n.layout.offsetX;
    r.y += n.layout.offsetY;
    if (n.opensInPlace) {
        auto [was, first] = opened_.try_emplace(ctx.path, *n.opensInPlace);
        // Opened by the user, not laid out open from the start: its scroll area brings it into view.
        if (!first && !was->second && *n.opensInPlace && !ctx.scroll.empty())
            reveals_[ctx.scroll] = Reveal{r.y - ctx.scrollTop, r.y + r.h - ctx.scrollTop};
        was->second = *n.opensInPlace;
    }
    if (n.revealedWhenMoved && !n.id.empty() && !ctx.scroll.empty()) {
        std::string& was = placedAt_[ctx.scroll][n.id];
        // Moved since it was last laid out: the view goes where it went, not where it was.
        if (!was.empty() && was != ctx.path) reveals_[ctx.scroll] = Reveal{r.y - ctx.scrollTop, r.y + r.h - ctx.scrollTop};
        was = ctx.path;
    }
    // Backgrounds: the last one given lies furthest back.
    for (std::size_t i = n.backgrounds.size(); i-- > 0;) {
        Ctx bc = ctx;
        bc.path = ctx.path + "/b" + std::to_string(i);
        bc.box = r;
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
    ctx.box = content;
    frames_.nodes.push_back(NodeFrame{ctx.path, n.kind, content});
    placeBody(n, content, ctx);
    if (!n.overlays.empty()) {
        Align where = n.overlayAlignment.value_or(Align::center);
        for (std::size_t i = 0; i < n.overlays.size(); ++i) {
            Ctx oc = ctx;
            oc.path = ctx.path + "/o" + std::to_string(i);
            oc.box = r;
            Size s = measureNode(n.overlays[i], r.w, r.h, oc);
            int hp = horizontalPart(where), vp = verticalPart(where);
            Rect o{r.x + (hp < 0 ? 0 : hp > 0 ? r.w - s.w : (r.w - s.w) / 2), r.y + (vp < 0 ? 0 : vp > 0 ? r.h - s.h : (r.h - s.h) / 2), s.w, s.h};
            place(n.overlays[i], o, oc);
        }
    }
    if (n.helpText && !input_->pressed() && hovered(ctx.path, r)) frames_.tip = std::make_pair(ctx.path, *n.helpText);
}

void Layout::placeText(const Node& n, Rect r, const Ctx& ctx) {
    if (n.text.empty()) return;
    Size ideal = text_.measure(textRun(n, infinity, ctx));
    // A text measured to fit its place is laid out as it was measured, never cut by a rounding.
    TextRun run = textRun(n, ideal.w <= r.w + 0.5f ? infinity : r.w, ctx);
    // Shrunk to fit: the same layout drawn smaller, so no new size of the face is loaded for it.
    float shrink = 1;
    if (ideal.w > r.w + 0.01f && run.lineLimit == 1 && n.look.minimumScale < 1 && ideal.w > 0) {
        shrink = std::max(n.look.minimumScale, r.w / ideal.w);
        run.width = r.w / shrink + 0.01f;
    }
    // Given fewer lines than it needs: the last that fits ends in "…".
    if (text_.measure(run).h * shrink > r.h + 0.5f) run.height = r.h / shrink;
    LaidText laid = text_.lay(run);
    float dy = shrink < 1 ? (1 - shrink) * text_.lineHeight(ctx.font) * 0.8f : 0;
    TextFrame frame;
    frame.text = n.text;
    frame.frame = Rect{r.x + shrink * laid.box.x, r.y + dy + shrink * laid.box.y, shrink * laid.box.w, shrink * laid.box.h};
    frame.parent = ctx.parentBox;
    frame.cut = laid.cut;
    frame.lines = laid.lines;
    frames_.texts.push_back(std::move(frame));
    Paint& p = canvas().paint(Paint::Does::text, Rect{r.x, r.y + dy, 0, 0});
    p.flag = true;
    p.scale = shrink;
    p.colour = rgbaOf(n.look.colour ? *n.look.colour : ctx.colour);
    p.alpha = ctx.alpha;
    p.layout = std::move(laid.layout);
}

void Layout::placeShape(const Node& n, Rect r, const Ctx& ctx) {
    if (r.w <= 0 || r.h <= 0) return;
    float radius = 0;
    switch (n.shape.kind) {
        case ShapeKind::rectangle: radius = 0; break;
        case ShapeKind::roundedRectangle: radius = n.shape.cornerRadius; break;
        case ShapeKind::capsule: case ShapeKind::circle: radius = std::min(r.w, r.h) / 2; break;
    }
    radius = std::min(radius, std::min(r.w, r.h) / 2);
    // Filled, or stroked (a line `width` wide) inside its outline.
    auto shape = [&](Rgba c, float alpha, std::optional<float> width) {
        Paint& p = canvas().paint(Paint::Does::shape, r);
        p.radius = radius;
        p.flag = n.shape.kind == ShapeKind::circle;
        p.colour = c;
        p.alpha = alpha;
        p.stroked = width.has_value();
        p.width = width.value_or(0);
        p.grow = width ? -*width / 2 : 0;
    };
    if (n.shape.glass) {
        // A soft shadow, a milky surface, its tint, and a hairline edge.
        canvas().box(Rect{r.x, r.y + 1, r.w, r.h + 0.5f}, radius, surface::shadow, ctx.alpha * 0.6f);
        shape(surface::card, ctx.alpha, std::nullopt);
        if (n.shape.fill) shape(rgbaOf(*n.shape.fill), ctx.alpha, std::nullopt);
        shape(surface::cardEdge, ctx.alpha, 0.5f);
        return;
    }
    if (n.shape.fill) shape(rgbaOf(*n.shape.fill), ctx.alpha, std::nullopt);
    else if (!n.shape.stroke) shape(rgbaOf(ctx.colour), ctx.alpha, std::nullopt);
    if (n.shape.stroke) shape(rgbaOf(*n.shape.stroke), ctx.alpha, n.shape.strokeWidth);
}

void Layout::placeButton(const Node& n, Rect r, const Ctx& ctx) {
    if (n.children.empty() || r.w <= 0 || r.h <= 0) return;
    hit(ctx.path, r, Hit::Does::press, ctx.enabled, n.control.action, &n);
    if (ctx.enabled && n.control.shortcut == KeyShortcut::defaultAction) frames_.defaultButton = ctx.path;
    if (ctx.enabled && (n.control.shortcut == KeyShortcut::cancelAction || n.control.role == ButtonRole::cancel))
        frames_.cancelButton = ctx.path;
    bool isHovered = ctx.enabled && hovered(ctx.path, r);
    bool pressed = ctx.enabled && isHovered && input_->pressed() == ctx.path;
    pressedFaces_[ctx.path] = Pressed{isHovered, pressed};

    Ctx lc = labelContext(n, ctx);
    const ButtonStyle* style = styleOf(n, ctx);
    if (style && style->look == ButtonStyle::Look::custom && style->makeBody) {
        Node face = style->makeBody(ButtonConfiguration{n.children.front(), pressed, isHovered, ctx.enabled, n.control.role});
        Ctx fc = lc;
        fc.path = ctx.path + "/face";
        place(face, r, fc);
        return;
    }
    using L = ButtonStyle::Look;
    L look = lookOf(n, ctx);
    Canvas paints = canvas();
    buttonFace(paints, look, r, FaceState{isHovered, pressed, ctx.alpha * (ctx.enabled ? 1.f : 0.5f)}, ctx.tint ? *ctx.tint : Colour::accent);
    Chrome ch = chromeOf(look, ctx.size);
    Size l = measureNode(n.children.front(), std::max(0.f, r.w - 2 * ch.padX), infinity, lc);
    Ctx labelCtx = lc;
    if (pressed && (look == L::plain || look == L::borderless || look == L::link)) labelCtx.alpha *= 0.6f;
    labelCtx.path = ctx.path + "/label";
    place(n.children.front(), buttonLabel(look, r, l), labelCtx);
}

void Layout::placeToggle(const Node& n, Rect r, const Ctx& ctx) {
    std::function<void()> flip;
    if (n.control.onToggle) flip = [f = n.control.onToggle, to = !n.control.isOn] { f(to); };
    hit(ctx.path, r, Hit::Does::press, ctx.enabled, std::move(flip), &n);
    bool checkbox = n.control.toggleStyle == ToggleStyle::checkbox;
    SwitchSize sw = switchSize(ctx.size, checkbox);
    Colour accent = n.control.tint ? *n.control.tint : ctx.tint ? *ctx.tint : Colour::accent;
    Canvas paints = canvas();
    toggleFace(paints, checkbox, sw, r, n.control.isOn, accent, ctx.alpha * (ctx.enabled ? 1.f : 0.5f));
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

void Layout::placePicker(const Node& n, Rect r, const Ctx& ctx) {
    Ctx lc = ctx;
    if (!lc.fontSet) lc.font = controlFont(ctx.size);
    if (!ctx.enabled) lc.colour = Colour::tertiary;
    float alpha = ctx.alpha * (ctx.enabled ? 1.f : 0.5f);
    float x = r.x;
    if (!n.control.labelsHidden && !n.children.empty()) {
        Size l = measureNode(n.children.front(), infinity, infinity, lc);
        Ctx pc = lc;
        pc.path = ctx.path + "/label";
        place(n.children.front(), Rect{x, r.y + (r.h - l.h) / 2, l.w, l.h}, pc);
        x += l.w + 8;
    }
    Rect c{x, r.y, std::max(0.f, r.x + r.w - x), r.h};
    auto choose = [&](const std::string& tag) -> std::function<void()> {
        if (!n.control.onSelect) return {};
        return [select = n.control.onSelect, tag] { select(tag); };
    };
    Canvas paints = canvas();
    const std::vector<Rect> places = pickerFace(paints, n.control, ctx.size, c, PickerInk{lc.font, lc.weight, lc.colour, ctx.alpha}, alpha);
    const auto& options = n.control.options;
    if (n.control.pickerStyle == PickerStyle::segmented && !options.empty()) {
        for (std::size_t i = 0; i < places.size(); ++i)
            hit(ctx.path + "/seg" + std::to_string(i), places[i], Hit::Does::press, ctx.enabled, choose(options[i].tag));
        return;
    }
    if (n.control.pickerStyle == PickerStyle::radioGroup || n.control.pickerStyle == PickerStyle::inlineList) {
        for (std::size_t i = 0; i < places.size(); ++i)
            hit(ctx.path + "/opt" + std::to_string(i), places[i], Hit::Does::press, ctx.enabled, choose(options[i].tag));
        return;
    }
    hit(ctx.path, c, Hit::Does::menu, ctx.enabled, input_->pickerLaidOut(MenuSpec{ctx.path, c, options, n.control.selection, n.control.onSelect, lc.font}));
}

void Layout::placeMenu() {
    const Interaction::Menu* open = input_->menuLaidOut();
    if (!open) return;
    const MenuSpec& m = open->spec;
    // Room around the items, as the platform's menus have.
    constexpr float pad = 5, itemPadX = 10, itemPadY = 3;
    float lineH = text_.lineHeight(m.font);
    float itemH = lineH + 2 * itemPadY;
    float widest = m.anchor.w - 2 * pad;
    for (const auto& o : m.options) {
        TextRun run;
        run.text = o.label;
        run.font = m.font;
        widest = std::max(widest, text_.measure(run).w + 2 * itemPadX + 12);
    }
    float w = std::min(widest + 2 * pad, width_);
    float h = itemH * static_cast<float>(m.options.size()) + 2 * pad;
    float x = std::clamp(m.anchor.x, 0.f, std::max(0.f, width_ - w));
    float y = m.anchor.y + m.anchor.h + 2;
    if (std::isfinite(height_) && y + h > height_) y = std::max(0.f, std::min(m.anchor.y - h - 2, height_ - h));
    clips_.push_back(Rect{0, 0, width_, std::isfinite(height_) ? height_ : 1e6f});
    hit("menu/dismiss", Rect{0, 0, width_, std::isfinite(height_) ? height_ : 1e6f}, Hit::Does::dismiss, true, {});
    canvas().box(Rect{x, y + 1, w, h}, 6, Rgba{0, 0, 0, 0.14f}, 1);
    canvas().box(Rect{x, y, w, h}, 6, surface::tooltip, 1);
    canvas().edge(Rect{x, y, w, h}, 6, Rgba{0, 0, 0, 0.12f}, 1, 0.5f);
    const auto& pointer = input_->pointer();
    for (std::size_t i = 0; i < m.options.size(); ++i) {
        Rect item{x + pad, y + pad + itemH * static_cast<float>(i), w - 2 * pad, itemH};
        std::string path = m.path + "/item" + std::to_string(i);
        bool over = open->highlight ? *open->highlight == i : pointer && item.contains(pointer->first, pointer->second);
        if (over) canvas().box(item, 4, rgbaOf(Colour::accent), 0.85f);
        Colour ink = over ? Colour::white : Colour::primary;
        if (m.options[i].tag == m.selection) canvas().symbol("checkmark", item.x + 7, item.y + itemH / 2, 9, rgbaOf(ink), true, 0);
        canvas().label(m.options[i].label, m.font, std::nullopt, item.x + itemPadX + 4, item.y + itemPadY, item.w - itemPadX - 8, ink, 1);
        std::function<void()> pick;
        if (m.onSelect) pick = [select = m.onSelect, tag = m.options[i].tag] { select(tag); };
        hit(path, item, Hit::Does::menuItem, true, std::move(pick));
    }
    clips_.pop_back();
}

// A ring round the control Tab moved to; a field shows its caret instead.
void Layout::placeKeyFocus() {
    if (!input_->keyFocus() || input_->editing()) return;
    const Hit* h = frames_.hitWithPath(*input_->keyFocus());
    if (!h || h->rect.w <= 0 || h->rect.h <= 0) return;
    canvas().edge(Rect{h->rect.x - 1, h->rect.y - 1, h->rect.w + 2, h->rect.h + 2}, 5, rgbaOf(Colour::accent), 0.9f, 2);
}

void Layout::placeTip() {
    const auto& tip = input_->shownTip();
    const auto& pointer = input_->pointer();
    if (!tip || !pointer || input_->menuOpen()) return;
    TextRun run;
    run.text = *tip;
    run.font = Font::caption;
    run.width = std::max(60.f, std::min(240.f, width_ - 12));
    Size s = text_.measure(run);
    float w = s.w + 12, h = s.h + 8;
    float x = std::clamp(pointer->first + 8, 0.f, std::max(0.f, width_ - w));
    float y = pointer->second + 18;
    if (std::isfinite(height_) && y + h > height_) y = std::max(0.f, pointer->second - h - 4);
    canvas().box(Rect{x, y, w, h}, 4, surface::tooltip, 1);
    canvas().edge(Rect{x, y, w, h}, 4, Rgba{0, 0, 0, 0.12f}, 1, 0.5f);
    Paint& p = canvas().paint(Paint::Does::text, Rect{x + 6, y + 4, 0, 0});
    p.colour = rgbaOf(Colour::primary);
    p.layout = text_.lay(run).layout;
}

void Layout::placeField(const Node& n, Rect r, const Ctx& ctx) {
    Ctx lc = ctx;
    if (!lc.fontSet) lc.font = controlFont(ctx.size);
    hit(ctx.path, r, Hit::Does::field, ctx.enabled, {});

    Interaction::Field* focus = input_->fieldLaidOut(ctx.path, n, ctx.enabled);
    const std::string& text = focus ? focus->text : n.text;
    std::string shown = Interaction::shown(text, n.control.secure);
    TextRun run;
    run.text = shown.empty() ? n.control.prompt : shown;
    run.font = lc.font;
    run.weight = lc.weight;
    FieldFace face{text_.lay(run), shown.empty(), lc.colour, focus != nullptr, false, 0};
    if (focus) {
        if (focus->clickX && !shown.empty()) input_->placeCaret(*focus, text_, face.laid, n.control.secure, *focus->clickX - (r.x + fieldPadX));
        focus->clickX.reset();
        if (!shown.empty()) face.caretX = text_.caretAt(face.laid, Interaction::shownAt(focus->text, focus->caret, n.control.secure));
        face.all = focus->all && !shown.empty();
    }
    Canvas paints = canvas();
    fieldFace(paints, r, std::move(face), ctx.alpha * (ctx.enabled ? 1.f : 0.5f), ctx.alpha);
}

void Layout::placeScroll(const Node& n, Rect r, const Ctx& ctx) {
    if (n.children.empty() || r.w <= 0 || r.h <= 0) return;
    const Node& content = n.children.front();
    Ctx inCol = ctx;
    inCol.axis = Axis::vertical;
    inCol.path = ctx.path + "/content";
    Size s = measureNode(content, r.w, infinity, inCol);
    bool overflow = s.h > r.h + 0.5f;
    float width = overflow && n.scroll.showsIndicators ? r.w - scrollBar : r.w;
    if (overflow && width != r.w) s = measureNode(content, width, infinity, inCol);

    auto reported = reportedHeights_.find(ctx.path);
    if (n.scroll.onContentHeight && (reported == reportedHeights_.end() || std::fabs(reported->second - s.h) > 0.25f)) {
        reportedHeights_[ctx.path] = s.h;
        auto tell = n.scroll.onContentHeight;
        float h = s.h;
        input_->later([tell, h] { tell(h); });
    }
    Scrolled& scrolled = scrolled_[ctx.path];
    scrolled.most = std::max(0.f, s.h - r.h);
    scrolled.height = r.h;
    if (scrolled.pastMost != scrolled.most) scrolled.past = 0;
    if (auto want = reveals_.find(ctx.path); want != reveals_.end()) {
        // What was opened shows from its top down, as much of it as fits, with the view's edges between
        // rows. Applied again while the area still grows towards its cap, then dropped.
        Reveal& reveal = want->second;
        const float target = std::min(std::max(scrolled.offset, reveal.bottom - r.h), reveal.top);
        scrolled.offset = rowStop(rows_[ctx.path], target, reveal.top, reveal.bottom, r.h, s.h);
        scrolled.past = std::max(0.f, scrolled.offset - scrolled.most);
        scrolled.pastMost = scrolled.most;
        if (reveal.height == r.h) reveals_.erase(want);
        else reveal.height = r.h;
    }
    scrolled.offset = std::clamp(scrolled.offset, 0.f, scrolled.most + scrolled.past);
    Rect view = meet(r, clips_.back());
    frames_.scrollAreas.emplace_back(ctx.path, view);
    canvas().paint(Paint::Does::clip, r);
    clips_.push_back(view);
    inCol.box = Rect{r.x, r.y - scrolled.offset, std::min(width, s.w), s.h};
    inCol.scroll = ctx.path;
    inCol.scrollTop = r.y - scrolled.offset;
    const std::string outer = std::exchange(inScroll_, ctx.path);
    const float outerTop = std::exchange(inScrollTop_, inCol.scrollTop);
    rows_[ctx.path].clear();
    place(content, Rect{r.x, r.y - scrolled.offset, std::min(width, s.w), s.h}, inCol);
    inScroll_ = outer;
    inScrollTop_ = outerTop;
    clips_.pop_back();
    canvas().paint(Paint::Does::unclip, r);
    if (overflow && n.scroll.showsIndicators) {
        float barH = std::max(20.f, r.h * r.h / s.h);
        float barY = r.y + (r.h - barH) * (scrolled.most > 0 ? std::min(1.f, scrolled.offset / scrolled.most) : 0);
        canvas().box(Rect{r.x + r.w - scrollBar + 1.5f, barY + 1, scrollBar - 3, barH - 2}, (scrollBar - 3) / 2, Rgba{0, 0, 0, 0.22f}, ctx.alpha);
    }
}

void Layout::placeProgress(const Node& n, Rect r, const Ctx& ctx) {
    Colour tint = n.control.tint ? *n.control.tint : ctx.tint ? *ctx.tint : Colour::accent;
    float t = std::chrono::duration<float>(std::chrono::steady_clock::now() - started_).count();
    Canvas paints = canvas();
    progressFace(paints, n.control, r, tint, ctx.alpha, t);
    if (n.control.progressStyle == ProgressStyle::capacity && !n.children.empty()) {
        Ctx inner = ctx;
        inner.path = ctx.path + "/0";
        float room = capacityRoom(r);
        Size s = measureNode(n.children.front(), room, room, inner);
        place(n.children.front(), Rect{r.x + (r.w - s.w) / 2, r.y + (r.h - s.h) / 2, s.w, s.h}, inner);
    }
}

void Layout::placeBody(const Node& n, Rect r, const Ctx& ctx) {
    switch (n.kind) {
        case Kind::empty: case Kind::spacer: case Kind::view: return;
        case Kind::group: {
            if (n.children.empty()) return;
            Ctx c = ctx;
            c.path = ctx.path + "/0";
            place(n.children.front(), r, c);
            return;
        }
        case Kind::text: placeText(n, r, ctx); return;
        case Kind::symbol: {
            Weight w = n.look.weight ? *n.look.weight : ctx.weight ? *ctx.weight : ctx.font.effectiveWeight();
            bool bold = w == Weight::semibold || w == Weight::bold;
            Rgba col = rgbaOf(n.look.colour ? *n.look.colour : ctx.colour).withAlpha(ctx.alpha);
            canvas().symbol(n.text, r.x + r.w / 2, r.y + r.h / 2, ctx.font.pointSize(), col, bold, n.look.rotation);
            return;
        }
        case Kind::image: {
            if (!n.pixels || n.pixels->width <= 0 || n.pixels->height <= 0 || r.w <= 0 || r.h <= 0) return;
            const Pixels& p = *n.pixels;
            if (p.rgba.size() < static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4) return;
            Paint& image = canvas().paint(Paint::Does::image, r);
            image.pixels = n.pixels;
            // A template image: its opacity, in the colour given.
            image.flag = n.look.colour.has_value();
            if (n.look.colour) image.colour = rgbaOf(*n.look.colour);
            image.alpha = ctx.alpha;
            return;
        }
        case Kind::shape: placeShape(n, r, ctx); return;
        case Kind::divider: {
            Paint& line = canvas().paint(Paint::Does::rect, ctx.axis == Axis::horizontal ? Rect{r.x + r.w / 2 - 0.5f, r.y, 1, r.h}
                                                                                : Rect{r.x, r.y + r.h / 2 - 0.5f, r.w, 1});
            line.colour = rgbaOf(Colour::separator);
            line.alpha = ctx.alpha;
            return;
        }
        case Kind::vstack: case Kind::section: case Kind::list: {
            Node header;
            std::vector<const Node*> items = columnItems(n, header);
            float spacing = columnSpacing(n);
            Ctx inCol = ctx;
            inCol.axis = Axis::vertical;
            if (n.layout.alignment) inCol.lines = horizontalPart(*n.layout.alignment);
            const std::vector<Size> sizes = columnSizes(n, items, r.w, inCol);
            float total = 0;
            int stretchers = 0;
            for (std::size_t i = 0; i < items.size(); ++i) {
                total += sizes[i].h + (i ? spacing : 0);
                if (flexible(*items[i], Axis::vertical, Axis::vertical)) ++stretchers;
            }
            float extra = stretchers && r.h > total ? (r.w >= 0 ? (r.h - total) / static_cast<float>(stretchers) : 0) : 0;
            int h = horizontalPart(n.layout.alignment.value_or(Align::center));
            float y = r.y;
            for (std::size_t i = 0; i < items.size(); ++i) {
                Size s = sizes[i];
                if (extra > 0 && flexible(*items[i], Axis::vertical, Axis::vertical)) s.h += extra;
                // Taller than its box: a text given part of a line or more keeps the lines that fit, ending in
                // "…"; an item that fits no longer is left out with those after it, rather than drawn outside.
                if (n.kind != Kind::list && y + s.h > r.y + r.h + 1) {
                    float room = r.y + r.h - y;
                    const Kind k = items[i]->kind;
                    bool column = k == Kind::vstack || k == Kind::hstack || k == Kind::zstack || k == Kind::section || k == Kind::group;
                    if (room < 1 || (k == Kind::text && room < text_.lineHeight(inherit(inCol, *items[i]).font) - 0.5f) ||
                        (k != Kind::text && !column) || items[i]->keptWhole)
                        break;
                    // A stack given what is left drops its own items that don't fit.
                    s.h = room;
                }
                float w = flexible(*items[i], Axis::horizontal, Axis::vertical) ? r.w : std::min(s.w, r.w);
                float x = r.x + (h < 0 ? 0 : h > 0 ? r.w - w : (r.w - w) / 2);
                Ctx c = inCol;
                c.path = ctx.path + "/" + (items[i]->id.empty() ? std::to_string(i) : "#" + items[i]->id);
                addRow(*items[i], y, s.h);
                if (n.kind == Kind::list) {
                    place(*items[i], Rect{x + listInset / 2, y + 4, std::max(0.f, w - listInset), s.h - 8}, c);
                    if (i + 1 < items.size()) {
                        Paint& line = canvas().paint(Paint::Does::rect, Rect{r.x + listInset / 2, y + s.h - 0.5f, std::max(0.f, r.w - listInset), 1});
                        line.colour = rgbaOf(Colour::separator);
                        line.alpha = ctx.alpha;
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
            inRow.lines = -1;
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
                if (n.layout.alignment) c.lines = hp;
                c.path = ctx.path + "/" + std::to_string(i);
                place(*items[i], Rect{r.x + (hp < 0 ? 0 : hp > 0 ? r.w - w : (r.w - w) / 2), r.y + (vp < 0 ? 0 : vp > 0 ? r.h - h : (r.h - h) / 2), w, h}, c);
            }
            return;
        }
        case Kind::button: placeButton(n, r, ctx); return;
        case Kind::toggle: placeToggle(n, r, ctx); return;
        case Kind::picker: placePicker(n, r, ctx); return;
        case Kind::textField: placeField(n, r, ctx); return;
        case Kind::scroll: placeScroll(n, r, ctx); return;
        case Kind::progress: placeProgress(n, r, ctx); return;
        case Kind::fold: {
            if (n.children.empty()) return;
            Size label = measureNode(n.children.front(), std::max(0.f, r.w - 16), infinity, ctx);
            float rowH = std::max(label.h, 16.f);
            std::function<void()> flip;
            if (n.control.onToggle) flip = [f = n.control.onToggle, to = !n.control.isOn] { f(to); };
            hit(ctx.path, Rect{r.x, r.y, r.w, rowH}, Hit::Does::press, ctx.enabled, std::move(flip), &n.children.front());
            if (!inScroll_.empty()) rows_[inScroll_].emplace_back(r.y - inScrollTop_, r.y + rowH - inScrollTop_);
            canvas().symbol("chevron.right", r.x + 6, r.y + rowH / 2, 10, rgbaOf(Colour::secondary).withAlpha(ctx.alpha), true, n.control.isOn ? 90.f : 0.f);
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
            std::vector<float> colW = gridColumns(rows, ctx);
            float colGap = n.layout.columnSpacing.value_or(8), rowGap = defaultSpacing(n);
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
