/*
 * Measures text by fixed-width arithmetic and looks up where the parts of a laid-out tree ended
 * up. Both measure and lay break a run through fakeLines, so size, line count and cut flag agree
 * with each other. LaidOut::lay resolves a tree into shown and runs the layout on it; the lookups
 * read the frames of that run, so it has to come first. The frame lookups record a test failure
 * when nothing matches, while textOf and controlNamed return null and leave that to the caller.
 */
#include "tests/support/layout/LaidOut.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <utility>
#include <vector>

namespace velto::test {

using ui::screen::Rect;

namespace {

struct FakeLines {
    std::vector<std::string> shown;
    bool cut = false;
};

float wordsWidth(const std::string& s) { return static_cast<float>(s.size()) * FakeText::charWidth; }

// Words go on a line while they fit; a run given a line limit or a height keeps the lines that fit.
FakeLines fakeLines(const ui::screen::TextRun& run, float lineHeight) {
    FakeLines out;
    // Reading by >> splits at any whitespace, so newlines and repeated spaces in the text count as
    // one space.
    std::istringstream words(run.text);
    std::string word, line;
    while (words >> word) {
        // At width 60, "hello world" needs 11 * 6 = 66 and breaks in two; at 66 it stays whole. A
        // single word wider than the run is never split, and an infinite width never breaks.
        if (!line.empty() && std::isfinite(run.width) && wordsWidth(line + " " + word) > run.width + 0.01f) {
            out.shown.push_back(line);
            line = word;
        } else {
            line = line.empty() ? word : line + " " + word;
        }
    }
    if (!line.empty()) out.shown.push_back(line);
    std::size_t most = run.lineLimit > 0 ? static_cast<std::size_t>(run.lineLimit) : out.shown.size();
    if (std::isfinite(run.height)) most = std::min(most, std::max<std::size_t>(1, static_cast<std::size_t>((run.height + 0.5f) / lineHeight)));
    if (out.shown.size() > most) {
        out.shown.resize(most);
        out.cut = true;
    }
    return out;
}

// A cut line ends in "…" and fills the width it was given.
float fakeLineWidth(const FakeLines& l, std::size_t i, const ui::screen::TextRun& run) {
    return l.cut && i + 1 == l.shown.size() && std::isfinite(run.width) ? run.width : wordsWidth(l.shown[i]);
}

bool near(float a, float b) { return std::fabs(a - b) < 0.01f; }

std::string shownRect(Rect r) {
    std::ostringstream out;
    out << "{" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << "}";
    return out.str();
}

}  // namespace

ui::screen::Size FakeText::measure(const ui::screen::TextRun& run) const {
    const float lineH = lineHeight(run.font);
    const FakeLines l = fakeLines(run, lineH);
    float widest = 0;
    for (std::size_t i = 0; i < l.shown.size(); ++i) widest = std::max(widest, fakeLineWidth(l, i, run));
    // Empty text has no width but is still one line tall.
    return ui::screen::Size{run.text.empty() ? 0 : widest, lineH * static_cast<float>(std::max<std::size_t>(1, l.shown.size())), lineH * 0.8f};
}

ui::screen::LaidText FakeText::lay(const ui::screen::TextRun& run) const {
    const ui::screen::Size s = measure(run);
    const FakeLines l = fakeLines(run, lineHeight(run.font));
    ui::screen::LaidText laid;
    laid.box = Rect{0, 0, s.w, s.h};
    laid.lines = static_cast<int>(std::max<std::size_t>(1, l.shown.size()));
    laid.cut = l.cut;
    return laid;
}

// Rounds down to the character containing x: 15 / 6 gives 2. A negative x gives 0, and the text's
// length sets no upper bound.
FakeText::Under FakeText::under(const ui::screen::LaidText&, float x) const {
    return Under{static_cast<std::size_t>(std::max(0.f, x) / charWidth), 0};
}

float FakeText::caretAt(const ui::screen::LaidText&, std::size_t at) const { return static_cast<float>(at) * charWidth; }

const ui::screen::Frames& LaidOut::lay(ui::Node tree, float width, float height) {
    // The tree is kept while its frames are asked about: the frames' actions point into it.
    shown = ui::resolve(std::move(tree), store, environment);
    return layout.run(shown, width, height, input);
}

Rect LaidOut::frameOf(const std::string& path) const {
    const ui::screen::NodeFrame* f = layout.frames().frameOf(path);
    // EXPECT_NE records the failure and carries on, so the return below still has to handle null.
    EXPECT_NE(f, nullptr) << "nothing laid out at " << path;
    return f ? f->frame : Rect{-1, -1, -1, -1};
}

Rect LaidOut::frameOfIdentity(const std::string& id) const {
    // The "/#" makes the whole last step match: "ok" finds "a/#ok" but neither "a/#book" nor
    // "a/#ok/b".
    const std::string last = "/#" + id;
    for (const auto& f : layout.frames().nodes)
        if (f.path.size() >= last.size() && f.path.compare(f.path.size() - last.size(), last.size(), last) == 0) return f.frame;
    ADD_FAILURE() << "nothing laid out with the identity " << id;
    return Rect{-1, -1, -1, -1};
}

const ui::screen::TextFrame* LaidOut::textOf(const std::string& words) const {
    for (const auto& t : layout.frames().texts)
        if (t.text == words) return &t;
    return nullptr;
}

const ui::screen::Hit* LaidOut::controlNamed(const std::string& name) const {
    for (const auto& h : layout.frames().hits)
        if (h.name == name) return &h;
    return nullptr;
}

::testing::AssertionResult inside(Rect inner, Rect outer) {
    // Touching edges count as inside.
    if (inner.x >= outer.x - 0.01f && inner.y >= outer.y - 0.01f && inner.x + inner.w <= outer.x + outer.w + 0.01f &&
        inner.y + inner.h <= outer.y + outer.h + 0.01f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << shownRect(inner) << " lies outside " << shownRect(outer);
}

::testing::AssertionResult sameRect(Rect got, Rect want) {
    if (near(got.x, want.x) && near(got.y, want.y) && near(got.w, want.w) && near(got.h, want.h)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << shownRect(got) << " instead of " << shownRect(want);
}

}  // namespace velto::test
