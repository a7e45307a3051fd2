// Texts: a run measured at the width offered, wrapped or cut to it, and laid out once for drawing as it
// was measured.

#include <algorithm>

#include "Platform/ui/screen/ControlFaces.h"
#include "Platform/ui/screen/Layout.h"
#include "Platform/ui/screen/LayoutContext.h"

namespace velto::ui::screen {

using namespace laying;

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

}  // namespace velto::ui::screen
