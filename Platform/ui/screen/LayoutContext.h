#pragma once
// What the layout's units share: what a node takes from the nodes around it, and the rules every
// container reads its children by (which take what room is offered, which are laid out at all).

#include <optional>
#include <string>
#include <vector>

#include "Platform/ui/Node.h"
#include "Platform/ui/screen/Layout.h"

namespace velto::ui::screen {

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

namespace laying {

using Ctx = Layout::Context;

bool finite(float v);
Ctx inherit(const Ctx& parent, const Node& n);
// A node's children but the empty ones.
std::vector<const Node*> laidOut(const Node& n);
// Whether a node takes whatever room it is offered along `axis`, in a stack along `parent`.
bool flexible(const Node& n, Axis axis, Axis parent);
float defaultSpacing(const Node& n);
// The path of a stack's `i`-th item: by its identity when it has one.
std::string itemPath(const Ctx& ctx, const Node& item, std::size_t i);
// The part of `a` inside `b`.
Rect meet(Rect a, Rect b);

}  // namespace laying
}  // namespace velto::ui::screen
