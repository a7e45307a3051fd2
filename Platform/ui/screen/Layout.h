#pragma once
// The layout pass: measures a node tree in points the way the platform's stacks share space, gives every
// node its frame and every text its lines, and leaves behind what the renderer paints (in order) and what
// the interaction hit-tests: the places that take presses, the scroll areas, the buttons Return and Escape
// press. It reads the interaction's state (hover, press, focus, the open menu) and keeps what outlives a
// pass: scroll offsets, parts to bring into view, the heights told to the views. Main loop only.
// Each container kind is a unit of its own (StackLayout, GridLayout, ScrollLayout, TextLayout), the
// controls are placed over their faces (ControlLayout, ControlFaces.h).

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/ui/Node.h"
#include "Platform/ui/screen/Palette.h"
#include "Platform/ui/screen/TextMeasure.h"

namespace velto::ui::screen {

class Canvas;
class Interaction;

// Where a text was laid out: the box of its lines, the box of the node it sits in, how many lines, and
// whether the lines shown end in "…" (some of the text is cut).
struct TextFrame {
    std::string text;
    Rect frame;
    Rect parent;
    bool cut = false;
    int lines = 0;
};

// A node's frame: the box of its content (inside its padding), by the node's identity path.
struct NodeFrame {
    std::string path;
    Kind kind = Kind::empty;
    Rect frame;
};

// One thing to paint, in the order the pass left them. Boxes are rounded rectangles; centred things (discs,
// circles, arcs, spinners, symbols) take their centre from `rect.x` and `rect.y`.
struct Paint {
    enum class Does {
        box,      // filled
        edge,     // a line `width` wide inside the box
        rect,     // a plain filled rectangle
        disc,     // filled, `radius`
        circle,   // a ring `width` wide on `radius`
        arc,      // from `from` to `to` radians clockwise, butt ends
        spinner,  // eight spokes, the `lead`-th darkest
        shape,    // a node's shape: a box or (`flag`) a circle of `radius`, grown by `grow`, filled or stroked `width` wide
        text,     // `layout` at the box's corner; `flag`: moved there and scaled by `scale`
        symbol,   // `name`, `radius` points high, turned `to` degrees; `flag`: bold
        image,    // `pixels` in the box; `flag`: a template in `colour`
        clip,     // what follows is clipped to the box, until the matching `unclip`
        unclip,
    };
    Does does = Does::box;
    Rect rect;
    float radius = 0;
    Rgba colour;
    float alpha = 1;
    float width = 0;
    float grow = 0;
    float from = 0, to = 0;
    float scale = 1;
    bool flag = false;
    bool stroked = false;
    int lead = 0;
    std::string name;
    LayoutPtr layout;
    std::shared_ptr<const Pixels> pixels;
};

// A place that takes the pointer's presses.
struct Hit {
    enum class Does { press, field, menu, menuItem, dismiss };
    std::string path;
    // What shows of it (empty when a scroll area hides it all), and where it lies in its scroll area's
    // content, when it lies in one.
    Rect rect;
    std::string scroll;
    float top = 0, bottom = 0;
    Does does = Does::press;
    bool enabled = true;
    std::function<void()> action;
    // What the control is called (its spoken label, else its words), to tell it from another that takes
    // its path.
    std::string name;
};

// What a pop-up picker offers, where it was laid out.
struct MenuSpec {
    std::string path;
    Rect anchor;
    std::vector<PickerOption> options;
    std::string selection;
    std::function<void(const std::string&)> onSelect;
    Font font = Font::body;
};

// What one pass left.
struct Frames {
    std::vector<Paint> paints;
    std::vector<NodeFrame> nodes;
    std::vector<TextFrame> texts;
    std::vector<Hit> hits;
    // The scroll areas, by path, each with the part of the window it shows.
    std::vector<std::pair<std::string, Rect>> scrollAreas;
    // The help tip of what the pointer is over, with the path of the node that gives it.
    std::optional<std::pair<std::string, std::string>> tip;
    // The buttons Return and Escape press.
    std::optional<std::string> defaultButton;
    std::optional<std::string> cancelButton;

    const Hit* hitAt(float x, float y) const;
    const Hit* hitWithPath(const std::string& path) const;
    const NodeFrame* frameOf(const std::string& path) const;
};

class Layout {
public:
    explicit Layout(const TextMeasure& text);

    // Size in points the tree takes when offered `width` points (and `height`, or none).
    Size measure(const Node& root, float width, float height = infinity);
    // Lays the tree out in a box of `width` by `height` points, then what shows over it: the keys' focus
    // ring, the open menu and the help tip.
    const Frames& run(const Node& root, float width, float height, Interaction& input);
    const Frames& frames() const { return frames_; }
    // The paints were drawn: their layouts go until the next pass.
    void painted() { std::vector<Paint>().swap(frames_.paints); }

    // The wheel moved `area`'s view by `dy` lines; whether it moved.
    bool scroll(const std::string& area, float dy);
    // The keys' focus went to what lies from `top` to `bottom` in `area`'s content: when it doesn't show
    // whole, the next pass brings the row holding it into view.
    void bringIntoView(const std::string& area, float top, float bottom);
    // A part was opened since the scroll area it lies in was laid out: laying out again brings it into view.
    bool revealWaiting() const { return !reveals_.empty(); }

    struct Context;

private:
    Size measureNode(const Node& n, float w, float h, const Context& ctx);
    Size measureBody(const Node& n, float w, float h, const Context& ctx);
    void place(const Node& n, Rect r, const Context& ctx);
    void placeBody(const Node& n, Rect r, const Context& ctx);

    // What a container gives its children when offered `box` (whose sides may be infinite when it is
    // measured): the size it takes, and each child's frame in the order it places them, in the box; a
    // column's items each also take a band of it (a list's row, before its inset), and a scroll area's
    // content may be taller than the area. Measuring keeps the size, placing the frames; each asks once.
    struct Proposal {
        Size size;
        std::vector<Rect> frames;
        std::vector<std::pair<float, float>> bands;
        bool overflow = false;
    };

    // Stacks (StackLayout.cpp): columns (stacks, sections, lists), rows (stacks, a grid's rows), layers, folds.
    Proposal proposeColumn(const Node& n, const std::vector<const Node*>& items, Rect box, const Context& ctx, const Context& inCol);
    Proposal proposeRow(const Node& n, const std::vector<const Node*>& items, Rect box, const Context& ctx, const Context& inRow);
    Proposal proposeLayers(const Node& n, const std::vector<const Node*>& items, Rect box, const Context& ctx);
    std::vector<float> rowWidths(const std::vector<const Node*>& items, float w, float spacing, const Context& ctx);
    std::vector<Size> columnSizes(const Node& n, const std::vector<const Node*>& items, float w, const Context& inCol);
    Size measureColumn(const Node& n, float w, float h, const Context& ctx);
    Size measureRow(const Node& n, float w, float h, const Context& ctx);
    Size measureLayers(const Node& n, float w, float h, const Context& ctx);
    Size measureFold(const Node& n, float w, const Context& ctx);
    void placeColumn(const Node& n, Rect r, const Context& ctx);
    void placeRow(const Node& n, Rect r, const Context& ctx);
    void placeLayers(const Node& n, Rect r, const Context& ctx);
    void placeFold(const Node& n, Rect r, const Context& ctx);

    // Grids (GridLayout.cpp).
    Proposal proposeGrid(const Node& n, const std::vector<const Node*>& rows, Rect box, const Context& ctx);
    std::vector<float> gridColumns(const std::vector<const Node*>& rows, const Context& ctx);
    Size measureGrid(const Node& n, float w, const Context& ctx);
    void placeGrid(const Node& n, Rect r, const Context& ctx);

    // Scroll areas (ScrollLayout.cpp).
    Proposal proposeScroll(const Node& content, Rect box, bool indicators, const Context& inCol);
    Size measureScroll(const Node& n, float w, float h, const Context& ctx);
    void placeScroll(const Node& n, Rect r, const Context& ctx);

    // Texts (TextLayout.cpp).
    TextRun textRun(const Node& n, float w, const Context& ctx) const;
    Size measureText(const Node& n, float w, const Context& ctx);
    void placeText(const Node& n, Rect r, const Context& ctx);

    // Controls, over their faces (ControlFaces.h).
    Size measureControl(const Node& n, float w, float h, const Context& ctx);
    void placeButton(const Node& n, Rect r, const Context& ctx);
    void placeToggle(const Node& n, Rect r, const Context& ctx);
    void placePicker(const Node& n, Rect r, const Context& ctx);
    void placeField(const Node& n, Rect r, const Context& ctx);
    void placeProgress(const Node& n, Rect r, const Context& ctx);
    void placeShape(const Node& n, Rect r, const Context& ctx);
    void placeKeyFocus();
    void placeMenu();
    void placeTip();
    void hit(const std::string& path, Rect r, Hit::Does does, bool enabled, std::function<void()> action, const Node* named = nullptr);
    // Notes an item of a column as a row of the scroll area being laid out.
    void addRow(const Node& item, float y, float h);
    bool hovered(const std::string& path, Rect r) const;

    // Painting, in order.
    Canvas canvas();

    struct Pressed {
        bool hovered = false;
        bool pressed = false;
    };
    struct Scrolled {
        float offset = 0;
        float most = 0;
        float height = 0;
        // How far past the content's end a reveal took the view, so that no row shows cut; kept while the
        // content keeps its height (`most`), until the wheel moves the view.
        float past = 0;
        float pastMost = 0;
    };
    // The rows of a scroll area's content (top and bottom of each item of a column, in the content): the
    // last pass's, and this one's as it is laid out.
    using Rows = std::vector<std::pair<float, float>>;
    // A part opened in a scroll area, to be brought into view: its top and bottom in the area's content,
    // and the area's height when it was last brought, none before.
    struct Reveal {
        float top = 0, bottom = 0;
        std::optional<float> height = std::nullopt;
    };

    const TextMeasure& text_;
    Interaction* input_ = nullptr;
    Frames frames_;
    float width_ = 0, height_ = 0;
    // By identity path: custom faces are measured with the last pass's hover and press.
    std::map<std::string, Pressed> pressedFaces_;
    std::map<std::string, float> reportedHeights_;
    std::map<std::string, Scrolled> scrolled_;
    // By identity path: whether each part that opens in place was open at its last pass.
    std::map<std::string, bool> opened_;
    // By scroll area's path.
    std::map<std::string, Reveal> reveals_;
    // By scroll area's path, then identity: where each part revealed when it moves was last laid out.
    std::map<std::string, std::map<std::string, std::string>> placedAt_;
    std::map<std::string, Rows> rows_;
    // The scroll area being laid out, and where its content begins.
    std::string inScroll_;
    float inScrollTop_ = 0;
    std::vector<Rect> clips_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

}  // namespace velto::ui::screen
