/*
 * Writes a node tree as indented text and lets a caller look up one node's values by name. The
 * dump walks the tree recursively and asks for each node's property list, and the lookup searches
 * that same list, so both agree on names and wording. Values at their defaults are mostly left
 * out, which keeps lines short; a few are printed whenever the node's kind has them. Text is
 * quoted and escaped on the way in, and the lookup undoes exactly that escaping, so the two must
 * change together.
 */
#include "Platform/ui/Dump.h"

#include <cmath>
#include <cstdio>

namespace velto::ui {

namespace {

std::string num(double v) {
    // Sizes that mean "fill the space" print as the word the views use, not as the C library's
    // "inf".
    if (std::isinf(v)) return "infinity";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Escapes quotes, backslashes and newlines, so a value can't end early and a node stays on one
// line. The text a"b becomes "a\"b".
std::string quotedText(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// Equal edges collapse to one number, so 8 all round is "8"; otherwise zero edges are dropped, and
// 8 on the two sides is "leading:8,trailing:8".
std::string insets(const Insets& in) {
    if (in.top == in.leading && in.top == in.bottom && in.top == in.trailing) return num(in.top);
    std::string s;
    auto part = [&](const char* n, float v) {
        if (v == 0) return;
        if (!s.empty()) s += ",";
        s += std::string(n) + ":" + num(v);
    };
    part("top", in.top);
    part("leading", in.leading);
    part("bottom", in.bottom);
    part("trailing", in.trailing);
    return s;
}

// Tests whether a bound is set, not whether it is nonzero, so a width of 0 still prints. An
// unbounded maxWidth aligned to the leading edge gives "maxWidth:infinity,align:leading".
std::string frameText(const Frame& f) {
    std::string s;
    auto part = [&](const char* n, const std::optional<float>& v) {
        if (!v) return;
        if (!s.empty()) s += ",";
        s += std::string(n) + ":" + num(*v);
    };
    part("width", f.width);
    part("height", f.height);
    part("minWidth", f.minWidth);
    part("maxWidth", f.maxWidth);
    part("minHeight", f.minHeight);
    part("maxHeight", f.maxHeight);
    if (f.alignment != Align::center) s += std::string(s.empty() ? "" : ",") + "align:" + std::string(name(f.alignment));
    return s;
}

std::string fontText(const Font& f) {
    // An explicit size hides the style. Font::system(13) also sets a weight, so it prints as
    // "system:13,regular".
    std::string s = f.size ? "system:" + num(*f.size) : std::string(name(f.style));
    if (f.weight) s += "," + std::string(name(*f.weight));
    if (f.design != Design::standard) s += "," + std::string(name(f.design));
    if (f.monospacedDigits) s += ",monospacedDigits";
    return s;
}

// any_cast matches the exact stored type only, so a type not listed here, such as a string
// literal's const char*, prints as "?". A new kind of environment value needs its own line to be
// readable.
std::string anyText(const std::any& v) {
    if (auto b = std::any_cast<bool>(&v)) return *b ? "true" : "false";
    if (auto i = std::any_cast<int>(&v)) return std::to_string(*i);
    if (auto d = std::any_cast<double>(&v)) return num(*d);
    if (auto f = std::any_cast<float>(&v)) return num(*f);
    if (auto s = std::any_cast<std::string>(&v)) return quotedText(*s);
    return "?";
}

const char* shapeName(ShapeKind k) {
    switch (k) {
        case ShapeKind::rectangle: return "rectangle";
        case ShapeKind::roundedRectangle: return "roundedRectangle";
        case ShapeKind::circle: return "circle";
        case ShapeKind::capsule: return "capsule";
    }
    return "rectangle";
}

const char* sizeName(ControlSize s) {
    switch (s) {
        case ControlSize::mini: return "mini";
        case ControlSize::small: return "small";
        case ControlSize::regular: return "regular";
        case ControlSize::large: return "large";
    }
    return "regular";
}

// Prints the node, then its backgrounds, children and overlays, each one level deeper, which is
// two more spaces. The prefix goes after the indent, so marked lines still align with their
// siblings. A view's build function is not called, so it shows just the children it already holds.
void line(std::string& out, const Node& n, int depth, std::string_view prefix) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += prefix;
    out += name(n.kind);
    // Chosen by kind and not by content, so an empty text still prints as Text "".
    bool hasText = n.kind == Kind::text || n.kind == Kind::symbol || n.kind == Kind::textField ||
                   n.kind == Kind::section || n.kind == Kind::view;
    if (hasText) out += " " + quotedText(n.text);
    for (auto& [k, v] : properties(n)) out += " " + k + "=" + v;
    out += "\n";
    for (const Node& b : n.backgrounds) line(out, b, depth + 1, "background: ");
    for (const Node& c : n.children) line(out, c, depth + 1, "");
    for (const Node& o : n.overlays) line(out, o, depth + 1, "overlay: ");
}

}  // namespace

// The order of the add calls is the order in the dump, so moving one changes the output of every
// node that has both properties.
std::vector<std::pair<std::string, std::string>> properties(const Node& n) {
    std::vector<std::pair<std::string, std::string>> p;
    auto add = [&](std::string k, std::string v) { p.emplace_back(std::move(k), std::move(v)); };
    if (!n.id.empty()) add("id", quotedText(n.id));
    if (!n.madeBy.empty()) add("view", n.madeBy);
    // Optional values print whenever they are set, even to zero: spacing(0) gives "spacing=0",
    // while a node without spacing prints nothing.
    if (n.layout.spacing) add("spacing", num(*n.layout.spacing));
    if (n.layout.alignment) add("alignment", std::string(name(*n.layout.alignment)));
    if (n.layout.minLength) add("minLength", num(*n.layout.minLength));
    if (n.layout.columnSpacing) add("columnSpacing", num(*n.layout.columnSpacing));
    if (!n.layout.padding.empty()) add("padding", insets(n.layout.padding));
    if (n.layout.frame) add("frame", frameText(*n.layout.frame));
    // Both parts print when either is nonzero, so a shift of 4 downwards is "0,4".
    if (n.layout.offsetX != 0 || n.layout.offsetY != 0) add("offset", num(n.layout.offsetX) + "," + num(n.layout.offsetY));
    if (n.look.font) add("font", fontText(*n.look.font));
    if (n.look.weight) add("weight", std::string(name(*n.look.weight)));
    if (n.look.colour) add("colour", describe(*n.look.colour));
    if (n.look.lineLimit) add("lineLimit", std::to_string(*n.look.lineLimit));
    if (n.look.truncation != Truncation::tail) add("truncation", n.look.truncation == Truncation::middle ? "middle" : "head");
    if (n.look.minimumScale != 1) add("minimumScale", num(n.look.minimumScale));
    if (n.look.tracking != 0) add("tracking", num(n.look.tracking));
    if (n.look.selectable) add("selectable", "true");
    // Rotation can be set on other kinds too, but it is listed for symbols alone.
    if (n.kind == Kind::symbol && n.look.rotation != 0) add("rotation", num(n.look.rotation));
    if (n.kind == Kind::shape) {
        add("shape", shapeName(n.shape.kind));
        if (n.shape.cornerRadius != 0) add("cornerRadius", num(n.shape.cornerRadius));
        if (n.shape.glass) add("glass", "true");
        if (n.shape.fill) add("fill", describe(*n.shape.fill));
        // Colour and width share one value, as in "separator,1".
        if (n.shape.stroke) add("stroke", describe(*n.shape.stroke) + "," + num(n.shape.strokeWidth));
    }
    // Only the size is given, so two images of equal size look the same in a dump.
    if (n.kind == Kind::image && n.pixels) add("pixels", std::to_string(n.pixels->width) + "x" + std::to_string(n.pixels->height));
    if (n.control.buttonStyle) add("style", n.control.buttonStyle->name);
    if (n.control.role != ButtonRole::none) add("role", n.control.role == ButtonRole::cancel ? "cancel" : "destructive");
    if (n.control.shortcut != KeyShortcut::none)
        add("key", n.control.shortcut == KeyShortcut::defaultAction ? "return" : "escape");
    if (n.control.size) add("controlSize", sizeName(*n.control.size));
    if (n.control.tint) add("tint", describe(*n.control.tint));
    // Toggles and folds share one flag under two names; it prints even when false, since both
    // states matter to a reader.
    if (n.kind == Kind::toggle || n.kind == Kind::fold) add(n.kind == Kind::fold ? "expanded" : "isOn", n.control.isOn ? "true" : "false");
    if (n.kind == Kind::toggle && n.control.toggleStyle != ToggleStyle::automatic) {
        // Indexed by the enum's numeric value, so the names must stay in the enum's order and a
        // new style needs an entry here. The picker and progress tables below work the same way.
        const char* names[] = {"automatic", "switch", "checkbox", "button"};
        add("toggleStyle", names[static_cast<int>(n.control.toggleStyle)]);
    }
    if (n.control.labelsHidden) add("labelsHidden", "true");
    if (n.kind == Kind::picker) {
        add("selection", quotedText(n.control.selection));
        std::string opts;
        // Joined as tag:label pairs, for example "a:One|b:Two". Separators inside a tag or label
        // are not escaped.
        for (const auto& o : n.control.options) opts += (opts.empty() ? "" : "|") + o.tag + ":" + o.label;
        add("options", quotedText(opts));
        if (n.control.pickerStyle != PickerStyle::automatic) {
            const char* names[] = {"automatic", "menu", "segmented", "radioGroup", "inline"};
            add("pickerStyle", names[static_cast<int>(n.control.pickerStyle)]);
        }
    }
    if (n.kind == Kind::textField) {
        add("prompt", quotedText(n.control.prompt));
        if (n.control.secure) add("secure", "true");
    }
    if (n.kind == Kind::progress) {
        // A missing value means progress of unknown extent and differs from a value of 0, which
        // prints as "0".
        add("value", n.control.value ? num(*n.control.value) : "indeterminate");
        if (n.control.total != 1) add("total", num(n.control.total));
        if (n.control.progressStyle != ProgressStyle::automatic) {
            const char* names[] = {"automatic", "linear", "circular", "gauge", "capacity"};
            add("progressStyle", names[static_cast<int>(n.control.progressStyle)]);
        }
    }
    if (n.kind == Kind::scroll) {
        add("axis", n.scroll.axis == Axis::vertical ? "vertical" : "horizontal");
        add("showsIndicators", n.scroll.showsIndicators ? "true" : "false");
        if (n.scroll.bounceBasedOnSize) add("bounce", "basedOnSize");
    }
    if (n.helpText) add("help", quotedText(*n.helpText));
    if (n.access.label) add("a11y.label", quotedText(*n.access.label));
    if (n.access.value) add("a11y.value", quotedText(*n.access.value));
    if (n.access.heading) add("a11y.heading", "true");
    if (n.access.hidden) add("a11y.hidden", "true");
    if (n.access.combined) add("a11y.combined", "true");
    if (n.isDisabled) add("disabled", "true");
    if (n.isHidden) add("hidden", "true");
    if (n.alpha != 1) add("opacity", num(n.alpha));
    if (n.wholeShapeHits) add("contentShape", "true");
    if (n.keptWhole) add("keepWhole", "true");
    if (n.revealedWhenMoved) add("revealWhenMoved", "true");
    // The prefix keeps environment keys and marks apart from the built-in names above.
    for (const auto& [k, v] : n.environment) add("env." + k, anyText(v));
    for (const auto& [k, v] : n.marks) add("mark." + k, quotedText(v));
    return p;
}

// Builds the whole list for each call and returns the first match. An empty result means the
// property wasn't listed, which is also the case for one left at its default.
std::optional<std::string> property(const Node& node, std::string_view name) {
    for (auto& [k, v] : properties(node)) {
        if (k != name) continue;
        // Numbers, words and colours carry no quotes and go back as they are.
        if (v.size() < 2 || v.front() != '"') return v;
        std::string plain;
        // Starts after the opening quote and stops before the closing one.
        for (std::size_t i = 1; i + 1 < v.size(); ++i) {
            // A backslash is dropped and the next character taken literally, except that n becomes
            // a newline. The bound keeps the closing quote from being read as an escaped
            // character.
            if (v[i] == '\\' && i + 2 < v.size()) {
                ++i;
                plain += v[i] == 'n' ? '\n' : v[i];
                continue;
            }
            plain += v[i];
        }
        return plain;
    }
    return std::nullopt;
}

std::string dump(const Node& root) {
    std::string out;
    // The root has no indent and no prefix, and every line ends in a newline, the last one
    // included.
    line(out, root, 0, "");
    return out;
}

}  // namespace velto::ui
