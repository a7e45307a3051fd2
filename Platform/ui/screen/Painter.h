#pragma once
// Lays out and draws a node tree with Dear ImGui, every frame: sizes in points are measured
// the way the platform's stacks share space, then everything is drawn at those places. The
// user's clicks and edits become the tree's actions, run after the frame.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ui/Node.h"
#include "Platform/ui/screen/FontBook.h"

struct ImVec2;

namespace velto::ui::screen {

struct Size {
    float w = 0, h = 0;
    // Distance from the top to the first line of text's baseline.
    float baseline = 0;
};

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
};

class Painter {
public:
    explicit Painter(const FontBook& fonts) : fonts_(fonts) {}

    // Size in points the tree takes when offered `width` points (and `height`, or none).
    Size measure(const Node& root, float width, float height = infinity);
    // Draws the tree in the current ImGui window with its top-left corner at `originPx`.
    void draw(const Node& root, float originX, float originY, float width, float height);
    // What the user asked for during the last frame, in order.
    std::vector<std::function<void()>> takeActions();

    struct Context;

private:
    Size measureNode(const Node& n, float w, float h, const Context& ctx);
    Size measureBody(const Node& n, float w, float h, const Context& ctx);
    void place(const Node& n, Rect r, const Context& ctx);
    void drawBody(const Node& n, Rect r, const Context& ctx);

    Size measureText(const Node& n, float w, const Context& ctx);
    void drawText(const Node& n, Rect r, const Context& ctx);
    std::vector<float> rowWidths(const std::vector<const Node*>& items, float w, float spacing, const Context& ctx);
    void drawButton(const Node& n, Rect r, const Context& ctx);
    void drawToggle(const Node& n, Rect r, const Context& ctx);
    void drawPicker(const Node& n, Rect r, const Context& ctx);
    void drawField(const Node& n, Rect r, const Context& ctx);
    void drawScroll(const Node& n, Rect r, const Context& ctx);
    void drawProgress(const Node& n, Rect r, const Context& ctx);
    void drawShape(const Node& n, Rect r, const Context& ctx);

    float px(float points) const { return points * fonts_.scale(); }
    float sx(float x) const { return originX_ + x * fonts_.scale(); }
    float sy(float y) const { return originY_ + y * fonts_.scale(); }
    void later(std::function<void()> action) { actions_.push_back(std::move(action)); }

    struct Interaction {
        bool hovered = false;
        bool pressed = false;
    };

    const FontBook& fonts_;
    float originX_ = 0, originY_ = 0;
    std::vector<std::function<void()>> actions_;
    // By identity path: custom faces are measured with the last frame's hover and press.
    std::map<std::string, Interaction> interactions_;
    std::map<std::string, float> reportedHeights_;
};

}  // namespace velto::ui::screen
