// Stacks: a column (a stack, a section, a list) shares its height among its items, a row its width, layers
// lie over one another, and a fold shows its content under its label while open.

#include <algorithm>

#include "Platform/ui/screen/ControlFaces.h"
#include "Platform/ui/screen/Layout.h"
#include "Platform/ui/screen/LayoutContext.h"

namespace velto::ui::screen {

using namespace laying;

namespace {

// A list's rows are inset by half of this on each side.
constexpr float listInset = 16;

// A column's rows; a titled section shows its title as the first row, held in `header`.
std::vector<const Node*> columnItems(const Node& n, Node& header) {
    // `items` may point at the caller's `header`, so that node has to outlive the list; both
    // callers keep the two in the same scope.
    std::vector<const Node*> items = laidOut(n);
    if (n.kind == Kind::section && !n.text.empty()) {
        header = Text(n.text).font(Font::subheadline, Weight::semibold).colour(Colour::secondary);
        items.insert(items.begin(), &header);
    }
    return items;
}

float columnSpacing(const Node& n) {
    // List rows have no gap between them; their extra 8 points of height do that work.
    if (n.kind == Kind::list) return 0;
    return n.kind == Kind::section ? n.layout.spacing.value_or(4) : defaultSpacing(n);
}

// A box of the size proposed where the offered box has no bound.
Rect boundedBy(Rect box, Size size) { return Rect{box.x, box.y, finite(box.w) ? box.w : size.w, finite(box.h) ? box.h : size.h}; }

}  // namespace

// ---------------------------------------------------------------- columns

// A column's items measured at the width they are laid out at: a list's rows sit inset from its edges and
// take 8 points more height.
std::vector<Size> Layout::columnSizes(const Node& n, const std::vector<const Node*>& items, float w, const Ctx& inCol) {
    const float inset = n.kind == Kind::list ? listInset : 0;
    std::vector<Size> sizes;
    sizes.reserve(items.size());
    for (const Node* item : items) {
        // The inset comes off the width before measuring and goes back on after it, so the sizes
        // returned are those of whole rows. In a list 200 wide, an item is measured at 184, and
        // one of 184 by 20 counts as 200 by 28. A width without bound is passed on as it is.
        Size c = measureNode(*item, finite(w) ? std::max(0.f, w - inset) : w, infinity, inCol);
        if (n.kind == Kind::list) {
            c.h += 8;
            c.w += inset;
        }
        sizes.push_back(c);
    }
    return sizes;
}

// Measuring and placing both come through here, so they follow the same rules. It adds up the
// natural sizes for the column's own size, then walks down the box handing out frames. The size
// counts the items at full height, even those that the walk shortens or leaves out.
Layout::Proposal Layout::proposeColumn(const Node& n, const std::vector<const Node*>& items, Rect box, const Ctx& ctx, const Ctx& inCol) {
    const float spacing = columnSpacing(n);
    const std::vector<Size> sizes = columnSizes(n, items, box.w, inCol);
    Proposal p;
    Size& s = p.size;
    bool anyFlexW = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Size& c = sizes[i];
        if (i == 0) s.baseline = c.baseline;
        s.w = std::max(s.w, c.w);
        s.h += c.h + (i ? spacing : 0);
        anyFlexW = anyFlexW || flexible(*items[i], Axis::horizontal, Axis::vertical);
    }
    // One item that stretches sideways makes the column take the width offered; otherwise it is as
    // wide as its widest item, up to that width.
    if (anyFlexW && finite(box.w)) s.w = box.w;
    if (finite(box.w)) s.w = std::min(s.w, box.w);
    if (finite(box.h) && box.h > s.h && flexible(n, Axis::vertical, ctx.axis)) s.h = box.h;

    const Rect r = boundedBy(box, s);
    float total = 0;
    int stretchers = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        total += sizes[i].h + (i ? spacing : 0);
        if (flexible(*items[i], Axis::vertical, Axis::vertical)) ++stretchers;
    }
    // Spare height is split evenly among the stretching items: a total of 100 in a box of 160 with
    // two of them gives 30 more to each. With no bound on the height, the box is as tall as the
    // items and nothing is spare.
    float extra = stretchers && r.h > total ? (r.w >= 0 ? (r.h - total) / static_cast<float>(stretchers) : 0) : 0;
    int h = horizontalPart(n.layout.alignment.value_or(Align::center));
    float y = r.y;
    for (std::size_t i = 0; i < items.size(); ++i) {
        Size c = sizes[i];
        if (extra > 0 && flexible(*items[i], Axis::vertical, Axis::vertical)) c.h += extra;
        // Taller than its box: a text given part of a line or more keeps the lines that fit, ending in
        // "…"; an item that fits no longer is left out with those after it, rather than drawn outside.
        if (n.kind != Kind::list && y + c.h > r.y + r.h + 1) {
            float room = r.y + r.h - y;
            const Kind k = items[i]->kind;
            bool column = k == Kind::vstack || k == Kind::hstack || k == Kind::zstack || k == Kind::section || k == Kind::group;
            // With 30 points left, a 50 point text whose lines are 17 high is cut to 30, and so is
            // a nested stack, unless marked `keptWhole`. Other kinds end the walk here.
            if (room < 1 || (k == Kind::text && room < text_.lineHeight(inherit(inCol, *items[i]).font) - 0.5f) ||
                (k != Kind::text && !column) || items[i]->keptWhole)
                break;
            // A stack given what is left drops its own items that don't fit.
            c.h = room;
        }
        float w = flexible(*items[i], Axis::horizontal, Axis::vertical) ? r.w : std::min(c.w, r.w);
        float x = r.x + (h < 0 ? 0 : h > 0 ? r.w - w : (r.w - w) / 2);
        // A band is the row's whole height, a frame the place of the item in it. A list row 28
        // high at y 0 has a band from 0 to 28 and a frame from 4 to 24. The two lists stay the
        // same length, which may be less than the number of items.
        p.bands.emplace_back(y, c.h);
        p.frames.push_back(n.kind == Kind::list ? Rect{x + listInset / 2, y + 4, std::max(0.f, w - listInset), c.h - 8} : Rect{x, y, w, c.h});
        y += c.h + spacing;
    }
    return p;
}

Size Layout::measureColumn(const Node& n, float w, float h, const Ctx& ctx) {
    Node header;
    std::vector<const Node*> items = columnItems(n, header);
    Ctx inCol = ctx;
    inCol.axis = Axis::vertical;
    return proposeColumn(n, items, Rect{0, 0, w, h}, ctx, inCol).size;
}

void Layout::placeColumn(const Node& n, Rect r, const Ctx& ctx) {
    Node header;
    std::vector<const Node*> items = columnItems(n, header);
    Ctx inCol = ctx;
    inCol.axis = Axis::vertical;
    if (n.layout.alignment) inCol.lines = horizontalPart(*n.layout.alignment);
    const Proposal p = proposeColumn(n, items, r, ctx, inCol);
    // Runs over the frames, not the items, since items at the end may have been left out.
    for (std::size_t i = 0; i < p.frames.size(); ++i) {
        const auto [y, h] = p.bands[i];
        Ctx c = inCol;
        c.path = itemPath(ctx, *items[i], i);
        addRow(*items[i], y, h);
        place(*items[i], p.frames[i], c);
        // A line goes between rows, not after the last, and straddles the boundary by half a point
        // on either side.
        if (n.kind == Kind::list && i + 1 < items.size()) {
            Paint& line = canvas().paint(Paint::Does::rect, Rect{r.x + listInset / 2, y + h - 0.5f, std::max(0.f, r.w - listInset), 1});
            line.colour = rgbaOf(Colour::separator);
            line.alpha = ctx.alpha;
        }
    }
}

// ---------------------------------------------------------------- rows

std::vector<float> Layout::rowWidths(const std::vector<const Node*>& items, float w, float spacing, const Ctx& ctx) {
    // Works out a width for each item, in item order. First come the ideal widths, measured
    // without bounds; then any room left over goes to the flexible items, or, when the row is too
    // narrow, the items are squeezed in the steps below.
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
        // The flexible items grow by equal amounts, not to equal widths: in 200 points, a fixed 60
        // with flexible 40 and 20 leaves 80, so they become 80 and 60.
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
    // Narrowest first, so that what a small item leaves unused raises the share of the wider ones
    // after it.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return ideal[a] < ideal[b]; });
    float left = std::max(0.f, avail);
    std::size_t remaining = count;
    for (std::size_t i : order) {
        // `remaining` starts at the full count, flexible items included, which keeps a share back
        // for them. In 100 points with fixed 20 and 70 and a flexible 60, the offers are 33.3 and
        // 40, giving 20 and 40, and the flexible one gets the last 40.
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
        // Had the flexible item above wanted just 25, 15 points would be spare, and the fixed 70
        // would go from 40 to 55.
        float more = std::min(spare, ideal[i] - widths[i]);
        widths[i] += more;
        spare -= more;
    }
    return widths;
}

// Widths are settled first, since an item's height can depend on the width it gets, as with
// wrapped text. Heights and the shared baseline follow, then frames from left to right.
Layout::Proposal Layout::proposeRow(const Node& n, const std::vector<const Node*>& items, Rect box, const Ctx& ctx, const Ctx& inRow) {
    const float spacing = defaultSpacing(n);
    const std::vector<float> widths = rowWidths(items, box.w, spacing, ctx);
    std::vector<Size> sizes;
    sizes.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) sizes.push_back(measureNode(*items[i], widths[i], box.h, inRow));

    Proposal p;
    float above = 0, below = 0, tallest = 0, width = 0;
    const Align align = n.layout.alignment.value_or(Align::center);
    const bool baselines = n.layout.alignment == Align::firstTextBaseline;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Size& c = sizes[i];
        width += widths[i] + (i ? spacing : 0);
        tallest = std::max(tallest, c.h);
        above = std::max(above, c.baseline);
        below = std::max(below, c.h - c.baseline);
    }
    // Lined up on baselines, a row can be taller than its tallest item: one 20 high with its
    // baseline at 15 and one 30 high with it at 10 need 15 + 20 = 35.
    float height = baselines ? above + below : tallest;
    float baseline = baselines ? above : 0;
    if (!baselines) {
        // The first text's baseline, as placed by the row's alignment.
        int v = verticalPart(align);
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Size& c = sizes[i];
            float dy = v < 0 ? 0 : v > 0 ? height - c.h : (height - c.h) / 2;
            baseline = dy + c.baseline;
            // Without a text in the row, the loop runs out and the last item's baseline stands.
            if (items[i]->kind == Kind::text) break;
        }
    }
    p.size = Size{width, height, baseline};

    const Rect r = boundedBy(box, p.size);
    float x = r.x;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Size& s = sizes[i];
        float h = flexible(*items[i], Axis::vertical, Axis::horizontal) ? r.h : std::min(s.h, r.h);
        float y = r.y;
        if (align == Align::firstTextBaseline) {
            y = r.y + above - s.baseline;
        } else {
            int v = verticalPart(align);
            y = r.y + (v < 0 ? 0 : v > 0 ? r.h - h : (r.h - h) / 2);
        }
        p.frames.push_back(Rect{x, y, widths[i], h});
        x += widths[i] + spacing;
    }
    return p;
}

Size Layout::measureRow(const Node& n, float w, float h, const Ctx& ctx) {
    Ctx inRow = ctx;
    inRow.axis = Axis::horizontal;
    return proposeRow(n, laidOut(n), Rect{0, 0, w, h}, ctx, inRow).size;
}

void Layout::placeRow(const Node& n, Rect r, const Ctx& ctx) {
    std::vector<const Node*> items = laidOut(n);
    Ctx inRow = ctx;
    inRow.axis = Axis::horizontal;
    // A negative part means the left edge, so the alignment of a column around the row doesn't
    // carry into it.
    inRow.lines = -1;
    const Proposal p = proposeRow(n, items, r, ctx, inRow);
    for (std::size_t i = 0; i < items.size(); ++i) {
        Ctx c = inRow;
        c.path = itemPath(ctx, *items[i], i);
        place(*items[i], p.frames[i], c);
    }
}

// ---------------------------------------------------------------- layers

Layout::Proposal Layout::proposeLayers(const Node& n, const std::vector<const Node*>& items, Rect box, const Ctx& ctx) {
    // The size is that of the largest layer, and the frames are then aligned within it, or within
    // the box where that is bounded. A shape without a frame of its own has no say in the size and
    // is stretched to it: behind a text of 80 by 20 it becomes 80 by 20.
    std::vector<Size> sizes;
    sizes.reserve(items.size());
    Proposal p;
    for (const Node* c : items) {
        Size cs = sizes.emplace_back(measureNode(*c, box.w, box.h, ctx));
        // Skipped after its size is stored, so that `sizes` keeps the same indices as `items`.
        if (c->kind == Kind::shape && c->layout.frame == std::nullopt) continue;
        p.size.w = std::max(p.size.w, cs.w);
        p.size.h = std::max(p.size.h, cs.h);
        p.size.baseline = std::max(p.size.baseline, cs.baseline);
    }
    const Rect r = boundedBy(box, p.size);
    const Align align = n.layout.alignment.value_or(Align::center);
    const int hp = horizontalPart(align), vp = verticalPart(align);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Size& s = sizes[i];
        bool stretch = items[i]->kind == Kind::shape && !items[i]->layout.frame;
        float w = stretch || flexible(*items[i], Axis::horizontal, ctx.axis) ? r.w : std::min(s.w, r.w);
        float h = stretch || flexible(*items[i], Axis::vertical, ctx.axis) ? r.h : std::min(s.h, r.h);
        p.frames.push_back(Rect{r.x + (hp < 0 ? 0 : hp > 0 ? r.w - w : (r.w - w) / 2), r.y + (vp < 0 ? 0 : vp > 0 ? r.h - h : (r.h - h) / 2), w, h});
    }
    return p;
}

Size Layout::measureLayers(const Node& n, float w, float h, const Ctx& ctx) { return proposeLayers(n, laidOut(n), Rect{0, 0, w, h}, ctx).size; }

void Layout::placeLayers(const Node& n, Rect r, const Ctx& ctx) {
    std::vector<const Node*> items = laidOut(n);
    const Proposal p = proposeLayers(n, items, r, ctx);
    for (std::size_t i = 0; i < items.size(); ++i) {
        Ctx c = ctx;
        if (n.layout.alignment) c.lines = horizontalPart(*n.layout.alignment);
        c.path = ctx.path + "/" + std::to_string(i);
        place(*items[i], p.frames[i], c);
    }
}

// ---------------------------------------------------------------- folds

Size Layout::measureFold(const Node& n, float w, const Ctx& ctx) {
    // The label gives up 16 points at its left to the chevron, and its row is at least 16 high.
    // Open, a label 20 high over content 50 high makes 20 + 4 + 50 = 74. `placeFold` uses the same
    // 16 and 4, and the two must change together.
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

void Layout::placeFold(const Node& n, Rect r, const Ctx& ctx) {
    if (n.children.empty()) return;
    Size label = measureNode(n.children.front(), std::max(0.f, r.w - 16), infinity, ctx);
    float rowH = std::max(label.h, 16.f);
    std::function<void()> flip;
    // Holds its own copy of the handler and the state to switch to, so a press doesn't need the
    // node again.
    if (n.control.onToggle) flip = [f = n.control.onToggle, to = !n.control.isOn] { f(to); };
    hit(ctx.path, Rect{r.x, r.y, r.w, rowH}, Hit::Does::press, ctx.enabled, std::move(flip), &n.children.front());
    // Recorded in the scroll content's own coordinates, which don't change as it scrolls. With the
    // view at y 100 scrolled by 40, `inScrollTop_` is 60, and a fold drawn at 130 is kept as 70.
    if (!inScroll_.empty()) rows_[inScroll_].emplace_back(r.y - inScrollTop_, r.y + rowH - inScrollTop_);
    canvas().symbol("chevron.right", r.x + 6, r.y + rowH / 2, 10, rgbaOf(Colour::secondary).withAlpha(ctx.alpha), true, n.control.isOn ? 90.f : 0.f);
    Ctx lc = ctx;
    lc.path = ctx.path + "/label";
    // A label lower than 16 points is centred in its row, level with the chevron.
    place(n.children.front(), Rect{r.x + 16, r.y + (rowH - label.h) / 2, label.w, label.h}, lc);
    if (n.control.isOn && n.children.size() > 1) {
        Ctx cc = ctx;
        cc.axis = Axis::vertical;
        cc.path = ctx.path + "/content";
        Size s = measureNode(n.children[1], r.w, infinity, cc);
        place(n.children[1], Rect{r.x, r.y + rowH + 4, std::min(r.w, s.w), s.h}, cc);
    }
}

}  // namespace velto::ui::screen
