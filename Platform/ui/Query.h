#pragma once
// Reading a built tree the way a person sees it: the texts shown, a node's properties, and
// pressing a button or turning a toggle by its label. For tests of views.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/ui/Node.h"

namespace velto::ui {

// Every node in drawing order (backgrounds, then children, then overlays); `ancestors` runs
// from the root to the parent. Returning false skips the node's insides.
using Visitor = std::function<bool(const Node& node, const std::vector<const Node*>& ancestors)>;
void visit(const Node& root, const Visitor& visitor);

const Node* find(const Node& root, const std::function<bool(const Node&)>& match);
std::vector<const Node*> findAll(const Node& root, const std::function<bool(const Node&)>& match);
// Every node that the view named `view` made.
std::vector<const Node*> madeBy(const Node& root, std::string_view view);

// Texts a person sees, in order: hidden nodes and their insides left out.
std::vector<std::string> texts(const Node& root);
// The texts shown under one node, joined by single spaces.
std::string textOf(const Node& node);
// A shown text node whose text is exactly `text`.
const Node* findText(const Node& root, std::string_view text);
bool hasText(const Node& root, std::string_view text);
// A shown symbol by its system name.
const Node* findSymbol(const Node& root, std::string_view systemName);

// A control is named by its spoken label or by the text of its label.
const Node* findButton(const Node& root, std::string_view label);
const Node* findToggle(const Node& root, std::string_view label);
const Node* findControl(const Node& root, std::string_view label);

// Whether a node inside `root` is disabled by itself or by a node around it.
bool isDisabled(const Node& root, const Node& node);

// Runs the action of the button (or flips the fold) with that label; false when there is
// none, or it is disabled.
bool press(const Node& root, std::string_view label);
// Flips the toggle with that label; false when there is none, or it is disabled.
bool toggle(const Node& root, std::string_view label);
// Chooses an option (by tag) of the picker with that label.
bool pick(const Node& root, std::string_view label, std::string_view tag);
// Types into the text field with that prompt or spoken label (its whole new text).
bool type(const Node& root, std::string_view label, std::string_view text);
// Submits the text field with that prompt or spoken label.
bool submit(const Node& root, std::string_view label);

}  // namespace velto::ui
