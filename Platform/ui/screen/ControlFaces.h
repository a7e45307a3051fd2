#pragma once
// The controls' faces: the room a button, a switch or check box, a picker, a text field and a progress
// indicator take round their labels, and what each paints in the frame the layout gave it, for the state
// the pointer and the keys left it in. Labels that are nodes are laid out by the layout pass, after the
// face; the places that take presses are the layout's too.

#include <optional>
#include <string>
#include <vector>

#include "Platform/ui/Node.h"
#include "Platform/ui/screen/Layout.h"
#include "Platform/ui/screen/TextMeasure.h"

namespace velto::ui::screen {

// Appends paints, in order, and the texts it draws itself.
class Canvas {
public:
    Canvas(Frames& frames, const TextMeasure& text) : frames_(frames), text_(text) {}

    Paint& paint(Paint::Does does, Rect r);
    void box(Rect r, float radius, Rgba c, float alpha);
    void edge(Rect r, float radius, Rgba c, float alpha, float width);
    void disc(float cx, float cy, float radius, Rgba c, float alpha);
    void circle(float cx, float cy, float radius, Rgba c, float alpha, float width);
    void arc(float cx, float cy, float radius, float from, float to, Rgba c, float alpha, float width);
    void symbol(std::string name, float cx, float cy, float size, Rgba c, bool bold, float degrees);
    // One line of `text`, cut to `w` points, from (`x`, `y`).
    void label(const std::string& text, const Font& font, std::optional<Weight> weight, float x, float y, float w, const Colour& colour,
               float alpha);

    const TextMeasure& text() const { return text_; }

private:
    Frames& frames_;
    const TextMeasure& text_;
};

// ---- Room

// What a bordered look takes round its label: across, up and down, and its least height.
struct Chrome {
    float padX = 0, padY = 0, minH = 0;
};
Chrome chromeOf(ButtonStyle::Look look, ControlSize size);
// A control's own text size, when nothing around it chose a font.
Font controlFont(ControlSize size);

struct SwitchSize {
    float w, h;
};
// A switch's, or (`checkbox`) a check box's.
SwitchSize switchSize(ControlSize size, bool checkbox);

Size buttonSize(Chrome chrome, Size label);
// `label`: none when the toggle shows none.
Size toggleSize(SwitchSize control, std::optional<Size> label);
// Offered `width`; `widest`: the widest option's label.
Size pickerSize(const Control& c, ControlSize size, float widest, float lineHeight, float labelWidth);
Size fieldSize(const Font& font, ControlSize size, float width);
Size progressSize(const Control& c, ControlSize size, float width);

// ---- Faces

// The pointer's and the keys' hold on a control, and how opaque it is drawn.
struct FaceState {
    bool hovered = false;
    bool pressed = false;
    float alpha = 1;
};

// A button's background; where its label goes, `label` high and wide.
void buttonFace(Canvas& canvas, ButtonStyle::Look look, Rect r, FaceState state, Colour accent);
Rect buttonLabel(ButtonStyle::Look look, Rect r, Size label);

// A switch or check box in `r`; the box its control takes.
Rect toggleFace(Canvas& canvas, bool checkbox, SwitchSize sw, Rect r, bool on, Colour accent, float alpha);

// A picker's options (`r` is the control's, without its label), drawn in `font`, `ink` at `inkAlpha`;
// the places of the options that take presses (none for a pop-up button, whose whole box does).
struct PickerInk {
    Font font;
    std::optional<Weight> weight;
    Colour colour;
    float inkAlpha = 1;
};
std::vector<Rect> pickerFace(Canvas& canvas, const Control& c, ControlSize size, Rect r, const PickerInk& ink, float alpha);

// A text field's box and text: `laid` is its text (or prompt, when `empty`), `caretX` where the caret
// stands in it while it has the focus.
constexpr float fieldPadX = 6;
struct FieldFace {
    LaidText laid;
    bool empty = false;
    Colour ink = Colour::primary;
    bool focused = false;
    bool all = false;
    float caretX = 0;
};
void fieldFace(Canvas& canvas, Rect r, FieldFace face, float alpha, float inkAlpha);

// `seconds` on a steady clock move a spinner and an indeterminate bar.
void progressFace(Canvas& canvas, const Control& c, Rect r, Colour tint, float alpha, float seconds);
// The room a capacity gauge leaves its label in the middle.
float capacityRoom(Rect r);

}  // namespace velto::ui::screen
