#pragma once
// The hub's guidance on an item that needs the user: what happened, the options with their outcome and
// cost, the one it recommends, what changed since it asked, and how the item closed.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/feeds/FeedButton.h"

namespace velto::kit {

enum class ClosedHow { autoClosed, withdrawn, chose, expired, other };

std::string_view rawValue(ClosedHow how);
// Exact match of the five words, else none.
std::optional<ClosedHow> closedHowFromRaw(std::string_view text);

struct GuideOption {
    std::string id;  // the label when the hub gives none
    std::string label;
    std::string outcome;
    std::optional<std::string> cost;  // never empty
    std::optional<FeedButton> button;

    static GuideOption read(const platform::json::Obj& o);
    bool operator==(const GuideOption&) const = default;
};

struct GuideChange {
    std::string note;
    std::optional<platform::Date> at;

    static GuideChange read(const platform::json::Obj& o);
    bool operator==(const GuideChange&) const = default;
};

struct GuideClosed {
    ClosedHow how = ClosedHow::other;
    std::string reason;
    std::optional<platform::Date> at;
    std::optional<FeedButton> undo;

    static GuideClosed read(const platform::json::Obj& o);
    bool operator==(const GuideClosed&) const = default;
};

struct ItemGuide {
    std::string title;
    std::string whatHappened;
    std::vector<GuideOption> options;
    std::optional<std::string> recommended;  // an option's id
    std::optional<std::string> why;
    std::optional<platform::Date> undoableUntil;
    std::optional<platform::Date> askedAt;
    std::optional<GuideChange> changedSince;
    std::optional<std::string> validWhile;
    std::optional<std::string> stillWaiting;
    bool informational = false;
    std::optional<GuideClosed> closed;

    // Only a missing or non-text title fails; an option that can't be read is left out.
    static ItemGuide read(const platform::json::Obj& o);
    bool operator==(const ItemGuide&) const = default;
};

}  // namespace velto::kit
