#pragma once
// A view's description: a tree of nodes that a view's `body()` returns, rebuilt from its inputs
// on every change. Nothing here draws; the on-screen backend (Platform/ui/screen) and the test
// helpers (Query.h, Dump.h) read the same tree.
//
// Modifiers follow the platform's order rules: a padding applied after a frame or background
// pads outside them, so such a modifier wraps the node in a `group` first.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/ui/Colour.h"
#include "Platform/ui/Environment.h"
#include "Platform/ui/Font.h"
#include "Platform/ui/Geometry.h"

namespace velto::ui {

class ViewState;
struct Node;

using Action = std::function<void()>;

enum class Kind {
    empty,      // nothing, taking no space
    group,      // one child with modifiers of its own
    vstack, hstack, zstack,
    text, symbol, image, shape,
    button, toggle, picker, textField,
    fold,       // a disclosure group: label, and content only while expanded
    scroll, progress, spacer, divider,
    grid, gridRow, list, section,
    view,       // a view with state of its own, built when the tree is resolved (Scene.h)
};

enum class ShapeKind { rectangle, roundedRectangle, circle, capsule };
enum class ControlSize { mini, small, regular, large };
enum class ButtonRole { none, cancel, destructive };
// The key that presses a button where no text field or menu takes it: Return, or Escape.
enum class KeyShortcut { none, defaultAction, cancelAction };
enum class ToggleStyle { automatic, switchStyle, checkbox, button };
enum class PickerStyle { automatic, menu, segmented, radioGroup, inlineList };
// `capacity`: a ring filled clockwise from the top, its child (the current value) in the middle.
enum class ProgressStyle { automatic, linear, circular, gauge, capacity };
enum class Truncation { tail, middle, head };

// What a button style is given to draw one button face.
struct ButtonConfiguration {
    const Node& label;
    bool isPressed = false;
    bool isHovered = false;
    bool isEnabled = true;
    ButtonRole role = ButtonRole::none;
};

struct ButtonStyle {
    enum class Look { automatic, plain, borderless, bordered, borderedProminent, glass, glassProminent, link, custom };
    Look look = Look::automatic;
    // The name tests and dumps show ("menuRow").
    std::string name = "automatic";
    // For `custom`: the whole face of the button, drawn in place of the label.
    std::function<Node(const ButtonConfiguration&)> makeBody;

    static ButtonStyle of(Look look);
    static ButtonStyle custom(std::string name, std::function<Node(const ButtonConfiguration&)> makeBody);
    bool operator==(const ButtonStyle& o) const { return look == o.look && name == o.name; }
};

// Pixels of an image, RGBA, row by row.
struct Pixels {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

struct PickerOption {
    std::string tag;
    std::string label;
    bool operator==(const PickerOption&) const = default;
};

struct Accessibility {
    std::optional<std::string> label;
    std::optional<std::string> value;
    bool heading = false;
    bool hidden = false;
    // The children read as one element.
    bool combined = false;
};

struct Layout {
    std::optional<float> spacing;
    std::optional<Align> alignment;
    Insets padding;
    std::optional<Frame> frame;
    float offsetX = 0, offsetY = 0;
    // Spacers: the least length along the stack.
    std::optional<float> minLength;
    // Grids: space between columns and rows.
    std::optional<float> columnSpacing;
};

struct TextLook {
    std::optional<Font> font;
    std::optional<Weight> weight;
    std::optional<Colour> colour;
    std::optional<int> lineLimit;
    Truncation truncation = Truncation::tail;
    float minimumScale = 1;
    // Extra space after each character, points.
    float tracking = 0;
    bool selectable = false;
    // Symbols: quarter turns and the like, about the centre.
    float rotation = 0;
};

struct ShapeLook {
    ShapeKind kind = ShapeKind::rectangle;
    float cornerRadius = 0;
    std::optional<Colour> fill;
    std::optional<Colour> stroke;
    float strokeWidth = 1;
    // A glass surface (optionally tinted) rather than a flat fill.
    bool glass = false;
};

struct Control {
    Action action;
    std::optional<ButtonStyle> buttonStyle;
    ButtonRole role = ButtonRole::none;
    KeyShortcut shortcut = KeyShortcut::none;
    std::optional<ControlSize> size;
    std::optional<Colour> tint;
    // Toggles and folds.
    bool isOn = false;
    std::function<void(bool)> onToggle;
    ToggleStyle toggleStyle = ToggleStyle::automatic;
    bool labelsHidden = false;
    // Pickers.
    std::vector<PickerOption> options;
    std::string selection;
    std::function<void(const std::string&)> onSelect;
    PickerStyle pickerStyle = PickerStyle::automatic;
    // Text fields: the title (placeholder); the text itself is `Node::text`.
    std::string prompt;
    std::function<void(const std::string&)> onEdit;
    Action onSubmit;
    bool secure = false;
    // Progress: none is indeterminate (a spinner or a moving bar).
    std::optional<double> value;
    double total = 1;
    ProgressStyle progressStyle = ProgressStyle::automatic;
};

struct ScrollLook {
    Axis axis = Axis::vertical;
    bool showsIndicators = true;
    // Bounces only when the content is larger than the area.
    bool bounceBasedOnSize = false;
    // Told the laid-out height of the content whenever it changes.
    std::function<void(float)> onContentHeight;
};

struct Node {
    Kind kind = Kind::empty;
    // Text of a text node or text field, a symbol's name, a section's header, a view's name.
    std::string text;
    std::vector<Node> children;
    // Drawn behind and in front of the node, at its size.
    std::vector<Node> backgrounds;
    std::vector<Node> overlays;
    std::optional<Align> overlayAlignment;

    Layout layout;
    TextLook look;
    ShapeLook shape;
    Control control;
    ScrollLook scroll;
    Accessibility access;
    std::shared_ptr<const Pixels> pixels;

    std::string id;
    std::optional<std::string> helpText;
    bool isDisabled = false;
    bool isHidden = false;
    float alpha = 1;
    bool wholeShapeHits = false;
    // Open or closed, for a part that opens in place (a fold): when it turns from closed to open inside a
    // scroll area, the area scrolls to show it. None for everything else.
    std::optional<bool> opensInPlace;
    // Drawn whole or not at all: in a column too short for it, it is left out with what follows it, rather
    // than given the part of its height that is left.
    bool keptWhole = false;
    // Brought into view, as a part opened in place is, when it moves to another place of its scroll area
    // (the same identity under another parent). Needs an identity.
    bool revealedWhenMoved = false;
    std::vector<std::pair<std::string, std::any>> environment;
    // Marks for a host outside the tree (a widget's link, its accented parts), by name; shown by dumps.
    std::vector<std::pair<std::string, std::string>> marks;
    // The name of the view whose body made this node ("FoldBlock"), for dumps.
    std::string madeBy;
    // Kind::view: builds the body with the view's own state.
    std::function<Node(ViewState&)> build;

    // ---- Modifiers. On a temporary they return the changed node; on a named node they change it in place.
#define VELTO_UI_MODIFIER(signature, call) \
    Node& signature &;                    \
    Node signature && { call; return std::move(*this); }

    VELTO_UI_MODIFIER(spacing(float s), spacing(s))
    VELTO_UI_MODIFIER(alignment(Align a), alignment(a))
    VELTO_UI_MODIFIER(padding(float all = 8), padding(all))
    VELTO_UI_MODIFIER(padding(Edge which, float amount), padding(which, amount))
    VELTO_UI_MODIFIER(padding(Insets insets), padding(insets))
    VELTO_UI_MODIFIER(frame(Frame f), frame(f))
    VELTO_UI_MODIFIER(frame(float width, float height), frame(width, height))
    VELTO_UI_MODIFIER(offset(float x, float y), offset(x, y))
    VELTO_UI_MODIFIER(font(Font f), font(f))
    VELTO_UI_MODIFIER(font(Font f, Weight w), font(f, w))
    VELTO_UI_MODIFIER(weight(Weight w), weight(w))
    VELTO_UI_MODIFIER(colour(Colour c), colour(c))
    VELTO_UI_MODIFIER(lineLimit(int lines), lineLimit(lines))
    VELTO_UI_MODIFIER(truncation(Truncation t), truncation(t))
    VELTO_UI_MODIFIER(minimumScale(float s), minimumScale(s))
    VELTO_UI_MODIFIER(tracking(float points), tracking(points))
    VELTO_UI_MODIFIER(selectable(bool on = true), selectable(on))
    VELTO_UI_MODIFIER(rotation(float degrees), rotation(degrees))
    VELTO_UI_MODIFIER(fill(Colour c), fill(c))
    VELTO_UI_MODIFIER(stroke(Colour c, float width = 1), stroke(c, width))
    VELTO_UI_MODIFIER(glass(std::optional<Colour> tint = std::nullopt), glass(tint))
    VELTO_UI_MODIFIER(style(ButtonStyle s), style(std::move(s)))
    VELTO_UI_MODIFIER(role(ButtonRole r), role(r))
    VELTO_UI_MODIFIER(keyboardShortcut(KeyShortcut k), keyboardShortcut(k))
    VELTO_UI_MODIFIER(controlSize(ControlSize s), controlSize(s))
    VELTO_UI_MODIFIER(tint(Colour c), tint(c))
    VELTO_UI_MODIFIER(toggleStyle(ToggleStyle s), toggleStyle(s))
    VELTO_UI_MODIFIER(pickerStyle(PickerStyle s), pickerStyle(s))
    VELTO_UI_MODIFIER(progressStyle(ProgressStyle s), progressStyle(s))
    VELTO_UI_MODIFIER(labelsHidden(bool on = true), labelsHidden(on))
    VELTO_UI_MODIFIER(onSubmit(Action a), onSubmit(std::move(a)))
    VELTO_UI_MODIFIER(secure(bool on = true), secure(on))
    VELTO_UI_MODIFIER(showsIndicators(bool on), showsIndicators(on))
    VELTO_UI_MODIFIER(bounceBasedOnSize(bool on = true), bounceBasedOnSize(on))
    VELTO_UI_MODIFIER(onContentHeight(std::function<void(float)> f), onContentHeight(std::move(f)))
    VELTO_UI_MODIFIER(help(std::string text), help(std::move(text)))
    VELTO_UI_MODIFIER(accessibility(std::string label, std::optional<std::string> value = std::nullopt),
                      accessibility(std::move(label), std::move(value)))
    VELTO_UI_MODIFIER(accessibilityValue(std::string value), accessibilityValue(std::move(value)))
    VELTO_UI_MODIFIER(accessibilityHeading(bool on = true), accessibilityHeading(on))
    VELTO_UI_MODIFIER(accessibilityHidden(bool on = true), accessibilityHidden(on))
    VELTO_UI_MODIFIER(accessibilityCombine(bool on = true), accessibilityCombine(on))
    VELTO_UI_MODIFIER(disabled(bool on = true), disabled(on))
    VELTO_UI_MODIFIER(hidden(bool on = true), hidden(on))
    VELTO_UI_MODIFIER(opacity(float a), opacity(a))
    VELTO_UI_MODIFIER(background(Node behind), background(std::move(behind)))
    VELTO_UI_MODIFIER(overlay(Node front, Align where = Align::center), overlay(std::move(front), where))
    VELTO_UI_MODIFIER(contentShape(bool whole = true), contentShape(whole))
    VELTO_UI_MODIFIER(opens(bool open), opens(open))
    VELTO_UI_MODIFIER(keepWhole(bool on = true), keepWhole(on))
    VELTO_UI_MODIFIER(revealWhenMoved(bool on = true), revealWhenMoved(on))
    VELTO_UI_MODIFIER(identity(std::string key), identity(std::move(key)))
    VELTO_UI_MODIFIER(mark(std::string name, std::string value = "true"), mark(std::move(name), std::move(value)))
#undef VELTO_UI_MODIFIER

    template <class T>
    Node& environmentValue(const EnvKey<T>& key, T value) & {
        environment.emplace_back(key.name, std::any(std::move(value)));
        return *this;
    }
    template <class T>
    Node environmentValue(const EnvKey<T>& key, T value) && {
        environmentValue(key, std::move(value));
        return std::move(*this);
    }

    bool isEmpty() const { return kind == Kind::empty; }
};

// ---- Node makers, named after the platform's views.
Node Empty();
Node Group(Node child);
Node VStack(std::vector<Node> children);
Node HStack(std::vector<Node> children);
Node ZStack(std::vector<Node> children);
Node Text(std::string text);
Node Symbol(std::string systemName);
Node Image(std::shared_ptr<const Pixels> pixels);
Node Rectangle();
Node RoundedRectangle(float cornerRadius);
Node Circle();
Node Capsule();
// A text and a symbol in a row, as the platform's label.
Node Label(std::string title, std::string systemName);
Node Button(std::string title, Action action);
Node Button(Node label, Action action);
Node Toggle(std::string label, bool isOn, std::function<void(bool)> onToggle);
Node Picker(std::string label, std::vector<PickerOption> options, std::string selection,
            std::function<void(const std::string&)> onSelect);
Node TextField(std::string prompt, std::string text, std::function<void(const std::string&)> onEdit);
// `content` is made only while expanded.
Node Fold(Node label, bool expanded, std::function<void(bool)> onToggle, const std::function<Node()>& content);
Node Scroll(Node content);
Node Progress(std::optional<double> value = std::nullopt, double total = 1);
// A gauge from 0 to 1 drawn as a capacity ring, `label` in its middle.
Node CapacityRing(double value, Node label);
Node Spacer(std::optional<float> minLength = std::nullopt);
Node Divider();
Node Grid(std::vector<Node> rows);
Node GridRow(std::vector<Node> cells);
Node List(std::vector<Node> rows);
Node Section(std::string header, std::vector<Node> rows);

// A view with state of its own: built later, when the tree is resolved, with its own `ViewState`.
Node StatefulView(std::string name, std::function<Node(ViewState&)> build);

// Places a view value in a tree. A view with `body(ViewState&)` keeps state under its place in the
// tree; a view with `body()` is built at once. A view may name itself with `static constexpr viewName`.
template <class V>
Node view(V v) {
    std::string name;
    if constexpr (requires { V::viewName; }) name = std::string(V::viewName);
    if constexpr (requires(const V& x, ViewState& s) { x.body(s); }) {
        if (name.empty()) name = "View";
        return StatefulView(std::move(name), [v = std::move(v)](ViewState& s) { return v.body(s); });
    } else {
        Node n = v.body();
        if (n.madeBy.empty()) n.madeBy = std::move(name);
        return n;
    }
}

std::string_view name(Kind kind);

}  // namespace velto::ui
