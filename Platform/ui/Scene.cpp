/*
 * Expands a tree that holds stateful views into plain nodes, within one pass of the state store. A
 * recursive walk carries an identity path and an environment downwards; at a view it marks the
 * path live, builds the body with a handle on the state kept there, and walks that body before
 * putting it in the view's place. Ending the pass drops state under paths the walk did not meet,
 * so a view whose path changes starts afresh.
 */
#include "Platform/ui/Scene.h"

#include <memory>
#include <string>

namespace velto::ui {

namespace {

void walk(Node& n, const std::string& path, std::shared_ptr<const Environment> env, StateStore& store);

// True when replacing the view by its body would lose something set on the view. The id, keptWhole
// and revealedWhenMoved are not asked about, because the walk copies them to the body.
bool carriesModifiers(const Node& n) {
    return !n.layout.padding.empty() || n.layout.frame || n.layout.offsetX != 0 || n.layout.offsetY != 0 ||
           !n.backgrounds.empty() || !n.overlays.empty() || n.look.font || n.look.weight || n.look.colour ||
           n.look.lineLimit || n.helpText || n.isDisabled || n.isHidden || n.alpha != 1 || n.access.label ||
           n.access.value || n.access.hidden || n.access.combined || n.access.heading || !n.environment.empty() ||
           !n.marks.empty() ||
           n.control.buttonStyle || n.control.size || n.control.tint;
}

// With an id, a child keeps its path when a sibling is inserted before it, while "/0" would become
// "/1". Siblings need different ids, or they share one path and its state.
std::string childPath(const std::string& parent, const Node& child, std::size_t index, const char* prefix = "") {
    if (!child.id.empty()) return parent + "/#" + child.id;
    return parent + "/" + prefix + std::to_string(index);
}

void walk(Node& n, const std::string& path, std::shared_ptr<const Environment> env, StateStore& store) {
    if (!n.environment.empty() || n.isDisabled) {
        // A copy, so that siblings and the parent keep their own surroundings.
        auto inner = std::make_shared<Environment>(*env);
        for (auto& [key, value] : n.environment) inner->setRaw(key, value);
        // Set after the node's own entries, so that being disabled wins over them.
        if (n.isDisabled) inner->set(isEnabled, false);
        env = std::move(inner);
    }
    // Backgrounds and overlays sit in the surroundings of the node itself.
    for (std::size_t i = 0; i < n.backgrounds.size(); ++i) walk(n.backgrounds[i], path + "/b" + std::to_string(i), env, store);
    for (std::size_t i = 0; i < n.overlays.size(); ++i) walk(n.overlays[i], path + "/o" + std::to_string(i), env, store);

    if (n.kind == Kind::view) {
        store.markLive(path);
        ViewState state(store, path, env);
        std::string name = n.text;
        Node body = n.build ? n.build(state) : Empty();
        if (body.madeBy.empty()) body.madeBy = name;
        // The name is added to the path so that a body which is itself a view keeps its state
        // apart from this one's.
        walk(body, path + "/" + name, env, store);
        if (!carriesModifiers(n)) {
            if (!n.id.empty() && body.id.empty()) body.id = n.id;
            body.keptWhole = body.keptWhole || n.keptWhole;
            body.revealedWhenMoved = body.revealedWhenMoved || n.revealedWhenMoved;
            n = std::move(body);
            return;
        }
        // Modifiers put on the view itself act around its body.
        n.kind = Kind::group;
        n.build = nullptr;
        n.text.clear();
        n.children.clear();
        n.children.push_back(std::move(body));
        return;
    }
    for (std::size_t i = 0; i < n.children.size(); ++i) walk(n.children[i], childPath(path, n.children[i], i), env, store);
}

}  // namespace

Node resolve(Node root, StateStore& store, const Environment& environment) {
    store.beginPass();
    walk(root, "", std::make_shared<Environment>(environment), store);
    store.endPass();
    return root;
}

Scene::Scene(std::function<Node()> root, Environment environment)
    : root_(std::move(root)), environment_(std::move(environment)) {}

Node Scene::render() { return resolve(root_ ? root_() : Empty(), store_, environment_); }

}  // namespace velto::ui
