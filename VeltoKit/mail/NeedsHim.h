#pragma once
// What needs the user, counted from the feed or the hub's inbox, and the needs-you card a host app
// shows: its fixed and changing parts, their JSON form, words and link.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/feeds/Feed.h"
#include "VeltoKit/inbox/Inbox.h"

namespace velto::kit {

struct NeedsHim {
    static constexpr const char* meaning =
        "Questions to answer, approvals to give, steps to check and runs that failed. Devices not working are "
        "counted apart.";

    std::vector<std::string> keys;  // feed order, distinct
    std::set<std::string> chatIDs;
    std::int64_t problems = 0;

    // The meaning, after "<n> asking. " unless n (or the number of keys) is 0.
    std::string help(std::optional<std::int64_t> n) const;
    bool operator==(const NeedsHim&) const = default;
};

// The rows that aren't problems, the first of each key.
std::vector<FeedEntry> needsAnswer(const Feed& feed);
// Every problem row.
std::vector<FeedEntry> problems(const Feed& feed);
NeedsHim needsHim(const Feed& feed);
NeedsHim needsHim(const Inbox& inbox);
// The distinct keys of rows that aren't problems.
std::int64_t badge(const Inbox& inbox);

struct NeedsCardAttributes {
    std::string name;

    struct Button {
        enum class Tone { yes, no, plain };
        std::string label;
        std::string action;
        std::map<std::string, std::string> input;
        Tone tone = Tone::plain;

        static Button read(const platform::json::Obj& o);  // an unknown tone fails
        platform::json::Ordered toJson() const;
        bool operator==(const Button&) const = default;
    };

    struct ContentState {
        std::int64_t count = 0;
        std::string bot;
        std::string line;
        std::string key;  // may be empty
        std::vector<Button> buttons;

        // "Asking", or "<n> asking".
        std::string countWords() const;
        // "and <n-1> more" from two on.
        std::optional<std::string> moreWords() const;

        static ContentState read(const platform::json::Obj& o);  // every key required
        platform::json::Ordered toJson() const;
        bool operator==(const ContentState&) const = default;
    };

    // "velto://inbox", or the entry's key as one path ("velto://inbox/<key>").
    static std::optional<std::string> link(const ContentState& state);

    static NeedsCardAttributes read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const NeedsCardAttributes&) const = default;
};

}  // namespace velto::kit
