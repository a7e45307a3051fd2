#pragma once
// Lays out and draws a node tree, and takes the input that comes to it: the layout pass gives every node its
// frame (Layout.h), the renderer paints those frames with Cairo (Renderer.h), and the interaction matches
// pointer, keys and text against them (Interaction.h). What the user asked for is run by the window, in
// order, once the event is handled. Main loop only.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/ui/Node.h"
#include "Platform/ui/screen/FontBook.h"
#include "Platform/ui/screen/Interaction.h"
#include "Platform/ui/screen/Layout.h"
#include "Platform/ui/screen/Renderer.h"

typedef struct _cairo cairo_t;

namespace velto::ui::screen {

class Painter {
public:
    // `now` gives seconds on a clock that never goes back (a steady one when none is given): help tips wait on it.
    explicit Painter(const FontBook& fonts, std::function<double()> now = {});

    // How long the pointer rests on a control before its help tip shows, in seconds.
    static constexpr double tipDelay = Interaction::tipDelay;
    // The most a text field holds, in bytes.
    static constexpr std::size_t fieldLimit = Interaction::fieldLimit;

    // Size in points the tree takes when offered `width` points (and `height`, or none).
    Size measure(const Node& root, float width, float height = infinity) { return layout_.measure(root, width, height); }
    // Lays out and draws the tree on `cr` (in points: the caller scales it to its pixels) in a box of
    // `width` by `height` points.
    void draw(cairo_t* cr, const Node& root, float width, float height);
    // What the user asked for since the last call, in order.
    std::vector<std::function<void()>> takeActions() { return input_.takeActions(); }

    // ---- Input, in points from the window's top-left corner. Each returns whether the window should draw again.
    bool pointerMoved(float x, float y) { return input_.pointerMoved(x, y); }
    bool pointerLeft() { return input_.pointerLeft(); }
    bool buttonDown(float x, float y) { return input_.buttonDown(x, y); }
    bool buttonUp(float x, float y) { return input_.buttonUp(x, y); }
    bool wheel(float x, float y, float dy) { return input_.wheel(x, y, dy); }
    bool key(Key key) { return input_.key(key); }
    bool type(char32_t character) { return input_.type(character); }
    // The text of the focused field, for copying; none when no field has the focus or it hides its text.
    std::optional<std::string> copyText() const { return input_.copyText(); }
    bool paste(const std::string& text) { return input_.paste(text); }
    // Where the last move put the pointer, in points; none while it is outside the window.
    const std::optional<std::pair<float, float>>& pointer() const { return input_.pointer(); }
    // Drops the pointer's hover and press (the window ignores the mouse).
    void forgetPointer() { input_.forgetPointer(); }
    // The window lost the focus: no field keeps it.
    void blur() { input_.blur(); }

    const std::vector<TextFrame>& textFrames() const { return layout_.frames().texts; }
    // The scroll areas the last drawing placed, by path, each with the part of the window it shows.
    const std::vector<std::pair<std::string, Rect>>& scrollAreas() const { return layout_.frames().scrollAreas; }
    // Every node's frame, as the last drawing placed it.
    const Frames& frames() const { return layout_.frames(); }
    // A part was opened since the scroll area it lies in was drawn: drawing again brings it into view.
    bool revealWaiting() const { return layout_.revealWaiting(); }
    bool editing() const { return input_.editing(); }
    std::optional<std::string> editedField() const { return input_.editedField(); }
    bool menuOpen() const { return input_.menuOpen(); }
    // Whether Escape does something here: closes an open menu, leaves an edited field or presses the
    // cancel button the last drawing placed.
    bool takesEscape() const { return input_.takesEscape(); }
    // The control Tab moved to, by its identity path; none while the pointer was used last.
    const std::optional<std::string>& keyFocus() const { return input_.keyFocus(); }
    // The help tip the last drawing showed.
    const std::optional<std::string>& shownTip() const { return input_.shownTip(); }
    // When, on the `now` clock, a drawing would show the tip of the control under the resting pointer.
    std::optional<double> tipDue() const { return input_.tipDue(); }

private:
    Layout layout_;
    Interaction input_;
    Renderer renderer_;
};

}  // namespace velto::ui::screen
