#pragma once
// A view laid out as the screen lays it out, with a fake face instead of Pango's: every character is 6
// points wide and every line as tall as its font's size, so where each part sits can be worked out by
// hand and asserted by its frame rather than only by the tree.

#include <gtest/gtest.h>

#include <string>

#include "Platform/ui/Environment.h"
#include "Platform/ui/Node.h"
#include "Platform/ui/Scene.h"
#include "Platform/ui/ViewState.h"
#include "Platform/ui/screen/Interaction.h"
#include "Platform/ui/screen/Layout.h"
#include "Platform/ui/screen/TextMeasure.h"

namespace velto::test {

class FakeText final : public ui::screen::TextMeasure {
public:
    static constexpr float charWidth = 6;

    ui::screen::Size measure(const ui::screen::TextRun& run) const override;
    float lineHeight(const ui::Font& font) const override { return font.pointSize(); }
    ui::screen::LaidText lay(const ui::screen::TextRun& run) const override;
    Under under(const ui::screen::LaidText& text, float x) const override;
    float caretAt(const ui::screen::LaidText& text, std::size_t at) const override;
};

// Lays a tree out (its views built first, their state kept from one laying to the next) and answers
// where its parts went.
struct LaidOut {
    FakeText text;
    ui::screen::Layout layout{text};
    ui::screen::Interaction input{layout};
    ui::StateStore store;
    // What the views are built in.
    ui::Environment environment;
    // The tree last laid out, its views built.
    ui::Node shown;

    const ui::screen::Frames& lay(ui::Node tree, float width, float height = 2000);
    const ui::screen::Frames& frames() const { return layout.frames(); }

    // The frame of the node at `path`; a failure, and a box at -1, when nothing was laid out there.
    ui::screen::Rect frameOf(const std::string& path) const;
    // The frame of the first node given `id` as its identity, wherever it stands.
    ui::screen::Rect frameOfIdentity(const std::string& id) const;
    // Where `words` were laid out; none when they weren't.
    const ui::screen::TextFrame* textOf(const std::string& words) const;
    // The place that takes presses of the control called `name`; none when there is no such.
    const ui::screen::Hit* controlNamed(const std::string& name) const;
};

// Whether `inner` lies inside `outer`, give or take a hundredth of a point.
::testing::AssertionResult inside(ui::screen::Rect inner, ui::screen::Rect outer);
::testing::AssertionResult sameRect(ui::screen::Rect got, ui::screen::Rect want);

}  // namespace velto::test
