#pragma once
// Lays out and draws a node tree with Cairo and Pango: sizes in points are measured the way the
// platform's stacks share space, then everything is drawn at those places. Input comes in as it arrives
// (pointer, buttons, wheel, keys, text) and is matched against what the last drawing put where: hover and
// press by a node's identity path, the wheel for scroll areas, a caret and editing for text fields, and
// open menus. The actions it asks for are run by the window, in order, once the event is handled.

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ui/Node.h"
#include "Platform/ui/screen/FontBook.h"

typedef struct _cairo cairo_t;

namespace velto::ui::screen {

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    bool contains(float px, float py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

// Where the last drawing put a text: its laid-out lines, and the box of the node it sits in.
struct TextFrame {
    std::string text;
    Rect frame;
    Rect parent;
    // Whether the lines shown end in "…" (some of the text is cut).
    bool cut = false;
};

enum class Key { backspace, del, left, right, up, down, home, end, enter, escape, tab, backTab, space, copy, paste, cut, selectAll };

class Painter {
public:
    // `now` gives seconds on a clock that never goes back (a steady one when none is given): help tips wait on it.
    explicit Painter(const FontBook& fonts, std::function<double()> now = {});

    // How long the pointer rests on a control before its help tip shows, in seconds.
    static constexpr double tipDelay = 1.0;

    // Size in points the tree takes when offered `width` points (and `height`, or none).
    Size measure(const Node& root, float width, float height = infinity);
    // Draws the tree on `cr` (in points: the caller scales it to its pixels) in a box of `width` by
    // `height` points.
    void draw(cairo_t* cr, const Node& root, float width, float height);
    // What the user asked for since the last call, in order.
    std::vector<std::function<void()>> takeActions();

    // ---- Input, in points from the window's top-left corner. Each returns whether the window should draw again.
    bool pointerMoved(float x, float y);
    bool pointerLeft();
    bool buttonDown(float x, float y);
    bool buttonUp(float x, float y);
    bool wheel(float x, float y, float dy);
    bool key(Key key);
    bool type(char32_t character);
    // The text of the focused field, for copying; none when no field has the focus or it hides its text.
    std::optional<std::string> copyText() const;
    bool paste(const std::string& text);
    // Drops the pointer's hover and press (the window ignores the mouse).
    void forgetPointer();
    // The window lost the focus: no field keeps it.
    void blur();

    const std::vector<TextFrame>& textFrames() const { return textFrames_; }
    // The scroll areas the last drawing placed, by path, each with the part of the window it shows.
    const std::vector<std::pair<std::string, Rect>>& scrollAreas() const { return scrollAreas_; }
    // A part was opened since the scroll area it lies in was drawn: drawing again brings it into view.
    bool revealWaiting() const { return !reveals_.empty(); }
    bool editing() const { return focus_.has_value(); }
    bool menuOpen() const { return menu_.has_value(); }
    // Whether Escape does something here: closes an open menu, leaves an edited field or presses the
    // cancel button the last drawing placed.
    bool takesEscape() const;
    // The control Tab moved to, by its identity path; none while the pointer was used last.
    const std::optional<std::string>& keyFocus() const { return keyFocus_; }
    // The help tip the last drawing showed.
    const std::optional<std::string>& shownTip() const { return shownTip_; }
    // When, on the `now` clock, a drawing would show the tip of the control under the resting pointer.
    std::optional<double> tipDue() const;

    // The most a text field holds, in bytes.
    static constexpr std::size_t fieldLimit = 2047;

    struct Context;

private:
    Size measureNode(const Node& n, float w, float h, const Context& ctx);
    Size measureBody(const Node& n, float w, float h, const Context& ctx);
    void place(const Node& n, Rect r, const Context& ctx);
    void drawBody(const Node& n, Rect r, const Context& ctx);

    TextRun textRun(const Node& n, float w, const Context& ctx) const;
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
    void drawMenu();
    void drawTip();
    void label(const std::string& text, const Font& font, std::optional<Weight> weight, float x, float y, float w, const Colour& colour,
               float alpha);

    void later(std::function<void()> action) { actions_.push_back(std::move(action)); }

    // A place that takes the pointer's presses, as the last drawing left it.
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
    };
    void hit(const std::string& path, Rect r, Hit::Does does, bool enabled, std::function<void()> action);
    const Hit* hitAt(float x, float y) const;
    // Notes an item of a column as a row of the scroll area being drawn.
    void addRow(const Node& item, float y, float h);
    bool hovered(const std::string& path, Rect r) const;

    struct Interaction {
        bool hovered = false;
        bool pressed = false;
    };
    struct Field {
        std::string path;
        std::string text;
        // Byte offset of the caret, on a character's edge.
        std::size_t caret = 0;
        std::function<void(const std::string&)> onEdit;
        Action onSubmit;
        bool secure = false;
        bool drawn = false;
        // Where a click put the caret, to be found when the field is next laid out.
        std::optional<float> clickX;
    };
    struct Menu {
        std::string path;
        Rect anchor;
        std::vector<PickerOption> options;
        std::string selection;
        std::function<void(const std::string&)> onSelect;
        Font font = Font::body;
        bool drawn = false;
        // The option the arrow keys are on.
        std::optional<std::size_t> highlight = std::nullopt;
        // Where the selection stands among the options.
        std::optional<std::size_t> chosen() const {
            for (std::size_t i = 0; i < options.size(); ++i)
                if (options[i].tag == selection) return i;
            return std::nullopt;
        }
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
    // last drawing's, and this one's as it is drawn.
    using Rows = std::vector<std::pair<float, float>>;
    // A part opened in a scroll area, to be brought into view: its top and bottom in the area's content,
    // and the area's height when it was last brought, none before.
    struct Reveal {
        float top = 0, bottom = 0;
        std::optional<float> height = std::nullopt;
    };
    void edit(std::string text, std::size_t caret);

    const FontBook& fonts_;
    cairo_t* cr_ = nullptr;
    float width_ = 0, height_ = 0;
    std::vector<std::function<void()>> actions_;
    // By identity path: custom faces are measured with the last frame's hover and press.
    std::map<std::string, Interaction> interactions_;
    std::map<std::string, float> reportedHeights_;
    std::vector<Hit> hits_;
    std::vector<std::pair<std::string, Rect>> scrollAreas_;
    std::map<std::string, Scrolled> scrolled_;
    // By identity path: whether each part that opens in place was open at its last drawing.
    std::map<std::string, bool> opened_;
    // By scroll area's path.
    std::map<std::string, Reveal> reveals_;
    // By scroll area's path, then identity: where each part revealed when it moves was last drawn.
    std::map<std::string, std::map<std::string, std::string>> placedAt_;
    std::map<std::string, Rows> rows_;
    // The scroll area being drawn, and where its content begins.
    std::string inScroll_;
    float inScrollTop_ = 0;
    std::vector<Rect> clips_;
    std::vector<TextFrame> textFrames_;
    std::optional<std::pair<float, float>> pointer_;
    std::optional<std::string> pressed_;
    std::optional<Field> focus_;
    std::optional<Menu> menu_;
    std::optional<std::string> keyFocus_;
    // The buttons Return and Escape press, as the last drawing placed them.
    std::optional<std::string> defaultButton_;
    std::optional<std::string> cancelButton_;
    bool menuKey(Key key);
    bool moveFocus(int step);
    const Hit* hitWithPath(const std::string& path) const;
    bool pressByKey(const Hit& h);
    void drawKeyFocus();
    std::function<double()> now_;
    // The help tip of what the pointer is over in this drawing, with the path of the node that gives it.
    std::optional<std::pair<std::string, std::string>> tip_;
    // The one the last drawing found, since when (on `now_`), and whether it showed.
    std::optional<std::pair<std::string, std::string>> tipUnder_;
    double tipSince_ = 0;
    double pointerMovedAt_ = 0;
    // A click hides tips until the pointer moves.
    bool tipsHeld_ = false;
    std::optional<std::string> shownTip_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

}  // namespace velto::ui::screen
