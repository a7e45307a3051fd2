// The controls as the layout places them: their room and their faces come from ControlFaces.h; here their
// labels are laid out, and their places that take presses noted.

#include <algorithm>
#include <chrono>

#include "Platform/ui/screen/ControlFaces.h"
#include "Platform/ui/screen/Interaction.h"
#include "Platform/ui/screen/Layout.h"
#include "Platform/ui/screen/LayoutContext.h"

namespace velto::ui::screen {

using namespace laying;

namespace {

// The button's own style goes before the one set around it. styleOf must keep the same order, or
// the look and the custom body could come from different styles.
ButtonStyle::Look lookOf(const Node& n, const Ctx& ctx) {
    if (n.control.buttonStyle) return n.control.buttonStyle->look;
    if (ctx.buttonStyle) return ctx.buttonStyle->look;
    return ButtonStyle::Look::automatic;
}

// The pointer leads into `n` or `ctx` and is good only as long as they are; null means that no
// style was chosen.
const ButtonStyle* styleOf(const Node& n, const Ctx& ctx) {
    if (n.control.buttonStyle) return &*n.control.buttonStyle;
    if (ctx.buttonStyle) return &*ctx.buttonStyle;
    return nullptr;
}

// Later lines win over earlier ones: red for a destructive role replaces a tint, and the disabled
// colour replaces both, even the white on a prominent button. A custom look keeps its colour when
// disabled, since its body is told whether it is enabled.
Ctx labelContext(const Node& n, const Ctx& ctx) {
    Ctx c = ctx;
    if (!c.fontSet) c.font = controlFont(c.size);
    using L = ButtonStyle::Look;
    L look = lookOf(n, ctx);
    if (look == L::borderedProminent || look == L::glassProminent) c.colour = Colour::white;
    if (look == L::borderless || look == L::link) c.colour = n.look.colour ? *n.look.colour : ctx.tint ? *ctx.tint : Colour::accent;
    if (n.control.role == ButtonRole::destructive && look != L::borderedProminent && look != L::glassProminent) c.colour = Colour::red;
    if (!c.enabled && look != L::custom) c.colour = Colour::tertiary;
    return c;
}

}  // namespace

Size Layout::measureControl(const Node& n, float w, float h, const Ctx& ctx) {
    switch (n.kind) {
        case Kind::button: {
            const ButtonStyle* style = styleOf(n, ctx);
            Ctx lc = labelContext(n, ctx);
            if (n.children.empty()) return {};
            if (style && style->look == ButtonStyle::Look::custom && style->makeBody) {
                // Measuring does not know the pointer, so the body is built with the state
                // placeButton last noted under this path, or with neither pressed nor hovered the
                // first time. A body that changes size when pressed is therefore measured by its
                // last placing.
                auto known = pressedFaces_.find(ctx.path);
                Pressed last = known == pressedFaces_.end() ? Pressed{} : known->second;
                Node face = style->makeBody(ButtonConfiguration{n.children.front(), last.pressed, last.hovered, lc.enabled, n.control.role});
                return measureNode(face, w, h, lc);
            }
            Chrome ch = chromeOf(lookOf(n, ctx), ctx.size);
            // The label may wrap within the width left by the padding, at any height; buttonSize
            // adds the padding again.
            return buttonSize(ch, measureNode(n.children.front(), finite(w) ? w - 2 * ch.padX : w, infinity, lc));
        }
        case Kind::toggle: {
            Ctx lc = ctx;
            if (!lc.fontSet) lc.font = controlFont(ctx.size);
            SwitchSize sw = switchSize(ctx.size, n.control.toggleStyle == ToggleStyle::checkbox);
            if (n.control.labelsHidden || n.children.empty()) return toggleSize(sw, std::nullopt);
            // The 8 is the gap that toggleSize adds back: of 200 points offered, a regular switch
            // leaves the label 200 - 34 - 8 = 158.
            return toggleSize(sw, measureNode(n.children.front(), finite(w) ? w - sw.w - 8 : w, infinity, lc));
        }
        case Kind::picker: {
            Ctx lc = ctx;
            if (!lc.fontSet) lc.font = controlFont(ctx.size);
            float widest = 0;
            // Measures each option, not just the chosen one, so that choosing another does not
            // change the picker's size.
            for (const PickerOption& o : n.control.options) {
                TextRun run;
                run.text = o.label;
                run.font = lc.font;
                run.weight = lc.weight;
                widest = std::max(widest, text_.measure(run).w);
            }
            float labelW = 0;
            // Holds the same gap of 8 that placePicker leaves after the label.
            if (!n.control.labelsHidden && !n.children.empty()) labelW = measureNode(n.children.front(), infinity, infinity, lc).w + 8;
            return pickerSize(n.control, ctx.size, widest, text_.lineHeight(lc.font), labelW);
        }
        case Kind::textField: {
            Ctx lc = ctx;
            if (!lc.fontSet) lc.font = controlFont(ctx.size);
            // The text plays no part, so typing does not resize the field.
            return fieldSize(lc.font, ctx.size, w);
        }
        case Kind::progress: return progressSize(n.control, ctx.size, w);
        default: return {};
    }
}

void Layout::placeButton(const Node& n, Rect r, const Ctx& ctx) {
    if (n.children.empty() || r.w <= 0 || r.h <= 0) return;
    hit(ctx.path, r, Hit::Does::press, ctx.enabled, n.control.action, &n);
    // If several enabled buttons ask for the same key, the one placed last keeps it.
    if (ctx.enabled && n.control.shortcut == KeyShortcut::defaultAction) frames_.defaultButton = ctx.path;
    if (ctx.enabled && (n.control.shortcut == KeyShortcut::cancelAction || n.control.role == ButtonRole::cancel))
        frames_.cancelButton = ctx.path;
    bool isHovered = ctx.enabled && hovered(ctx.path, r);
    // A held button looks pressed only while the pointer is over it; moving off shows it released.
    bool pressed = ctx.enabled && isHovered && input_->pressed() == ctx.path;
    // Kept for measureControl, which builds a custom body from it.
    pressedFaces_[ctx.path] = Pressed{isHovered, pressed};

    Ctx lc = labelContext(n, ctx);
    const ButtonStyle* style = styleOf(n, ctx);
    if (style && style->look == ButtonStyle::Look::custom && style->makeBody) {
        Node face = style->makeBody(ButtonConfiguration{n.children.front(), pressed, isHovered, ctx.enabled, n.control.role});
        Ctx fc = lc;
        // A path of its own, so that what is inside the face does not share the button's hits and
        // pressed state.
        fc.path = ctx.path + "/face";
        place(face, r, fc);
        return;
    }
    using L = ButtonStyle::Look;
    L look = lookOf(n, ctx);
    Canvas paints = canvas();
    buttonFace(paints, look, r, FaceState{isHovered, pressed, ctx.alpha * (ctx.enabled ? 1.f : 0.5f)}, ctx.tint ? *ctx.tint : Colour::accent);
    Chrome ch = chromeOf(look, ctx.size);
    // Measured again in the width the button really got, which may differ from the one first
    // offered.
    Size l = measureNode(n.children.front(), std::max(0.f, r.w - 2 * ch.padX), infinity, lc);
    Ctx labelCtx = lc;
    // These looks have no background to darken, so the label shows the press.
    if (pressed && (look == L::plain || look == L::borderless || look == L::link)) labelCtx.alpha *= 0.6f;
    labelCtx.path = ctx.path + "/label";
    place(n.children.front(), buttonLabel(look, r, l), labelCtx);
}

void Layout::placeToggle(const Node& n, Rect r, const Ctx& ctx) {
    std::function<void()> flip;
    // Holds copies of the handler and the new value, so it does not depend on the node. The value
    // is fixed here: a second press before the next layout asks for the same one. Without a
    // handler the action stays empty.
    if (n.control.onToggle) flip = [f = n.control.onToggle, to = !n.control.isOn] { f(to); };
    hit(ctx.path, r, Hit::Does::press, ctx.enabled, std::move(flip), &n);
    bool checkbox = n.control.toggleStyle == ToggleStyle::checkbox;
    SwitchSize sw = switchSize(ctx.size, checkbox);
    Colour accent = n.control.tint ? *n.control.tint : ctx.tint ? *ctx.tint : Colour::accent;
    Canvas paints = canvas();
    toggleFace(paints, checkbox, sw, r, n.control.isOn, accent, ctx.alpha * (ctx.enabled ? 1.f : 0.5f));
    if (!n.control.labelsHidden && !n.children.empty()) {
        Ctx lc = ctx;
        if (!lc.fontSet) lc.font = controlFont(ctx.size);
        if (!ctx.enabled) lc.colour = Colour::tertiary;
        // A check box's label starts 6 points after the box, a switch's at the left edge. The
        // width below sets 8 aside for both, as toggleSize does.
        float labelX = checkbox ? r.x + sw.w + 6 : r.x;
        float labelW = std::max(0.f, r.w - sw.w - 8);
        Size l = measureNode(n.children.front(), labelW, infinity, lc);
        lc.path = ctx.path + "/label";
        place(n.children.front(), Rect{labelX, r.y + (r.h - l.h) / 2, l.w, l.h}, lc);
    }
}

void Layout::placePicker(const Node& n, Rect r, const Ctx& ctx) {
    Ctx lc = ctx;
    if (!lc.fontSet) lc.font = controlFont(ctx.size);
    if (!ctx.enabled) lc.colour = Colour::tertiary;
    float alpha = ctx.alpha * (ctx.enabled ? 1.f : 0.5f);
    float x = r.x;
    if (!n.control.labelsHidden && !n.children.empty()) {
        // The label takes all the width it wants and the control gets the rest: in 200 points, a
        // label of 50 leaves the control 142, starting 58 points in.
        Size l = measureNode(n.children.front(), infinity, infinity, lc);
        Ctx pc = lc;
        pc.path = ctx.path + "/label";
        place(n.children.front(), Rect{x, r.y + (r.h - l.h) / 2, l.w, l.h}, pc);
        x += l.w + 8;
    }
    Rect c{x, r.y, std::max(0.f, r.x + r.w - x), r.h};
    // The action it returns copies the handler and the tag, because it outlives this call and must
    // not refer to its locals.
    auto choose = [&](const std::string& tag) -> std::function<void()> {
        if (!n.control.onSelect) return {};
        return [select = n.control.onSelect, tag] { select(tag); };
    };
    Canvas paints = canvas();
    const std::vector<Rect> places = pickerFace(paints, n.control, ctx.size, c, PickerInk{lc.font, lc.weight, lc.colour, ctx.alpha}, alpha);
    const auto& options = n.control.options;
    // The same test as in pickerFace, so places and options match by index. With no options
    // neither branch is taken and the control becomes a menu.
    if (n.control.pickerStyle == PickerStyle::segmented && !options.empty()) {
        for (std::size_t i = 0; i < places.size(); ++i)
            hit(ctx.path + "/seg" + std::to_string(i), places[i], Hit::Does::press, ctx.enabled, choose(options[i].tag));
        return;
    }
    if (n.control.pickerStyle == PickerStyle::radioGroup || n.control.pickerStyle == PickerStyle::inlineList) {
        for (std::size_t i = 0; i < places.size(); ++i)
            hit(ctx.path + "/opt" + std::to_string(i), places[i], Hit::Does::press, ctx.enabled, choose(options[i].tag));
        return;
    }
    // A pop-up has no places of its own: the whole control opens the menu, but not the label
    // beside it.
    hit(ctx.path, c, Hit::Does::menu, ctx.enabled, input_->pickerLaidOut(MenuSpec{ctx.path, c, options, n.control.selection, n.control.onSelect, lc.font}));
}

void Layout::placeField(const Node& n, Rect r, const Ctx& ctx) {
    Ctx lc = ctx;
    if (!lc.fontSet) lc.font = controlFont(ctx.size);
    hit(ctx.path, r, Hit::Does::field, ctx.enabled, {});

    Interaction::Field* focus = input_->fieldLaidOut(ctx.path, n, ctx.enabled);
    // While the field has the focus, its text comes from the interaction and not from the node.
    const std::string& text = focus ? focus->text : n.text;
    // What is shown can differ from the text when the field is secure, so caret places are
    // translated between the two below.
    std::string shown = Interaction::shown(text, n.control.secure);
    TextRun run;
    run.text = shown.empty() ? n.control.prompt : shown;
    run.font = lc.font;
    run.weight = lc.weight;
    FieldFace face{text_.lay(run), shown.empty(), lc.colour, focus != nullptr, false, 0};
    if (focus) {
        // A click can become a caret place only now that the text is laid out. It is measured from
        // where the text starts, inside the padding, and must be settled before the caret's
        // position is read.
        if (focus->clickX && !shown.empty()) input_->placeCaret(*focus, text_, face.laid, n.control.secure, *focus->clickX - (r.x + fieldPadX));
        // Cleared even when the field is empty, so that one click moves the caret only once.
        focus->clickX.reset();
        if (!shown.empty()) face.caretX = text_.caretAt(face.laid, Interaction::shownAt(focus->text, focus->caret, n.control.secure));
        // An empty field has only its prompt, which is not to be marked as selected.
        face.all = focus->all && !shown.empty();
    }
    Canvas paints = canvas();
    fieldFace(paints, r, std::move(face), ctx.alpha * (ctx.enabled ? 1.f : 0.5f), ctx.alpha);
}

void Layout::placeProgress(const Node& n, Rect r, const Ctx& ctx) {
    Colour tint = n.control.tint ? *n.control.tint : ctx.tint ? *ctx.tint : Colour::accent;
    // A steady clock, so that a change of the system time does not make the movement jump.
    float t = std::chrono::duration<float>(std::chrono::steady_clock::now() - started_).count();
    Canvas paints = canvas();
    progressFace(paints, n.control, r, tint, ctx.alpha, t);
    if (n.control.progressStyle == ProgressStyle::capacity && !n.children.empty()) {
        Ctx inner = ctx;
        inner.path = ctx.path + "/0";
        float room = capacityRoom(r);
        // The label is measured within the room inside the ring, then centred in the whole gauge.
        Size s = measureNode(n.children.front(), room, room, inner);
        place(n.children.front(), Rect{r.x + (r.w - s.w) / 2, r.y + (r.h - s.h) / 2, s.w, s.h}, inner);
    }
}

}  // namespace velto::ui::screen
