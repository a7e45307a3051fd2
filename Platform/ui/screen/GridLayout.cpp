// Grids: rows of cells in shared columns, each column as wide as its widest cell; a row that isn't a
// grid row spans them all.

#include <algorithm>
#include <numeric>

#include "Platform/ui/screen/Layout.h"
#include "Platform/ui/screen/LayoutContext.h"

namespace velto::ui::screen {

using namespace laying;

// As many columns as the longest row has cells (a row that isn't a grid row counts as one), each as wide
// as its widest cell's ideal width.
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

// The frames go row by row: a grid row's cells, else the row itself.
Layout::Proposal Layout::proposeGrid(const Node& n, const std::vector<const Node*>& rows, Rect box, const Ctx& ctx) {
    const std::vector<float> colW = gridColumns(rows, ctx);
    const std::size_t columns = colW.size();
    const float colGap = n.layout.columnSpacing.value_or(8), rowGap = defaultSpacing(n);
    float width = std::accumulate(colW.begin(), colW.end(), 0.f) + colGap * static_cast<float>(columns ? columns - 1 : 0);
    const float rowWidth = finite(box.w) ? box.w : width;
    Proposal p;
    float height = 0;
    float y = box.y;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i]->kind != Kind::gridRow) {
            Size s = measureNode(*rows[i], rowWidth, infinity, ctx);
            height += s.h + (i ? rowGap : 0);
            p.frames.push_back(Rect{box.x, y, std::min(rowWidth, s.w), s.h});
            y += s.h + rowGap;
            continue;
        }
        auto cells = laidOut(*rows[i]);
        std::vector<Size> sizes;
        sizes.reserve(cells.size());
        float rowH = 0;
        for (std::size_t j = 0; j < cells.size(); ++j) rowH = std::max(rowH, sizes.emplace_back(measureNode(*cells[j], colW[j], infinity, ctx)).h);
        height += rowH + (i ? rowGap : 0);
        float x = box.x;
        for (std::size_t j = 0; j < cells.size(); ++j) {
            p.frames.push_back(Rect{x, y + (rowH - sizes[j].h) / 2, std::min(colW[j], sizes[j].w), sizes[j].h});
            x += colW[j] + colGap;
        }
        y += rowH + rowGap;
    }
    if (finite(box.w)) width = std::min(width, box.w);
    p.size = Size{width, height, 0};
    return p;
}

Size Layout::measureGrid(const Node& n, float w, const Ctx& ctx) { return proposeGrid(n, laidOut(n), Rect{0, 0, w, infinity}, ctx).size; }

void Layout::placeGrid(const Node& n, Rect r, const Ctx& ctx) {
    std::vector<const Node*> rows = laidOut(n);
    const Proposal p = proposeGrid(n, rows, r, ctx);
    std::size_t next = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Ctx rc = ctx;
        rc.path = ctx.path + "/" + std::to_string(i);
        if (rows[i]->kind != Kind::gridRow) {
            place(*rows[i], p.frames[next++], rc);
            continue;
        }
        auto cells = laidOut(*rows[i]);
        for (std::size_t j = 0; j < cells.size(); ++j) {
            Ctx cc = rc;
            cc.path = rc.path + "/" + std::to_string(j);
            place(*cells[j], p.frames[next++], cc);
        }
    }
}

}  // namespace velto::ui::screen
