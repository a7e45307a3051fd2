#pragma once
// Input as it arrives (pointer, buttons, wheel, keys, text), matched against the frames the last layout
// pass left: hover and press by a node's identity path, the wheel for scroll areas, the keys' focus, open
// menus, help tips, and a caret and editing for text fields. The actions it asks for are run by the
// window, in order, once the event is handled. Main loop only.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/ui/screen/Layout.h"

namespace velto::ui::screen {

enum class Key { backspace, del, left, right, up, down, home, end, enter, escape, tab, backTab, space, copy, paste, cut, selectAll };

class Interaction {
public:
    // `now` gives seconds on a clock that never goes back (a steady one when none is given): help tips wait on it.
    explicit Interaction(Layout& layout, std::function<double()> now = {});

    // How long the pointer rests on a control before its help tip shows, in seconds.
    static constexpr double tipDelay = 1.0;
    // The most a text field holds, in bytes.
    static constexpr std::size_t fieldLimit = 2047;
    // A control that a redraw brought under the resting pointer takes no press for this long, in seconds:
    // a click is meant for what stood there when the person aimed.
    static constexpr double aimDelay = 0.5;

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

    bool editing() const { return focus_.has_value(); }
    // The path of the field being edited.
    std::optional<std::string> editedField() const { return focus_ ? std::optional<std::string>(focus_->path) : std::nullopt; }
    bool menuOpen() const { return menu_.has_value(); }
    // Whether Escape does something here: closes an open menu, leaves an edited field or presses the
    // cancel button the last pass placed.
    bool takesEscape() const;
    // The control Tab moved to, by its identity path; none while the pointer was used last.
    const std::optional<std::string>& keyFocus() const { return keyFocus_; }
    // The help tip the last pass showed.
    const std::optional<std::string>& shownTip() const { return shownTip_; }
    // When, on the `now` clock, a pass would show the tip of the control under the resting pointer.
    std::optional<double> tipDue() const;

    // ---- What the layout pass reads and tells.
    struct Field {
        std::string path;
        std::string text;
        // Byte offset of the caret, on a character's edge.
        std::size_t caret = 0;
        // The whole text is selected: what is typed, pasted or erased next replaces it.
        bool all = false;
        std::function<void(const std::string&)> onEdit;
        Action onSubmit;
        bool secure = false;
        bool drawn = false;
        // Where a click put the caret, to be found when the field is next laid out.
        std::optional<float> clickX;
    };
    struct Menu {
        MenuSpec spec;
        bool drawn = false;
        // The option the arrow keys are on.
        std::optional<std::size_t> highlight = std::nullopt;
        // Where the selection stands among the options.
        std::optional<std::size_t> chosen() const;
    };
    const std::optional<std::pair<float, float>>& pointer() const { return pointer_; }
    const std::optional<std::string>& pressed() const { return pressed_; }
    // Whether the pointer is over the part of `path` that shows (`shown`), as hover counts it.
    bool hovered(const std::string& path, Rect shown) const;
    void later(std::function<void()> action) { actions_.push_back(std::move(action)); }
    // A pass begins: fields and menus are found again.
    void passStarts();
    // The field at `path` was laid out: when it has the focus, it takes the tree's callbacks and text (an
    // edit not yet taken in keeps its own) and is returned; a disabled one loses the focus.
    Field* fieldLaidOut(const std::string& path, const Node& n, bool enabled);
    // The caret goes where a click on the field's shown text (laid out as `laid`) fell, `x` points from
    // where that text is drawn.
    void placeCaret(Field& field, const TextMeasure& text, const LaidText& laid, bool secure, float x) const;
    // What a field shows of `text` (a secure one a dot per character), and where byte `at` of it lies there.
    static std::string shown(const std::string& text, bool secure);
    static std::size_t shownAt(const std::string& text, std::size_t at, bool secure);
    // A pop-up picker was laid out: an action that opens its menu, and, while that menu is open, it shows
    // the options as they are now, the keys' place kept.
    std::function<void()> pickerLaidOut(const MenuSpec& spec);
    // The tree was laid out: a field or menu whose node is gone is closed, and the tip is chosen.
    void treeLaidOut(const Frames& frames);
    // The open menu, as the pass lays it out; pressing and letting go on an item picks it, wherever the
    // press began.
    const Menu* menuLaidOut();

private:
    void edit(std::string text, std::size_t caret);
    bool menuKey(Key key);
    bool moveFocus(int step);
    bool pressByKey(const Hit& h);
    // The control under the pointer, as `laid` has it: by its path, its name (two controls may take turns at
    // one path) and its place.
    struct Under {
        std::string path;
        std::string name;
        Rect rect;
        // The same control, at most nudged (by less than half its size) by what changed around it; renamed
        // too when it is at `renamed`, the one whose press may have changed its label.
        bool same(const Under& other, const std::optional<std::string>& renamed) const;
    };
    bool sameUnder(const std::optional<Under>& a, const std::optional<Under>& b) const;
    static std::optional<Under> underAt(const Frames& laid, float x, float y);
    void aimedAt(float x, float y);
    const Frames& frames() const { return layout_.frames(); }

    Layout& layout_;
    std::function<double()> now_;
    std::vector<std::function<void()>> actions_;
    std::optional<std::pair<float, float>> pointer_;
    std::optional<std::string> pressed_;
    std::optional<Field> focus_;
    std::optional<Menu> menu_;
    std::optional<std::string> keyFocus_;
    // The tip the last pass found, since when (on `now_`), and whether it showed.
    std::optional<std::pair<std::string, std::string>> tipUnder_;
    double tipSince_ = 0;
    double pointerMovedAt_ = 0;
    // A click hides tips until the pointer moves.
    bool tipsHeld_ = false;
    // Where the pointer was last told to be, kept while it is outside the window; what is under that place
    // as the last pass or move left it (none until a pass has been laid out with the pointer known), and
    // since when it has been there, on `now_`, when a redraw brought it under the resting pointer. The
    // wheel's own scrolling is the person's aim: the next pass takes what it brings.
    std::optional<std::pair<float, float>> aimPoint_;
    std::optional<std::optional<Under>> under_;
    std::optional<double> arrivedAt_;
    // The control the last click at the aimed place pressed: a new label it shows is its own doing.
    std::optional<std::string> clicked_;
    bool laidOut_ = false;
    bool steered_ = false;
    std::optional<std::string> shownTip_;
};

}  // namespace velto::ui::screen
