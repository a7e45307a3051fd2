// Scroll areas: a view of its content as tall as the area is given, moved by the wheel and by what asks
// to be brought into view, with the rows of its content kept so that no stop cuts one.

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include "Platform/ui/screen/ControlFaces.h"
#include "Platform/ui/screen/Interaction.h"
#include "Platform/ui/screen/Layout.h"
#include "Platform/ui/screen/LayoutContext.h"

namespace velto::ui::screen {

using namespace laying;

namespace {

// The scroll bar's width, points.
constexpr float scrollBar = 7;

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

// The content is measured at the area's width, and again beside the scroll bar when it is taller.
Layout::Proposal Layout::proposeScroll(const Node& content, Rect box, bool indicators, const Ctx& inCol) {
    Size s = measureNode(content, box.w, infinity, inCol);
    Proposal p;
    p.size = Size{finite(box.w) ? box.w : s.w, finite(box.h) ? box.h : s.h, s.baseline};
    p.overflow = s.h > box.h + 0.5f;
    float width = p.overflow && indicators ? box.w - scrollBar : box.w;
    if (p.overflow && width != box.w) s = measureNode(content, width, infinity, inCol);
    p.frames.push_back(Rect{box.x, box.y, std::min(width, s.w), s.h});
    return p;
}

Size Layout::measureScroll(const Node& n, float w, float h, const Ctx& ctx) {
    if (n.children.empty()) return {};
    Ctx inCol = ctx;
    inCol.axis = Axis::vertical;
    return proposeScroll(n.children.front(), Rect{0, 0, w, h}, n.scroll.showsIndicators, inCol).size;
}

void Layout::placeScroll(const Node& n, Rect r, const Ctx& ctx) {
    if (n.children.empty() || r.w <= 0 || r.h <= 0) return;
    const Node& content = n.children.front();
    Ctx inCol = ctx;
    inCol.axis = Axis::vertical;
    inCol.path = ctx.path + "/content";
    const Proposal p = proposeScroll(content, r, n.scroll.showsIndicators, inCol);
    const Rect laid = p.frames.front();
    const Size s{laid.w, laid.h, 0};
    const bool overflow = p.overflow;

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
    inCol.box = Rect{laid.x, laid.y - scrolled.offset, laid.w, laid.h};
    inCol.scroll = ctx.path;
    inCol.scrollTop = r.y - scrolled.offset;
    const std::string outer = std::exchange(inScroll_, ctx.path);
    const float outerTop = std::exchange(inScrollTop_, inCol.scrollTop);
    rows_[ctx.path].clear();
    place(content, inCol.box, inCol);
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

}  // namespace velto::ui::screen
