/*
 * Turns a tree of nodes into the frames of a window: boxes by path, paints, places that take
 * input, and a help tip. Each node is measured under the size offered to it and then placed in the
 * box it got; both walks start from inherit, so they agree on font, colour, size and enabled
 * state. A pass starts in run, which clears the frames, measures and places the root, lets
 * Interaction settle focus, menu and tip, and then draws those three over the tree. What must
 * outlast a pass, such as pending reveals and the last known places of items, is kept by scroll
 * area or path.
 */
#include "Platform/ui/screen/Layout.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Platform/ui/Query.h"
#include "Platform/ui/screen/ControlFaces.h"
#include "Platform/ui/screen/Interaction.h"
#include "Platform/ui/screen/LayoutContext.h"

namespace velto::ui::screen {

namespace laying {

// An infinite size means an axis without a limit. Such an offer has to be passed on as it is, so
// callers test for it before they subtract or clamp.
bool finite(float v) { return std::isfinite(v); }

}  // namespace laying

using namespace laying;

namespace {

// Along one axis of a frame (its fixed side, its most and its least): what it offers its content when
// offered `offered`, and what it takes around content `content`.
float offeredInside(const std::optional<float>& fixed, const std::optional<float>& most, const std::optional<float>& least, float offered) {
    // Offered 500 with a most of 300 gives 300; offered 50 with a least of 100 gives 100. The
    // least is applied last, so it wins when the two conflict. An unlimited offer stays unlimited
    // even when there is a most.
    float c = fixed ? *fixed : offered;
    if (most && finite(c)) c = std::min(c, *most);
    if (least && finite(c)) c = std::max(c, *least);
    return c;
}

float frameTakes(const std::optional<float>& fixed, const std::optional<float>& most, const std::optional<float>& least, float offered,
                 float content) {
    // With a most and a limited offer the frame grows past its content: offered 500, most 300,
    // content 80 takes 300. Under an unlimited offer the same frame takes 80. An infinite most
    // therefore fills whatever limited room is offered.
    float o = content;
    if (fixed) {
        o = *fixed;
    } else if (most) {
        o = finite(offered) ? std::min(offered, *most) : std::min(content, *most);
    }
    // Applied after everything else, so even a fixed side ends up no smaller than the least.
    if (least) o = std::max(o, *least);
    return o;
}

}  // namespace

namespace laying {

// Starts from a copy of the parent's context, so nothing set on a node reaches its siblings.
// Measuring and placing both depend on it; a setting applied in one walk alone would give boxes
// that don't fit what is drawn.
Ctx inherit(const Ctx& parent, const Node& n) {
    Ctx c = parent;
    // A new font drops the weight inherited from above, while a weight given on the same node is
    // applied afterwards and holds. Swapping the two steps would lose that weight.
    if (n.look.font) {
        c.font = *n.look.font;
        c.fontSet = true;
        c.weight.reset();
    }
    if (n.look.weight) c.weight = n.look.weight;
    if (n.look.colour) c.colour = *n.look.colour;
    if (n.look.lineLimit) c.lineLimit = n.look.lineLimit;
    // A text's own alignment comes first. Otherwise a frame aligned to one side hands that side to
    // the lines inside, and a frame centred across leaves the inherited one alone.
    if (n.kind == Kind::text && n.layout.alignment) c.lines = horizontalPart(*n.layout.alignment);
    else if (n.layout.frame && horizontalPart(n.layout.frame->alignment) != 0) c.lines = horizontalPart(n.layout.frame->alignment);
    if (n.control.size) c.size = *n.control.size;
    // A style given on a button itself is kept out of the context, so it isn't passed on to what
    // the button contains.
    if (n.control.buttonStyle && n.kind != Kind::button) c.buttonStyle = n.control.buttonStyle;
    if (n.control.tint) c.tint = n.control.tint;
    // Can only switch off: nothing inside a disabled node can enable itself again.
    c.enabled = c.enabled && !n.isDisabled;
    // Opacity multiplies down the tree: 0.5 inside 0.5 gives 0.25.
    c.alpha *= n.alpha;
    return c;
}

// The pointers lead into n's own children and hold only while that tree stands unchanged. Empty
// children are skipped, so a position in the result may differ from the position among the
// children.
std::vector<const Node*> laidOut(const Node& n) {
    std::vector<const Node*> items;
    for (const Node& c : n.children) {
        if (c.kind != Kind::empty) items.push_back(&c);
    }
    return items;
}

// A spacing of 0 given by the node counts as given; 8 stands in only when there is none.
float defaultSpacing(const Node& n) { return n.layout.spacing ? *n.layout.spacing : 8; }

// Whether n can stretch along `axis` when it lies in a container running along `parent`. The frame
// is asked first: a fixed side settles it as no and an infinite most as yes, whatever is inside. A
// finite most leaves the answer to the node's kind.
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
        // A spacer grows along its container and a divider across it, which is why the container's
        // axis has to be handed down.
        case Kind::spacer: return axis == parent;
        case Kind::divider: return axis != parent;
        case Kind::shape: case Kind::list: return true;
        case Kind::scroll: return true;
        case Kind::textField: return axis == Axis::horizontal;
        case Kind::progress: {
            // Progress with the automatic style counts as a bar only when it has a value.
            bool bar = n.control.progressStyle == ProgressStyle::linear || n.control.progressStyle == ProgressStyle::gauge ||
                       (n.control.progressStyle == ProgressStyle::automatic && n.control.value);
            return bar && axis == Axis::horizontal;
        }
        case Kind::vstack: case Kind::hstack: case Kind::zstack: case Kind::group: case Kind::section: case Kind::fold:
        case Kind::grid: case Kind::gridRow: case Kind::button: {
            // Kinds without a direction of their own pass on the container's. A row holding a
            // spacer, inside a column, stretches horizontally but not vertically.
            Axis own = n.kind == Kind::hstack || n.kind == Kind::gridRow ? Axis::horizontal
                       : n.kind == Kind::vstack || n.kind == Kind::section || n.kind == Kind::fold || n.kind == Kind::grid ? Axis::vertical
                                                                                                                           : parent;
            for (const Node& c : n.children) {
                // Skipped before its frame is looked at, so a spacer doesn't stretch its stack
                // crosswise even with an infinite most on that side.
                if (c.kind == Kind::spacer && own != axis) continue;
                if (flexible(c, axis, own)) return true;
            }
            return false;
        }
        default: return false;
    }
}

// Gives "root/2" for a third item without an id and "root/#name" for one with an id. An id keeps
// the path steady when siblings come, go or change order, and the mark keeps an id of "2" apart
// from index 2. Siblings sharing an id would share a path, and lookups by path return the first.
std::string itemPath(const Ctx& ctx, const Node& item, std::size_t i) {
    return ctx.path + "/" + (item.id.empty() ? std::to_string(i) : "#" + item.id);
}

// Rectangles that don't touch give a size of 0, never a negative one: spans 0 to 10 and 20 to 30
// meet in a width of 0 at 20. Callers must test the size, since the corner still has a value.
Rect meet(Rect a, Rect b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return Rect{x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

}  // namespace laying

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
        // Padding comes off the offer and is added back to the result: offered 100 with 12 on both
        // sides, the body is offered 76, and a body of 50 makes 74. Padding wider than the offer
        // offers 0 rather than a negative size.
        Size s = measureBody(n, finite(w) ? std::max(0.f, w - padW) : w, finite(h) ? std::max(0.f, h - padH) : h, ctx);
        return Size{s.w + padW, s.h + padH, s.baseline + pad.top};
    }
    const Frame& f = *n.layout.frame;
    // The padding lies inside the frame: a fixed width of 100 with 12 on both sides leaves 76 for
    // the body.
    float cw = offeredInside(f.width, f.maxWidth, f.minWidth, w);
    float ch = offeredInside(f.height, f.maxHeight, f.minHeight, h);
    Size in = measureBody(n, finite(cw) ? std::max(0.f, cw - padW) : cw, finite(ch) ? std::max(0.f, ch - padH) : ch, ctx);
    in.w += padW;
    in.h += padH;
    in.baseline += pad.top;

    float ow = frameTakes(f.width, f.maxWidth, f.minWidth, w, in.w);
    float oh = frameTakes(f.height, f.maxHeight, f.minHeight, h, in.h);
    // The baseline moves with the content as the frame aligns it. Content 20 high, centred in a
    // frame of 40, moves down by 10, so a baseline at 15 becomes 25.
    int v = verticalPart(f.alignment);
    float dy = v < 0 ? 0 : v > 0 ? oh - in.h : (oh - in.h) / 2;
    return Size{ow, oh, in.baseline + dy};
}

Size Layout::measureBody(const Node& n, float w, float h, const Ctx& ctx) {
    switch (n.kind) {
        case Kind::empty: return {};
        // A group stands for its first child alone. placeBody makes the same choice, and the two
        // have to stay alike.
        case Kind::group: {
            if (n.children.empty()) return {};
            return measureNode(n.children.front(), w, h, ctx);
        }
        case Kind::text: return measureText(n, w, ctx);
        case Kind::symbol: {
            float pt = ctx.font.pointSize();
            // At 20 points the box is 23 by 23 with the baseline at 19.
            return Size{pt * 1.15f, pt * 1.15f, pt * 0.95f};
        }
        case Kind::image: {
            if (!n.pixels) return {};
            // One pixel takes one point, and the image stands on the baseline with its bottom
            // edge.
            return Size{static_cast<float>(n.pixels->width), static_cast<float>(n.pixels->height), static_cast<float>(n.pixels->height)};
        }
        // A shape takes all it is offered and has no size of its own, so along an unlimited axis
        // it measures 0 unless a frame gives it a side.
        case Kind::shape: return Size{finite(w) ? w : 0, finite(h) ? h : 0, 0};
        case Kind::spacer: {
            // This is only the least length; flexible is what marks a spacer as able to grow.
            // Across the stack it takes nothing.
            float len = n.layout.minLength.value_or(8);
            return ctx.axis == Axis::vertical ? Size{0, len, len} : Size{len, 0, 0};
        }
        case Kind::divider: {
            // In a row the line stands upright and takes the height offered, or 16 when that is
            // unlimited.
            if (ctx.axis == Axis::horizontal) return Size{1, finite(h) ? h : 16, 16};
            return Size{finite(w) ? w : 0, 1, 1};
        }
        case Kind::vstack: case Kind::section: case Kind::list: return measureColumn(n, w, h, ctx);
        case Kind::hstack: case Kind::gridRow: return measureRow(n, w, h, ctx);
        case Kind::zstack: return measureLayers(n, w, h, ctx);
        case Kind::button: case Kind::toggle: case Kind::picker: case Kind::textField: case Kind::progress: return measureControl(n, w, h, ctx);
        case Kind::fold: return measureFold(n, w, ctx);
        case Kind::scroll: return measureScroll(n, w, h, ctx);
        case Kind::grid: return measureGrid(n, w, ctx);
        case Kind::view: return {};
    }
    return {};
}

// ---------------------------------------------------------------- placing

const Hit* Frames::hitAt(float x, float y) const {
    // Searched from the end because what was added later lies on top: a menu's items are found
    // before the controls they cover.
    for (auto it = hits.rbegin(); it != hits.rend(); ++it)
        if (it->rect.contains(x, y)) return &*it;
    return nullptr;
}

// The result points into hits, so it holds only until the list changes, as it does at the next
// pass.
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
    // Set for the length of the pass alone. hit doesn't need it, but place, hovered and the menu,
    // ring and tip steps read it, so they may run only between here and the end of run.
    input_ = &input;
    width_ = width;
    height_ = height;
    frames_ = Frames{};
    // The window's own box stays at the bottom of the stack, so hit and hovered can count on a
    // last clip being there. Whoever pushes one has to pop it.
    clips_.assign(1, Rect{0, 0, width, height});
    input.passStarts();
    Ctx ctx;
    ctx.path = "root";
    ctx.box = ctx.parentBox = Rect{0, 0, width, height};
    // The height is offered as unlimited, so the root takes the height it needs, which may exceed
    // the window's. The width is cut to the window's when placing.
    Size s = measureNode(root, width, infinity, ctx);
    place(root, Rect{0, 0, std::min(s.w, width), s.h}, ctx);
    // A reveal waits only for a scroll area still laid out.
    auto shown = [this](const std::string& area) {
        return std::any_of(frames_.scrollAreas.begin(), frames_.scrollAreas.end(), [&](const auto& a) { return a.first == area; });
    };
    std::erase_if(reveals_, [&](const auto& reveal) { return !shown(reveal.first); });
    std::erase_if(rows_, [&](const auto& rows) { return !shown(rows.first); });
    // An area that goes away and comes back starts afresh: its items have no earlier place, so
    // none of them counts as moved.
    std::erase_if(placedAt_, [&](const auto& placed) { return !shown(placed.first); });
    // Has to come after the whole tree is placed and before the three steps below, which read the
    // focus, menu and tip it settles. The menu then adds its hits after the tree's and so takes
    // the pointer first.
    input.treeLaidOut(frames_);
    placeKeyFocus();
    placeMenu();
    placeTip();
    input_ = nullptr;
    return frames_;
}

Canvas Layout::canvas() { return Canvas(frames_, text_); }

void Layout::hit(const std::string& path, Rect r, Hit::Does does, bool enabled, std::function<void()> action, const Node* named) {
    // Only the part inside the current clip takes the pointer, so a control half scrolled away
    // can't be pressed where it doesn't show.
    Rect shown = meet(r, clips_.back());
    // Hidden by a scroll area, it still takes the keys' focus, which scrolls it into view.
    if ((shown.w <= 0 || shown.h <= 0) && inScroll_.empty()) return;
    // The top and bottom are kept uncut and measured from inScrollTop_, so they remain known for a
    // control out of view: at y 30 with inScrollTop_ at -120, the top is 150. The name is the
    // label given for access, else the node's text, and empty when no node is passed.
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

// Cut by the same clip as in hit, so hover and press agree on which part counts.
bool Layout::hovered(const std::string& path, Rect r) const { return input_->hovered(path, meet(r, clips_.back())); }

void Layout::place(const Node& n, Rect r, const Ctx& parent) {
    Ctx ctx = inherit(parent, n);
    ctx.parentBox = parent.box;
    // Measuring doesn't look at either of these, so a hidden or fully clear node keeps its room
    // but leaves no paint, hit or frame, and neither does anything inside it.
    if (n.isHidden || ctx.alpha <= 0) return;
    // The shift comes after measuring, so neighbours stay where they are while the node's
    // backgrounds, content, overlays and hits all move with it.
    r.x += n.layout.offsetX;
    r.y += n.layout.offsetY;
    if (n.opensInPlace) {
        // The first sight of a path only records its state; a reveal needs a change from closed to
        // open between passes. Closed, open, open asks for one reveal, at the second pass. Closing
        // is recorded too, so opening again reveals again.
        auto [was, first] = opened_.try_emplace(ctx.path, *n.opensInPlace);
        // Opened by the user, not laid out open from the start: its scroll area brings it into view.
        if (!first && !was->second && *n.opensInPlace && !ctx.scroll.empty())
            reveals_[ctx.scroll] = Reveal{r.y - ctx.scrollTop, r.y + r.h - ctx.scrollTop};
        was->second = *n.opensInPlace;
    }
    if (n.revealedWhenMoved && !n.id.empty() && !ctx.scroll.empty()) {
        // Paths are compared, not positions. As itemPath puts the id in place of the index, a new
        // order among the same siblings isn't a move, while going under another parent is. A first
        // sight finds an empty string and asks for nothing.
        std::string& was = placedAt_[ctx.scroll][n.id];
        // Moved since it was last laid out: the view goes where it went, not where it was.
        if (!was.empty() && was != ctx.path) reveals_[ctx.scroll] = Reveal{r.y - ctx.scrollTop, r.y + r.h - ctx.scrollTop};
        was = ctx.path;
    }
    // Backgrounds: the last one given lies furthest back.
    for (std::size_t i = n.backgrounds.size(); i-- > 0;) {
        // A background gets the node's whole box, padding included, and a path of its own so that
        // its hits and state don't mix with those of the content.
        Ctx bc = ctx;
        bc.path = ctx.path + "/b" + std::to_string(i);
        bc.box = r;
        place(n.backgrounds[i], r, bc);
    }
    Rect inner = r;
    if (n.layout.frame) {
        const Frame& f = *n.layout.frame;
        const Insets& pad = n.layout.padding;
        // The box may be larger than the content, so the body is measured again within it to be
        // aligned. In a box 200 wide, a body of 60 with 10 of padding on both sides makes 80,
        // which starts 60 in when centred and 120 in when aligned to the right.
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
            // One child that can stretch is enough to give the content the full side; without this
            // a row with a spacer would stay at its least width, and the spacer would have nothing
            // to push against.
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
    // Children placed with this context see the box without padding as their parentBox, while
    // backgrounds and overlays get the whole box.
    ctx.box = content;
    frames_.nodes.push_back(NodeFrame{ctx.path, n.kind, content});
    placeBody(n, content, ctx);
    if (!n.overlays.empty()) {
        Align where = n.overlayAlignment.value_or(Align::center);
        for (std::size_t i = 0; i < n.overlays.size(); ++i) {
            Ctx oc = ctx;
            oc.path = ctx.path + "/o" + std::to_string(i);
            oc.box = r;
            // Offered the node's box but not held to it: an overlay 50 wide, centred on a node 40
            // wide, sticks out by 5 on both sides.
            Size s = measureNode(n.overlays[i], r.w, r.h, oc);
            int hp = horizontalPart(where), vp = verticalPart(where);
            Rect o{r.x + (hp < 0 ? 0 : hp > 0 ? r.w - s.w : (r.w - s.w) / 2), r.y + (vp < 0 ? 0 : vp > 0 ? r.h - s.h : (r.h - s.h) / 2), s.w, s.h};
            place(n.overlays[i], o, oc);
        }
    }
    // Only a candidate: a later node under the pointer replaces it, and Interaction decides after
    // the pass whether it shows.
    if (n.helpText && !input_->pressed() && hovered(ctx.path, r)) frames_.tip = std::make_pair(ctx.path, *n.helpText);
}

void Layout::placeShape(const Node& n, Rect r, const Ctx& ctx) {
    if (r.w <= 0 || r.h <= 0) return;
    float radius = 0;
    switch (n.shape.kind) {
        case ShapeKind::rectangle: radius = 0; break;
        case ShapeKind::roundedRectangle: radius = n.shape.cornerRadius; break;
        case ShapeKind::capsule: case ShapeKind::circle: radius = std::min(r.w, r.h) / 2; break;
    }
    // Held to half the shorter side: in a box of 40 by 20, a radius of 15 becomes 10.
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
        // A line is drawn centred on its path, so the path is drawn in by half the width: a stroke
        // of 4 moves in by 2 and its outer edge meets the outline.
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
    // With neither fill nor stroke the shape takes the inherited colour; with a stroke alone its
    // inside stays empty. The stroke comes last, over the fill.
    if (n.shape.fill) shape(rgbaOf(*n.shape.fill), ctx.alpha, std::nullopt);
    else if (!n.shape.stroke) shape(rgbaOf(ctx.colour), ctx.alpha, std::nullopt);
    if (n.shape.stroke) shape(rgbaOf(*n.shape.stroke), ctx.alpha, n.shape.strokeWidth);
}

void Layout::placeMenu() {
    const Interaction::Menu* open = input_->menuLaidOut();
    if (!open) return;
    const MenuSpec& m = open->spec;
    // Room around the items, as the platform's menus have.
    constexpr float pad = 5, itemPadX = 10, itemPadY = 3;
    float lineH = text_.lineHeight(m.font);
    float itemH = lineH + 2 * itemPadY;
    // Starts from the picker's own width, so the menu is at least as wide as what opened it,
    // unless the window is narrower.
    float widest = m.anchor.w - 2 * pad;
    for (const auto& o : m.options) {
        TextRun run;
        run.text = o.label;
        run.font = m.font;
        // The extra 12 makes room for the check mark. A label 80 wide needs an item of 112; its
        // text starts 14 in and has 94 to run.
        widest = std::max(widest, text_.measure(run).w + 2 * itemPadX + 12);
    }
    float w = std::min(widest + 2 * pad, width_);
    float h = itemH * static_cast<float>(m.options.size()) + 2 * pad;
    // The inner max keeps the upper bound from falling below 0, as clamp needs its bounds in
    // order.
    float x = std::clamp(m.anchor.x, 0.f, std::max(0.f, width_ - w));
    float y = m.anchor.y + m.anchor.h + 2;
    // Goes above the picker when there is no room below: in a window 400 high, a picker at 350
    // that is 20 high would put a menu of 100 at 372, so it goes to 248. If it doesn't fit above
    // either, it starts at the top edge.
    if (std::isfinite(height_) && y + h > height_) y = std::max(0.f, std::min(m.anchor.y - h - 2, height_ - h));
    clips_.push_back(Rect{0, 0, width_, std::isfinite(height_) ? height_ : 1e6f});
    // Covers the window and has to be added before the items: hitAt searches from the end, so an
    // item wins and a press anywhere else dismisses the menu.
    hit("menu/dismiss", Rect{0, 0, width_, std::isfinite(height_) ? height_ : 1e6f}, Hit::Does::dismiss, true, {});
    canvas().box(Rect{x, y + 1, w, h}, 6, Rgba{0, 0, 0, 0.14f}, 1);
    canvas().box(Rect{x, y, w, h}, 6, surface::tooltip, 1);
    canvas().edge(Rect{x, y, w, h}, 6, Rgba{0, 0, 0, 0.12f}, 1, 0.5f);
    const auto& pointer = input_->pointer();
    for (std::size_t i = 0; i < m.options.size(); ++i) {
        Rect item{x + pad, y + pad + itemH * static_cast<float>(i), w - 2 * pad, itemH};
        std::string path = m.path + "/item" + std::to_string(i);
        // Once the arrow keys have marked an option, the pointer no longer decides which one is
        // lit.
        bool over = open->highlight ? *open->highlight == i : pointer && item.contains(pointer->first, pointer->second);
        if (over) canvas().box(item, 4, rgbaOf(Colour::accent), 0.85f);
        Colour ink = over ? Colour::white : Colour::primary;
        if (m.options[i].tag == m.selection) canvas().symbol("checkmark", item.x + 7, item.y + itemH / 2, 9, rgbaOf(ink), true, 0);
        canvas().label(m.options[i].label, m.font, std::nullopt, item.x + itemPadX + 4, item.y + itemPadY, item.w - itemPadX - 8, ink, 1);
        std::function<void()> pick;
        // Copies the callback and the tag, because the action runs after the event is handled,
        // when this menu may already be gone.
        if (m.onSelect) pick = [select = m.onSelect, tag = m.options[i].tag] { select(tag); };
        hit(path, item, Hit::Does::menuItem, true, std::move(pick));
    }
    clips_.pop_back();
}

// A ring round the control Tab moved to; a field shows its caret instead.
void Layout::placeKeyFocus() {
    if (!input_->keyFocus() || input_->editing()) return;
    const Hit* h = frames_.hitWithPath(*input_->keyFocus());
    // A control scrolled out of view keeps the focus but has an empty box here, so it gets no
    // ring.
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
    // Lines wrap at 240, or sooner in a narrow window: at 200 wide they get 188, which with 12 of
    // padding just fits. The 60 keeps a tiny window from squeezing the text to nothing.
    run.width = std::max(60.f, std::min(240.f, width_ - 12));
    Size s = text_.measure(run);
    float w = s.w + 12, h = s.h + 8;
    float x = std::clamp(pointer->first + 8, 0.f, std::max(0.f, width_ - w));
    float y = pointer->second + 18;
    // Moves above the pointer when the tip would pass the bottom: in a window 400 high, with the
    // pointer at 390 and a tip 24 high, it goes to 362. No hit is added, so the tip doesn't take
    // clicks from what it covers.
    if (std::isfinite(height_) && y + h > height_) y = std::max(0.f, pointer->second - h - 4);
    canvas().box(Rect{x, y, w, h}, 4, surface::tooltip, 1);
    canvas().edge(Rect{x, y, w, h}, 4, Rgba{0, 0, 0, 0.12f}, 1, 0.5f);
    Paint& p = canvas().paint(Paint::Does::text, Rect{x + 6, y + 4, 0, 0});
    p.colour = rgbaOf(Colour::primary);
    p.layout = text_.lay(run).layout;
}

void Layout::placeBody(const Node& n, Rect r, const Ctx& ctx) {
    // Each kind has to go to the counterpart of the routine that measured it, since the box passed
    // in rests on that measure.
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
            // Pixels take 4 bytes each, so an image of 16 by 16 needs 1024; a shorter buffer is
            // not painted, as reading it would run past its end. The sides are widened before
            // multiplying so the product doesn't overflow an int.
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
            // The line stays 1 point thick in the middle of its box, even when a frame makes the
            // box larger: in a column, a box 21 high has it from 10 to 11.
            Paint& line = canvas().paint(Paint::Does::rect, ctx.axis == Axis::horizontal ? Rect{r.x + r.w / 2 - 0.5f, r.y, 1, r.h}
                                                                                : Rect{r.x, r.y + r.h / 2 - 0.5f, r.w, 1});
            line.colour = rgbaOf(Colour::separator);
            line.alpha = ctx.alpha;
            return;
        }
        case Kind::vstack: case Kind::section: case Kind::list: placeColumn(n, r, ctx); return;
        case Kind::hstack: case Kind::gridRow: placeRow(n, r, ctx); return;
        case Kind::zstack: placeLayers(n, r, ctx); return;
        case Kind::button: placeButton(n, r, ctx); return;
        case Kind::toggle: placeToggle(n, r, ctx); return;
        case Kind::picker: placePicker(n, r, ctx); return;
        case Kind::textField: placeField(n, r, ctx); return;
        case Kind::scroll: placeScroll(n, r, ctx); return;
        case Kind::progress: placeProgress(n, r, ctx); return;
        case Kind::fold: placeFold(n, r, ctx); return;
        case Kind::grid: placeGrid(n, r, ctx); return;
    }
}

}  // namespace velto::ui::screen
