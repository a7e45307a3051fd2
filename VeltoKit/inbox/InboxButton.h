#pragma once
// A button of an inbox row: a named hub action and the input to send with it.

#include <map>
#include <optional>
#include <string>

#include "Platform/foundation/JsonFwd.h"

namespace velto::kit {

struct InboxButton {
    std::string label;
    std::string action;
    std::map<std::string, std::string> input;
    bool primary = false;
    // The hub's prompt for the user's own words, when the button takes them.
    std::optional<std::string> note;

    std::string id() const { return action + " " + label; }

    // Only "label" and "action" must read; an input with a value that isn't text is empty.
    static InboxButton read(const platform::json::Obj& o);
    bool operator==(const InboxButton&) const = default;
};

}  // namespace velto::kit
