#pragma once
// A button of a feed entry: the hub action it sends with its input, and its verb for the screens.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/inbox/InboxButton.h"

namespace velto::kit {

enum class FeedVerb { answer, allow, always, deny, done, more, retry, open, other };

std::string_view rawValue(FeedVerb verb);
// Exact match of the nine words, else none.
std::optional<FeedVerb> feedVerbFromRaw(std::string_view text);

struct FeedButton {
    std::string label;
    // A hub action's name, or "open" for a button that opens something instead of sending.
    std::string action;
    std::map<std::string, std::string> input;
    bool primary = false;
    std::optional<std::string> note;  // the hub's prompt for the user's own words
    FeedVerb verb = FeedVerb::other;
    std::optional<std::string> lasts;  // how long the choice holds, in the hub's words

    std::string id() const { return action + " " + label; }
    bool opens() const { return action == "open"; }
    // What the inbox sends; the verb and `lasts` stay behind.
    InboxButton button() const { return InboxButton{label, action, input, primary, note}; }
    // The inbox's button as the feed's: the verb follows the action, no `lasts`.
    static FeedButton of(const InboxButton& b);

    // Only "label" and "action" must read; every other key falls back on its own.
    static FeedButton read(const platform::json::Obj& o);
    bool operator==(const FeedButton&) const = default;
};

}  // namespace velto::kit
