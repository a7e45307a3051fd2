#pragma once
// Turns a tree with stateful views into a plain tree: each view is built with its state,
// in the environment of its place, and state of views that left the tree is dropped. Main loop only.

#include <functional>

#include "Platform/ui/Environment.h"
#include "Platform/ui/Node.h"
#include "Platform/ui/ViewState.h"

namespace velto::ui {

Node resolve(Node root, StateStore& store, const Environment& environment = {});

// One root view with its state: what a window shows, or what a test renders again and again.
class Scene {
public:
    explicit Scene(std::function<Node()> root, Environment environment = {});

    // Builds the root from its inputs as they are now, with the state kept so far.
    Node render();

    StateStore& store() { return store_; }
    Environment& environment() { return environment_; }

private:
    std::function<Node()> root_;
    Environment environment_;
    StateStore store_;
};

}  // namespace velto::ui
