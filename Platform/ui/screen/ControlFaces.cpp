/*
 * Works out the room controls need and turns their state into paints. The size functions take
 * measured labels and give a width, a height and a baseline; the face functions take the rectangle
 * the layout settled on and append to the frames through a Canvas, in the order of the calls. Both
 * halves rely on the same numbers, such as the 18 points a pop-up keeps for its chevrons, so a
 * change on one side needs the same change on the other.
 */
#include "Platform/ui/screen/ControlFaces.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Platform/ui/screen/Palette.h"

namespace velto::ui::screen {

namespace {

constexpr float faceHalfCircle = 3.14159265f;

bool faceFinite(float v) { return std::isfinite(v); }

// An automatic indicator spins only while it has no value and is a bar once it has one; a circular
// one counts here either way, and progressFace then tells the two apart.
bool spins(const Control& c) {
    return c.progressStyle == ProgressStyle::circular || (c.progressStyle == ProgressStyle::automatic && !c.value);
}

}  // namespace

// ---------------------------------------------------------------- painting

Paint& Canvas::paint(Paint::Does does, Rect r) {
    // The reference points into the list, so finish filling the entry before adding the next
    // paint, which may move it.
    Paint& p = frames_.paints.emplace_back();
    p.does = does;
    p.rect = r;
    return p;
}

void Canvas::box(Rect r, float radius, Rgba c, float alpha) {
    // A rectangle without area adds no paint, so callers need not check for one.
    if (r.w <= 0 || r.h <= 0) return;
    Paint& p = paint(Paint::Does::box, r);
    p.radius = radius;
    p.colour = c;
    p.alpha = alpha;
}

void Canvas::edge(Rect r, float radius, Rgba c, float alpha, float width) {
    if (r.w <= 0 || r.h <= 0) return;
    Paint& p = paint(Paint::Does::edge, r);
    p.radius = radius;
    p.colour = c;
    p.alpha = alpha;
    p.width = width;
}

void Canvas::disc(float cx, float cy, float radius, Rgba c, float alpha) {
    // Shapes given by a centre carry it in the rectangle's corner and leave the width and height
    // at zero.
    Paint& p = paint(Paint::Does::disc, Rect{cx, cy, 0, 0});
    p.radius = radius;
    p.colour = c;
    p.alpha = alpha;
}

void Canvas::circle(float cx, float cy, float radius, Rgba c, float alpha, float width) {
    Paint& p = paint(Paint::Does::circle, Rect{cx, cy, 0, 0});
    p.radius = radius;
    p.colour = c;
    p.alpha = alpha;
    p.width = width;
}

void Canvas::arc(float cx, float cy, float radius, float from, float to, Rgba c, float alpha, float width) {
    Paint& p = paint(Paint::Does::arc, Rect{cx, cy, 0, 0});
    p.radius = radius;
    p.from = from;
    p.to = to;
    p.colour = c;
    p.alpha = alpha;
    p.width = width;
}

void Canvas::symbol(std::string name, float cx, float cy, float size, Rgba c, bool bold, float degrees) {
    // A symbol borrows fields of the other paints: its size goes in radius and its turn, in
    // degrees, in `to`. It sets no alpha of its own, so callers fade it through the colour.
    Paint& p = paint(Paint::Does::symbol, Rect{cx, cy, 0, 0});
    p.name = std::move(name);
    p.radius = size;
    p.colour = c;
    p.flag = bold;
    p.to = degrees;
}

void Canvas::label(const std::string& text, const Font& font, std::optional<Weight> weight, float x, float y, float w,
                   const Colour& colour, float alpha) {
    TextRun run;
    run.text = text;
    run.font = font;
    run.weight = weight;
    run.width = w;
    run.lineLimit = 1;
    LaidText laid = text_.lay(run);
    // The first rectangle is the box the text really takes, moved to (x, y); the second one
    // recorded below keeps the whole width offered.
    Rect frame{x + laid.box.x, y + laid.box.y, laid.box.w, laid.box.h};
    frames_.texts.push_back(TextFrame{text, frame, Rect{x, y, w, frame.h}, laid.cut, laid.lines});
    Paint& p = paint(Paint::Does::text, Rect{x, y, 0, 0});
    p.colour = rgbaOf(colour);
    p.alpha = alpha;
    // Moved out last, after the box, the cut and the lines have been read.
    p.layout = std::move(laid.layout);
}

// ---------------------------------------------------------------- room

Chrome chromeOf(ButtonStyle::Look look, ControlSize size) {
    using L = ButtonStyle::Look;
    // Looks without a border take no room, so buttonSize gives back the label's own size for them.
    if (look == L::plain || look == L::borderless || look == L::link || look == L::custom) return {};
    // Rounded ends need more room: a capsule gets 2 points more on each side than a box of the
    // same size.
    bool capsule = look == L::glass || look == L::glassProminent;
    switch (size) {
        case ControlSize::mini: return {capsule ? 7.f : 5.f, 1, 15};
        case ControlSize::small: return {capsule ? 9.f : 7.f, 2, 19};
        case ControlSize::regular: return {capsule ? 12.f : 10.f, 3, 23};
        case ControlSize::large: return {capsule ? 16.f : 14.f, 6, 30};
    }
    return {};
}

Font controlFont(ControlSize size) {
    switch (size) {
        case ControlSize::mini: return Font::system(9);
        case ControlSize::small: return Font::subheadline;
        case ControlSize::regular: case ControlSize::large: return Font::body;
    }
    return Font::body;
}

SwitchSize switchSize(ControlSize size, bool checkbox) {
    if (checkbox) return {14, 14};
    switch (size) {
        case ControlSize::mini: return {22, 13};
        case ControlSize::small: return {28, 16};
        case ControlSize::regular: return {34, 20};
        case ControlSize::large: return {40, 24};
    }
    return {34, 20};
}

Size buttonSize(Chrome chrome, Size label) {
    // With a regular bordered look and a label 40 by 16 whose baseline is at 12, the height is
    // max(16 + 6, 23) = 23, the width 60, and the baseline 3.5 + 12 = 15.5.
    float height = std::max(label.h + 2 * chrome.padY, chrome.minH);
    return Size{label.w + 2 * chrome.padX, height, (height - label.h) / 2 + label.baseline};
}

Size toggleSize(SwitchSize control, std::optional<Size> label) {
    if (!label) return Size{control.w, control.h, control.h * 0.75f};
    // The taller of the two sets the height and the label is centred in it: a label 60 by 16
    // beside a 34 by 20 switch gives 60 + 8 + 34 = 102 by 20, with the baseline moved down by 2.
    float height = std::max(label->h, control.h);
    return Size{label->w + 8 + control.w, height, (height - label->h) / 2 + label->baseline};
}

// `labelWidth` must already hold the gap after the label; it is added as it stands.
Size pickerSize(const Control& c, ControlSize size, float widest, float lineHeight, float labelWidth) {
    Chrome ch = chromeOf(ButtonStyle::Look::bordered, size);
    float controlW = 0, controlH = ch.minH;
    if (c.pickerStyle == PickerStyle::segmented) {
        // Segments are equally wide, so the widest label sets them all: three options with a
        // widest label of 40 take 180 points.
        controlW = (widest + 20) * static_cast<float>(c.options.size());
    } else if (c.pickerStyle == PickerStyle::radioGroup || c.pickerStyle == PickerStyle::inlineList) {
        controlW = widest + 22;
        controlH = static_cast<float>(c.options.size()) * (lineHeight + 6);
    } else {
        // The 18 points at the end hold the chevrons; a regular pop-up with a widest label of 40
        // is 40 + 20 + 18 = 78 wide.
        controlW = widest + 2 * ch.padX + 18;
    }
    return Size{labelWidth + controlW, controlH, controlH * 0.7f};
}

Size fieldSize(const Font& font, ControlSize size, float width) {
    float height = font.pointSize() + (size == ControlSize::small ? 7.f : 9.f);
    // An unbounded offer would make an endless field, so 160 stands in for it.
    return Size{faceFinite(width) ? width : 160, height, height * 0.72f};
}

Size progressSize(const Control& c, ControlSize size, float width) {
    // The platform's capacity gauge is 58 points across; a frame sets another size.
    if (c.progressStyle == ProgressStyle::capacity) return Size{58, 58, 29};
    if (spins(c)) {
        float side = size == ControlSize::small ? 16 : size == ControlSize::mini ? 10 : size == ControlSize::large ? 32 : 20;
        return Size{side, side, side * 0.75f};
    }
    float bar = c.progressStyle == ProgressStyle::gauge ? 5 : size == ControlSize::small ? 4 : 6;
    // A bar fills the width it is offered, or takes 100 when that is unbounded. Its baseline is
    // its lower edge.
    return Size{faceFinite(width) ? width : 100, bar, bar};
}

// ---------------------------------------------------------------- faces

void buttonFace(Canvas& canvas, ButtonStyle::Look look, Rect r, FaceState state, Colour accent) {
    using L = ButtonStyle::Look;
    const float alpha = state.alpha;
    const bool pressed = state.pressed;
    switch (look) {
        case L::automatic: case L::bordered: {
            // The shadow goes in first and half a point lower, so that the box painted after it
            // leaves only a thin rim below.
            canvas.box(Rect{r.x, r.y + 0.5f, r.w, r.h}, 5, surface::shadow, alpha);
            canvas.box(r, 5, pressed ? Rgba{0.9f, 0.9f, 0.9f, 1} : surface::control, alpha);
            canvas.edge(r, 5, surface::controlEdge, alpha * 0.8f, 0.5f);
            break;
        }
        case L::borderedProminent: canvas.box(r, 5, rgbaOf(accent), alpha * (pressed ? 0.8f : 1.f)); break;
        case L::glass: {
            float radius = r.h / 2;
            // Half a point lower and half a point taller, so the shadow reaches one point below
            // the button.
            canvas.box(Rect{r.x, r.y + 0.5f, r.w, r.h + 0.5f}, radius, surface::shadow, alpha);
            // Pressed is asked before hovered, since a pressed button is hovered as well. The
            // other looks ignore hovering.
            canvas.box(r, radius, Rgba{1, 1, 1, pressed ? 0.6f : state.hovered ? 1.f : 0.85f}, alpha);
            canvas.edge(r, radius, surface::cardEdge, alpha, 0.5f);
            break;
        }
        case L::glassProminent: {
            float radius = r.h / 2;
            canvas.box(Rect{r.x, r.y + 0.5f, r.w, r.h + 0.5f}, radius, surface::shadow, alpha);
            canvas.box(r, radius, rgbaOf(accent), alpha * (pressed ? 0.8f : 1.f));
            break;
        }
        // The remaining looks have no background; placeButton dims the label of three of them to
        // show a press.
        default: break;
    }
}

Rect buttonLabel(ButtonStyle::Look look, Rect r, Size l) {
    using L = ButtonStyle::Look;
    // Without a border the label starts at the left edge and is held to the button's width. The
    // other looks centre it, and a label larger than the button spills over evenly on both sides.
    if (look == L::plain || look == L::borderless || look == L::link) return Rect{r.x, r.y + (r.h - l.h) / 2, std::min(r.w, l.w), l.h};
    return Rect{r.x + (r.w - l.w) / 2, r.y + (r.h - l.h) / 2, l.w, l.h};
}

Rect toggleFace(Canvas& canvas, bool checkbox, SwitchSize sw, Rect r, bool on, Colour accent, float alpha) {
    // A check box stands before its label, a switch at the far end of the row.
    float controlX = checkbox ? r.x : r.x + r.w - sw.w;
    float controlY = r.y + (r.h - sw.h) / 2;
    Rect control{controlX, controlY, sw.w, sw.h};
    if (checkbox) {
        if (on) {
            canvas.box(control, 3.5f, rgbaOf(accent), alpha);
            // symbol() takes no alpha, so the fading goes into the colour.
            canvas.symbol("checkmark", controlX + sw.w / 2, controlY + sw.h / 2, 12, rgbaOf(Colour::white).withAlpha(alpha), true, 0);
        } else {
            canvas.box(control, 3.5f, surface::control, alpha);
            canvas.edge(control, 3.5f, surface::controlEdge, alpha, 0.5f);
        }
        return control;
    }
    float radius = sw.h / 2;
    canvas.box(control, radius, on ? rgbaOf(accent) : surface::track, alpha);
    if (!on) canvas.edge(control, radius, Rgba{0, 0, 0, 0.06f}, alpha, 0.5f);
    // The knob keeps 1.25 points clear on each side. In a 34 by 20 switch it is 17.5 across, with
    // its centre 10 points in when off and 24 when on.
    float knob = sw.h - 2.5f;
    float cx = on ? controlX + sw.w - 1.25f - knob / 2 : controlX + 1.25f + knob / 2;
    float cy = controlY + sw.h / 2;
    // The knob's shadow is slightly larger and half a point lower, and must come before the knob
    // to stay under it.
    canvas.disc(cx, cy + 0.5f, knob / 2 + 0.3f, Rgba{0, 0, 0, 0.18f}, alpha);
    canvas.disc(cx, cy, knob / 2, rgbaOf(Colour::white), alpha);
    return control;
}

// The places come back in the order of the options, one for each, because placePicker pairs them
// by index. A pop-up gives back none.
std::vector<Rect> pickerFace(Canvas& canvas, const Control& control, ControlSize size, Rect c, const PickerInk& ink, float alpha) {
    const auto& options = control.options;
    const TextMeasure& text = canvas.text();
    float lineH = text.lineHeight(ink.font);
    std::vector<Rect> places;
    // Without options there is no segment width to divide out, so an empty segmented picker goes
    // on to be drawn as a pop-up. placePicker makes the same test and must keep doing so.
    if (control.pickerStyle == PickerStyle::segmented && !options.empty()) {
        canvas.box(c, 6, surface::track, alpha);
        float segW = c.w / static_cast<float>(options.size());
        for (std::size_t i = 0; i < options.size(); ++i) {
            float sx = c.x + segW * static_cast<float>(i);
            if (options[i].tag == control.selection) {
                canvas.box(Rect{sx + 1.5f, c.y + 2, segW - 3, c.h - 3}, 5, surface::shadow, alpha);
                canvas.box(Rect{sx + 1.5f, c.y + 1.5f, segW - 3, c.h - 3}, 5, surface::control, alpha);
            }
            TextRun run;
            run.text = options[i].label;
            run.font = ink.font;
            run.weight = ink.weight;
            Size ts = text.measure(run);
            // A label too wide for its segment is centred as if it were cut: in a segment of 60, a
            // text of 40 starts 10 points in, and one of 80 starts 2 points in and is cut to 56.
            float tw = std::min(ts.w, segW - 4);
            canvas.label(options[i].label, ink.font, ink.weight, sx + (segW - tw) / 2, c.y + (c.h - ts.h) / 2, segW - 4, ink.colour, ink.inkAlpha);
            places.push_back(Rect{sx, c.y, segW, c.h});
        }
        return places;
    }
    if (control.pickerStyle == PickerStyle::radioGroup || control.pickerStyle == PickerStyle::inlineList) {
        // The least count of 1 avoids dividing by zero when there are no options.
        float rowH = c.h / static_cast<float>(std::max<std::size_t>(1, options.size()));
        for (std::size_t i = 0; i < options.size(); ++i) {
            // The middle of the row: rows 22 high have their centres at 11, 33 and 55.
            float cy = c.y + rowH * (static_cast<float>(i) + 0.5f);
            bool on = options[i].tag == control.selection;
            canvas.disc(c.x + 7, cy, 7, on ? rgbaOf(Colour::accent) : surface::control, alpha);
            if (!on) canvas.circle(c.x + 7, cy, 6.75f, surface::controlEdge, alpha, 0.5f);
            else canvas.disc(c.x + 7, cy, 2.5f, rgbaOf(Colour::white), alpha);
            canvas.label(options[i].label, ink.font, ink.weight, c.x + 20, cy - lineH / 2, std::max(0.f, c.w - 20), ink.colour, ink.inkAlpha);
            places.push_back(Rect{c.x, cy - rowH / 2, c.w, rowH});
        }
        return places;
    }
    // A pop-up button: the chosen option and the up-down chevrons.
    canvas.box(Rect{c.x, c.y + 0.5f, c.w, c.h}, 5, surface::shadow, alpha);
    canvas.box(c, 5, surface::control, alpha);
    canvas.edge(c, 5, surface::controlEdge, alpha * 0.8f, 0.5f);
    // Stays empty when no option has the chosen tag; if several have it, the last one is shown.
    std::string shown;
    for (const auto& o : options) {
        if (o.tag == control.selection) shown = o.label;
    }
    Chrome ch = chromeOf(ButtonStyle::Look::bordered, size);
    canvas.label(shown, ink.font, ink.weight, c.x + ch.padX, c.y + (c.h - lineH) / 2, std::max(0.f, c.w - ch.padX - 18), ink.colour, ink.inkAlpha);
    canvas.symbol("chevron.up.chevron.down", c.x + c.w - 9, c.y + c.h / 2, 11, rgbaOf(Colour::secondary).withAlpha(alpha), true, 0);
    return places;
}

void fieldFace(Canvas& canvas, Rect r, FieldFace face, float alpha, float inkAlpha) {
    canvas.box(r, 5, surface::control, alpha);
    canvas.edge(r, 5, surface::controlEdge, alpha, 0.5f);
    float innerW = std::max(0.f, r.w - 2 * fieldPadX);
    float textH = face.laid.box.h;
    float ty = r.y + (r.h - textH) / 2;
    // A long text slides left to keep the caret in view.
    float slide = face.focused ? std::max(0.f, face.caretX - innerW + 1) : 0;
    // Holds until the unclip below and hides what the slide pushed out. In a focused field 160
    // wide the inner width is 148, so a caret at 200 slides the text by 53 and lands at 147, just
    // inside the edge.
    canvas.paint(Paint::Does::clip, Rect{r.x + 2, r.y, std::max(0.f, r.w - 4), r.h});
    if (face.all) {
        // A full selection takes the place of the caret, which is painted only when not everything
        // is selected. It goes in before the text so as to lie behind it.
        Paint& selection = canvas.paint(Paint::Does::rect, Rect{r.x + fieldPadX - slide, ty, face.laid.box.x + face.laid.box.w, textH});
        selection.colour = rgbaOf(Colour::accent.opacity(0.25f));
        selection.alpha = inkAlpha;
    }
    Paint& p = canvas.paint(Paint::Does::text, Rect{r.x + fieldPadX - slide, ty, 0, 0});
    // When empty, the laid text is the prompt: it is drawn paler, and the caret stands at its
    // start.
    p.colour = rgbaOf(face.empty ? Colour::tertiary : face.ink);
    p.alpha = alpha;
    p.layout = std::move(face.laid.layout);
    if (face.focused && !face.all) {
        Paint& caret = canvas.paint(Paint::Does::rect, Rect{r.x + fieldPadX - slide + (face.empty ? 0 : face.caretX), ty, 1, textH});
        caret.colour = rgbaOf(Colour::primary);
        caret.alpha = inkAlpha;
    }
    canvas.paint(Paint::Does::unclip, r);
    // The focus ring lies outside the field, so it has to come after the unclip. Its corner radius
    // grows by the same 2.75 points as its distance, which keeps the corners parallel.
    if (face.focused) canvas.edge(Rect{r.x - 2.75f, r.y - 2.75f, r.w + 5.5f, r.h + 5.5f}, 5 + 2.75f, rgbaOf(Colour::accent.opacity(0.5f)), inkAlpha, 2.5f);
}

float capacityRoom(Rect r) {
    float side = std::min(r.w, r.h);
    float line = side * 6 / 58;
    // The ring's line is worked out as in progressFace and must stay in step with it. A gauge of
    // 58 has a line of 6 and leaves 58 - 12 - 4 = 42 points.
    return side - 2 * line - 4;
}

void progressFace(Canvas& canvas, const Control& c, Rect r, Colour tint, float alpha, float t) {
    if (c.progressStyle == ProgressStyle::capacity) {
        float side = std::min(r.w, r.h);
        float line = side * 6 / 58;
        float cx = r.x + r.w / 2, cy = r.y + r.h / 2;
        // The radius runs to the middle of the line, so that its outer edge just touches the box:
        // 29 - 3 = 26 for a gauge of 58.
        float radius = side / 2 - line / 2;
        // A total of zero or less counts as 1, which keeps the division defined.
        double total = c.total > 0 ? c.total : 1;
        // A missing value counts as 0, and one outside the range is held to an empty or a full
        // ring.
        float fraction = static_cast<float>(std::clamp(c.value.value_or(0) / total, 0.0, 1.0));
        canvas.arc(cx, cy, radius, 0, 2 * faceHalfCircle, rgbaOf(tint).withAlpha(0.25f), alpha, line);
        if (fraction > 0)
            canvas.arc(cx, cy, radius, -faceHalfCircle / 2, -faceHalfCircle / 2 + fraction * 2 * faceHalfCircle, rgbaOf(tint), alpha, line);
        return;
    }
    if (spins(c)) {
        float cx = r.x + r.w / 2, cy = r.y + r.h / 2;
        float radius = std::min(r.w, r.h) / 2;
        if (c.value) {
            // A value of 3 out of 4 gives 0.75, an arc of three quarters of a turn from the same
            // start as the gauge's.
            float fraction = static_cast<float>(std::clamp(*c.value / (c.total > 0 ? c.total : 1), 0.0, 1.0));
            canvas.arc(cx, cy, radius - 1.5f, 0, 2 * faceHalfCircle, surface::track, alpha, 3);
            if (fraction > 0)
                canvas.arc(cx, cy, radius - 1.5f, -faceHalfCircle / 2, -faceHalfCircle / 2 + fraction * 2 * faceHalfCircle, rgbaOf(tint), alpha, 3);
            return;
        }
        Paint& p = canvas.paint(Paint::Does::spinner, Rect{cx, cy, 0, 0});
        p.radius = radius;
        // Twelve steps a second over eight positions, so a full round takes two thirds of a
        // second; at t = 1 the lead is 12 % 8 = 4.
        p.lead = static_cast<int>(t * 12) % 8;
        p.alpha = alpha;
        return;
    }
    float radius = r.h / 2;
    canvas.box(r, radius, surface::track, alpha);
    if (c.value) {
        double total = c.total > 0 ? c.total : 1;
        float fraction = static_cast<float>(std::clamp(*c.value / total, 0.0, 1.0));
        // Never narrower than the bar is high, so the rounded ends keep their shape: at 2% of a
        // bar 100 by 6 the fill is 6 wide, not 2.
        if (fraction > 0) canvas.box(Rect{r.x, r.y, std::max(r.h, r.w * fraction), r.h}, radius, rgbaOf(tint), alpha);
    } else {
        float span = r.w * 0.3f;
        // The start runs from -0.3 to 1 of the width every 1.625 seconds, so the piece slides in
        // from the left and out at the right. In a bar 100 wide at t = 1 it covers 50 to 80.
        float pos = std::fmod(t * 0.8f, 1.3f) - 0.3f;
        float x0 = std::max(r.x, r.x + r.w * pos), x1 = std::min(r.x + r.w, r.x + r.w * pos + span);
        // At the very start of a round the piece is still wholly outside and nothing is painted.
        if (x1 > x0) canvas.box(Rect{x0, r.y, x1 - x0, r.h}, radius, rgbaOf(tint), alpha);
    }
}

}  // namespace velto::ui::screen
