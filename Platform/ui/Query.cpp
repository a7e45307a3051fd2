/*
 * Searches a Node tree and works its controls by calling the handlers stored in them. Every lookup
 * goes through one depth-first walk, which hands a visitor each node together with its ancestors.
 * The name-based finders skip hidden subtrees, and the action helpers build on them: find the
 * control, check that neither it nor an ancestor is disabled, then call its handler. The tree is
 * const throughout, so a change shows only in a tree built afterwards. Returned pointers point
 * into the caller's tree and last no longer than its nodes.
 */
#include "Platform/ui/Query.h"

namespace velto::ui {

namespace {

// The visitor's false skips the node's own subtree but not its siblings, so a search that wants to
// stop must keep refusing the nodes that follow. The order is the node, then backgrounds, children
// and overlays, back to front.
bool walk(const Node& n, std::vector<const Node*>& ancestors, const Visitor& visitor) {
    if (!visitor(n, ancestors)) return true;
    // One vector serves the whole walk, pushed and popped around each subtree, so a visitor must
    // copy the ancestors if it needs them after its call returns.
    ancestors.push_back(&n);
    for (const Node& b : n.backgrounds) walk(b, ancestors, visitor);
    for (const Node& c : n.children) walk(c, ancestors, visitor);
    for (const Node& o : n.overlays) walk(o, ancestors, visitor);
    ancestors.pop_back();
    return true;
}

bool shown(const Node& n) { return !n.isHidden && n.alpha > 0; }

// A control's name: its spoken label, and the text of its label.
bool named(const Node& n, std::string_view label) {
    if (n.access.label && *n.access.label == label) return true;
    if (n.children.empty()) return false;
    if (n.kind == Kind::textField) return false;
    // Only the first child counts as the label, so a fold's content can't lend it a name. The
    // match is exact: a label holding the texts "Save" and "All" answers to "Save All", not to
    // "Save".
    return textOf(n.children.front()) == label;
}

bool fieldNamed(const Node& n, std::string_view label) {
    return n.kind == Kind::textField && (n.control.prompt == label || (n.access.label && *n.access.label == label));
}

const Node* findShown(const Node& root, const std::function<bool(const Node&)>& match) {
    const Node* found = nullptr;
    visit(root, [&](const Node& n, const std::vector<const Node*>&) {
        // Refusing an unshown node prunes everything below it, so a visible button inside a hidden
        // group is not found.
        if (found || !shown(n)) return false;
        if (match(n)) {
            found = &n;
            return false;
        }
        return true;
    });
    return found;
}

}  // namespace

void visit(const Node& root, const Visitor& visitor) {
    std::vector<const Node*> ancestors;
    walk(root, ancestors, visitor);
}

// Unlike the finders by name, this also returns nodes that are hidden or fully transparent.
const Node* find(const Node& root, const std::function<bool(const Node&)>& match) {
    const Node* found = nullptr;
    visit(root, [&](const Node& n, const std::vector<const Node*>&) {
        if (found) return false;
        if (match(n)) found = &n;
        return !found;
    });
    return found;
}

std::vector<const Node*> findAll(const Node& root, const std::function<bool(const Node&)>& match) {
    std::vector<const Node*> all;
    visit(root, [&](const Node& n, const std::vector<const Node*>&) {
        if (match(n)) all.push_back(&n);
        return true;
    });
    return all;
}

std::vector<const Node*> madeBy(const Node& root, std::string_view view) {
    return findAll(root, [view](const Node& n) { return n.madeBy == view; });
}

std::vector<std::string> texts(const Node& root) {
    std::vector<std::string> out;
    visit(root, [&](const Node& n, const std::vector<const Node*>&) {
        if (!shown(n)) return false;
        // A section keeps its header in its own text rather than in a child, so it is added here,
        // ahead of the rows.
        if (n.kind == Kind::text || (n.kind == Kind::section && !n.text.empty())) out.push_back(n.text);
        return true;
    });
    return out;
}

std::string textOf(const Node& node) {
    std::string joined;
    for (const std::string& t : texts(node)) {
        if (!joined.empty()) joined += ' ';
        joined += t;
    }
    return joined;
}

const Node* findText(const Node& root, std::string_view text) {
    return findShown(root, [&](const Node& n) { return n.kind == Kind::text && n.text == text; });
}

bool hasText(const Node& root, std::string_view text) { return findText(root, text) != nullptr; }

const Node* findSymbol(const Node& root, std::string_view systemName) {
    return findShown(root, [&](const Node& n) { return n.kind == Kind::symbol && n.text == systemName; });
}

const Node* findButton(const Node& root, std::string_view label) {
    return findShown(root, [&](const Node& n) { return n.kind == Kind::button && named(n, label); });
}

const Node* findToggle(const Node& root, std::string_view label) {
    return findShown(root, [&](const Node& n) { return n.kind == Kind::toggle && named(n, label); });
}

const Node* findControl(const Node& root, std::string_view label) {
    return findShown(root, [&](const Node& n) {
        switch (n.kind) {
            case Kind::button: case Kind::toggle: case Kind::picker: case Kind::fold: return named(n, label);
            case Kind::textField: return fieldNamed(n, label);
            default: return false;
        }
    });
}

bool isDisabled(const Node& root, const Node& node) {
    bool disabled = false;
    visit(root, [&](const Node& n, const std::vector<const Node*>& ancestors) {
        // Nodes are compared by address, so `node` must be the object inside `root`; for a copy
        // the answer is false.
        if (&n != &node) return true;
        disabled = n.isDisabled;
        for (const Node* a : ancestors) disabled = disabled || a->isDisabled;
        return false;
    });
    return disabled;
}

bool press(const Node& root, std::string_view label) {
    const Node* n = findShown(root, [&](const Node& x) { return (x.kind == Kind::button || x.kind == Kind::fold) && named(x, label); });
    // Only the first match in walk order is tried: if it is disabled, a later control of the same
    // name is not pressed.
    if (!n || isDisabled(root, *n)) return false;
    if (n->kind == Kind::fold) {
        if (!n->control.onToggle) return false;
        // The handler gets the state wanted, not the current one: an open fold (isOn true) is sent
        // false.
        n->control.onToggle(!n->control.isOn);
        return true;
    }
    if (!n->control.action) return false;
    n->control.action();
    return true;
}

bool toggle(const Node& root, std::string_view label) {
    const Node* n = findToggle(root, label);
    if (!n || isDisabled(root, *n) || !n->control.onToggle) return false;
    n->control.onToggle(!n->control.isOn);
    return true;
}

bool pick(const Node& root, std::string_view label, std::string_view tag) {
    const Node* n = findShown(root, [&](const Node& x) { return x.kind == Kind::picker && named(x, label); });
    if (!n || isDisabled(root, *n) || !n->control.onSelect) return false;
    // A tag that is not among the options is refused without calling the handler; the tag already
    // selected is still sent.
    for (const PickerOption& o : n->control.options) {
        if (o.tag == tag) {
            n->control.onSelect(o.tag);
            return true;
        }
    }
    return false;
}

bool type(const Node& root, std::string_view label, std::string_view text) {
    const Node* n = findShown(root, [&](const Node& x) { return fieldNamed(x, label); });
    if (!n || isDisabled(root, *n) || !n->control.onEdit) return false;
    // The handler receives `text` as the whole new content, not as an addition to what the field
    // holds.
    n->control.onEdit(std::string(text));
    return true;
}

bool submit(const Node& root, std::string_view label) {
    const Node* n = findShown(root, [&](const Node& x) { return fieldNamed(x, label); });
    if (!n || isDisabled(root, *n) || !n->control.onSubmit) return false;
    n->control.onSubmit();
    return true;
}

}  // namespace velto::ui
