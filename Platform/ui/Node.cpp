/*
 * Builds the view tree: free functions create nodes of each kind, and chained modifiers change a
 * node in place and return it. Most modifiers just set a field, so the last call wins, while some
 * add up or stick. Layout modifiers depend on call order: when a new one must lie outside what the
 * node already has, the node is first moved into a group and the modifier applies to that group.
 * Callbacks and build functions are stored for later use, except a fold's content, which is built
 * at once when expanded.
 */
#include "Platform/ui/Node.h"

namespace velto::ui {

ButtonStyle ButtonStyle::of(Look look) {
    // Indexed by the look's numeric value, so the names must follow the enum's order and a new
    // look needs an entry here.
    static const char* const names[] = {"automatic", "plain", "borderless", "bordered", "borderedProminent",
                                        "glass", "glassProminent", "link", "custom"};
    return ButtonStyle{look, names[static_cast<int>(look)], {}};
}

ButtonStyle ButtonStyle::custom(std::string name, std::function<Node(const ButtonConfiguration&)> makeBody) {
    return ButtonStyle{Look::custom, std::move(name), std::move(makeBody)};
}

namespace {

// A layout modifier that must act outside modifiers already applied puts the node in a group first.
void wrap(Node& n) {
    Node outer;
    outer.kind = Kind::group;
    // The identity moves to the group, so it stands for the node with everything applied to it,
    // and the inner copy is cleared to keep the id from appearing twice.
    outer.id = std::move(n.id);
    n.id.clear();
    // The node has to be moved into the group before n is overwritten, or its content would be
    // lost.
    outer.children.push_back(std::move(n));
    // The same object now holds the group, so a caller's reference stays usable and the modifiers
    // that follow act on the outside.
    n = std::move(outer);
}

// Padding isn't counted, so repeated padding adds up on one node, and a frame after padding stays
// on the same node.
bool hasOuterLayout(const Node& n) {
    return n.layout.frame || !n.backgrounds.empty() || !n.overlays.empty() || n.layout.offsetX != 0 || n.layout.offsetY != 0;
}

Node make(Kind kind) {
    Node n;
    n.kind = kind;
    return n;
}

}  // namespace

Node& Node::spacing(float s) & { layout.spacing = s; return *this; }
Node& Node::alignment(Align a) & { layout.alignment = a; return *this; }

Node& Node::padding(float all) & { return padding(Insets{all, all, all, all}); }

// Edges not named get 0, so 8 on leading and trailing becomes the insets 0, 8, 0, 8 and leaves
// earlier top and bottom padding as it was.
Node& Node::padding(Edge which, float amount) & {
    Insets in;
    if (has(which, Edge::top)) in.top = amount;
    if (has(which, Edge::leading)) in.leading = amount;
    if (has(which, Edge::bottom)) in.bottom = amount;
    if (has(which, Edge::trailing)) in.trailing = amount;
    return padding(in);
}

Node& Node::padding(Insets insets) & {
    // Padding after a frame goes around it. Without the group, a 100-wide frame then padding 8
    // would be stored just like padding 8 then a 100-wide frame.
    if (hasOuterLayout(*this)) wrap(*this);
    // Adds to what is there: padding(4) then padding(8) gives 12 on each edge.
    layout.padding = layout.padding + insets;
    return *this;
}

Node& Node::frame(Frame f) & {
    // A second frame also gets its own group; otherwise it would replace the first.
    if (hasOuterLayout(*this)) wrap(*this);
    layout.frame = f;
    return *this;
}

// Sets both sizes as fixed, with no bounds and centred content.
Node& Node::frame(float width, float height) & { return frame(Frame{.width = width, .height = height}); }

Node& Node::offset(float x, float y) & {
    // Only overlays force a group here, so that they move along with the node. A frame or
    // background stays on the same node.
    if (!overlays.empty()) wrap(*this);
    // Offsets add up: two calls of offset(2, 0) shift by 4.
    layout.offsetX += x;
    layout.offsetY += y;
    return *this;
}

Node& Node::font(Font f) & { look.font = f; return *this; }
// The weight goes beside the font and not into it, unlike Font::withWeight, so a later font(f)
// call leaves it in place.
Node& Node::font(Font f, Weight w) & { look.font = f; look.weight = w; return *this; }
Node& Node::weight(Weight w) & { look.weight = w; return *this; }
Node& Node::colour(Colour c) & { look.colour = c; return *this; }
Node& Node::lineLimit(int lines) & { look.lineLimit = lines; return *this; }
Node& Node::truncation(Truncation t) & { look.truncation = t; return *this; }
Node& Node::minimumScale(float s) & { look.minimumScale = s; return *this; }
Node& Node::tracking(float points) & { look.tracking = points; return *this; }
Node& Node::selectable(bool on) & { look.selectable = on; return *this; }
Node& Node::rotation(float degrees) & { look.rotation = degrees; return *this; }
Node& Node::fill(Colour c) & { shape.fill = c; return *this; }
Node& Node::stroke(Colour c, float width) & { shape.stroke = c; shape.strokeWidth = width; return *this; }
// The tint takes the place of the fill, and no tint clears an earlier one. Calling fill afterwards
// keeps the glass and replaces the tint.
Node& Node::glass(std::optional<Colour> tint) & { shape.glass = true; shape.fill = tint; return *this; }
Node& Node::style(ButtonStyle s) & { control.buttonStyle = std::move(s); return *this; }
Node& Node::role(ButtonRole r) & { control.role = r; return *this; }
Node& Node::keyboardShortcut(KeyShortcut k) & { control.shortcut = k; return *this; }
Node& Node::controlSize(ControlSize s) & { control.size = s; return *this; }
Node& Node::tint(Colour c) & { control.tint = c; return *this; }
Node& Node::toggleStyle(ToggleStyle s) & { control.toggleStyle = s; return *this; }
Node& Node::pickerStyle(PickerStyle s) & { control.pickerStyle = s; return *this; }
Node& Node::progressStyle(ProgressStyle s) & { control.progressStyle = s; return *this; }
Node& Node::labelsHidden(bool on) & { control.labelsHidden = on; return *this; }
Node& Node::onSubmit(Action a) & { control.onSubmit = std::move(a); return *this; }
Node& Node::secure(bool on) & { control.secure = on; return *this; }
Node& Node::showsIndicators(bool on) & { scroll.showsIndicators = on; return *this; }
Node& Node::bounceBasedOnSize(bool on) & { scroll.bounceBasedOnSize = on; return *this; }
Node& Node::onContentHeight(std::function<void(float)> f) & { scroll.onContentHeight = std::move(f); return *this; }
Node& Node::help(std::string text) & { helpText = std::move(text); return *this; }

Node& Node::accessibility(std::string label, std::optional<std::string> value) & {
    access.label = std::move(label);
    // Without a value, one set earlier stays.
    if (value) access.value = std::move(value);
    return *this;
}

Node& Node::accessibilityValue(std::string value) & { access.value = std::move(value); return *this; }
Node& Node::accessibilityHeading(bool on) & { access.heading = on; return *this; }
Node& Node::accessibilityHidden(bool on) & { access.hidden = on; return *this; }
Node& Node::accessibilityCombine(bool on) & { access.combined = on; return *this; }
// Sticks once set: disabled(false) can't undo an earlier disabled(true). Hiding works the same
// way.
Node& Node::disabled(bool on) & { isDisabled = isDisabled || on; return *this; }
Node& Node::hidden(bool on) & { isHidden = isHidden || on; return *this; }
// Multiplies, so 0.5 applied twice gives 0.25, and after 0 no finite factor brings the node back.
Node& Node::opacity(float a) & { alpha *= a; return *this; }

Node& Node::background(Node behind) & {
    // The group puts the new background behind the overlays already added as well as behind the
    // node.
    if (!overlays.empty()) wrap(*this);
    backgrounds.push_back(std::move(behind));
    return *this;
}

Node& Node::overlay(Node front, Align where) & {
    // A node keeps one alignment for all its overlays. An overlay placed elsewhere goes on a new
    // group; otherwise setting the alignment below would move the earlier ones too. Overlays with
    // the same alignment share the list in call order.
    if (overlayAlignment && *overlayAlignment != where) wrap(*this);
    overlays.push_back(std::move(front));
    overlayAlignment = where;
    return *this;
}

Node& Node::contentShape(bool whole) & { wholeShapeHits = whole; return *this; }
Node& Node::opens(bool open) & { opensInPlace = open; return *this; }
Node& Node::keepWhole(bool on) & { keptWhole = on; return *this; }
Node& Node::revealWhenMoved(bool on) & { revealedWhenMoved = on; return *this; }
// Applies to the outermost node at this point; later wrapping carries it outward.
Node& Node::identity(std::string key) & { id = std::move(key); return *this; }
Node& Node::mark(std::string name, std::string value) & {
    // Names stay unique, and a repeated one keeps its place: a=1, b=2, then a=3 leaves a=3, b=2.
    for (auto& [k, v] : marks)
        if (k == name) {
            v = std::move(value);
            return *this;
        }
    marks.emplace_back(std::move(name), std::move(value));
    return *this;
}

Node Empty() { return make(Kind::empty); }

Node Group(Node child) {
    Node n = make(Kind::group);
    n.children.push_back(std::move(child));
    return n;
}

Node VStack(std::vector<Node> children) {
    Node n = make(Kind::vstack);
    n.children = std::move(children);
    return n;
}

Node HStack(std::vector<Node> children) {
    Node n = make(Kind::hstack);
    n.children = std::move(children);
    return n;
}

Node ZStack(std::vector<Node> children) {
    Node n = make(Kind::zstack);
    n.children = std::move(children);
    return n;
}

Node Text(std::string text) {
    Node n = make(Kind::text);
    n.text = std::move(text);
    return n;
}

Node Symbol(std::string systemName) {
    Node n = make(Kind::symbol);
    // The symbol's name shares the field that holds a text node's string; the kind tells them
    // apart.
    n.text = std::move(systemName);
    return n;
}

Node Image(std::shared_ptr<const Pixels> pixels) {
    Node n = make(Kind::image);
    // The pixels are shared and not copied, so several nodes can show one image.
    n.pixels = std::move(pixels);
    return n;
}

namespace {
Node shapeNode(ShapeKind kind, float radius) {
    Node n = make(Kind::shape);
    n.shape.kind = kind;
    n.shape.cornerRadius = radius;
    return n;
}
}  // namespace

Node Rectangle() { return shapeNode(ShapeKind::rectangle, 0); }
Node RoundedRectangle(float cornerRadius) { return shapeNode(ShapeKind::roundedRectangle, cornerRadius); }
Node Circle() { return shapeNode(ShapeKind::circle, 0); }
Node Capsule() { return shapeNode(ShapeKind::capsule, 0); }

Node Label(std::string title, std::string systemName) {
    // The symbol comes first, then the title, with a gap of 4.
    return HStack({Symbol(std::move(systemName)), Text(std::move(title))}).spacing(4);
}

// Wrapping the title in a Text node selects the overload below, so both forms produce the same
// tree.
Node Button(std::string title, Action action) { return Button(Text(std::move(title)), std::move(action)); }

Node Button(Node label, Action action) {
    Node n = make(Kind::button);
    n.children.push_back(std::move(label));
    n.control.action = std::move(action);
    return n;
}

Node Toggle(std::string label, bool isOn, std::function<void(bool)> onToggle) {
    Node n = make(Kind::toggle);
    // The label is a child node, while the state and its callback sit in the control data.
    n.children.push_back(Text(std::move(label)));
    n.control.isOn = isOn;
    n.control.onToggle = std::move(onToggle);
    return n;
}

Node Picker(std::string label, std::vector<PickerOption> options, std::string selection,
            std::function<void(const std::string&)> onSelect) {
    Node n = make(Kind::picker);
    // The label is the only child; the options are plain data and not nodes.
    n.children.push_back(Text(std::move(label)));
    n.control.options = std::move(options);
    n.control.selection = std::move(selection);
    n.control.onSelect = std::move(onSelect);
    return n;
}

Node TextField(std::string prompt, std::string text, std::function<void(const std::string&)> onEdit) {
    Node n = make(Kind::textField);
    // The prompt is kept apart from the text, so an empty field can still be told from one whose
    // text equals its prompt.
    n.control.prompt = std::move(prompt);
    n.text = std::move(text);
    n.control.onEdit = std::move(onEdit);
    return n;
}

Node Fold(Node label, bool expanded, std::function<void(bool)> onToggle, const std::function<Node()>& content) {
    Node n = make(Kind::fold);
    n.children.push_back(std::move(label));
    n.control.isOn = expanded;
    n.control.onToggle = std::move(onToggle);
    // The label is always the first child and the content the second. When collapsed, the content
    // function isn't called, so there is no second child and no cost for building it.
    if (expanded && content) n.children.push_back(content());
    return n;
}

Node Scroll(Node content) {
    Node n = make(Kind::scroll);
    n.children.push_back(std::move(content));
    return n;
}

Node Progress(std::optional<double> value, double total) {
    Node n = make(Kind::progress);
    // No value means that the extent is unknown; it is passed on as it is and not turned into 0.
    n.control.value = value;
    n.control.total = total;
    return n;
}

Node CapacityRing(double value, Node label) {
    // With a total of 1 the value is a fraction, so 0.75 stands for three quarters.
    Node n = Progress(value, 1);
    n.control.progressStyle = ProgressStyle::capacity;
    n.children.push_back(std::move(label));
    return n;
}

Node Spacer(std::optional<float> minLength) {
    Node n = make(Kind::spacer);
    n.layout.minLength = minLength;
    return n;
}

Node Divider() { return make(Kind::divider); }

// Rows are taken as given; nothing here checks that they come from GridRow.
Node Grid(std::vector<Node> rows) {
    Node n = make(Kind::grid);
    n.children = std::move(rows);
    return n;
}

Node GridRow(std::vector<Node> cells) {
    Node n = make(Kind::gridRow);
    n.children = std::move(cells);
    return n;
}

Node List(std::vector<Node> rows) {
    Node n = make(Kind::list);
    n.children = std::move(rows);
    return n;
}

Node Section(std::string header, std::vector<Node> rows) {
    Node n = make(Kind::section);
    // The header is stored as the node's own text, so the children are the rows alone.
    n.text = std::move(header);
    n.children = std::move(rows);
    return n;
}

Node StatefulView(std::string name, std::function<Node(ViewState&)> build) {
    Node n = make(Kind::view);
    n.text = std::move(name);
    // Only stored here, so the new node has no children until something runs the function.
    n.build = std::move(build);
    return n;
}

// The names match the functions above that create each kind, except that all shapes share "Shape"
// and a stateful view is "View".
std::string_view name(Kind kind) {
    switch (kind) {
        case Kind::empty: return "Empty";
        case Kind::group: return "Group";
        case Kind::vstack: return "VStack";
        case Kind::hstack: return "HStack";
        case Kind::zstack: return "ZStack";
        case Kind::text: return "Text";
        case Kind::symbol: return "Symbol";
        case Kind::image: return "Image";
        case Kind::shape: return "Shape";
        case Kind::button: return "Button";
        case Kind::toggle: return "Toggle";
        case Kind::picker: return "Picker";
        case Kind::textField: return "TextField";
        case Kind::fold: return "Fold";
        case Kind::scroll: return "Scroll";
        case Kind::progress: return "Progress";
        case Kind::spacer: return "Spacer";
        case Kind::divider: return "Divider";
        case Kind::grid: return "Grid";
        case Kind::gridRow: return "GridRow";
        case Kind::list: return "List";
        case Kind::section: return "Section";
        case Kind::view: return "View";
    }
    return "Node";
}

}  // namespace velto::ui
