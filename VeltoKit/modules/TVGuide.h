#pragma once
// The TV guide module's records as the hub answers "tv.guide" and "tv.play", read strictly with the hub's
// time rule, and what a channel shows at a moment.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"

namespace velto::kit {

struct TVShow {
    std::string title;
    platform::Date start;
    platform::Date stop;
    std::optional<std::string> description;
    std::optional<std::string> episode;

    // How far it has run at `t`, 0 to 1; 0 for a show without length.
    double progress(platform::Date t) const;

    bool operator==(const TVShow&) const = default;
    static TVShow read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
};

struct TVChannel {
    std::string id;
    std::string name;
    std::optional<std::string> number;
    std::string group;
    bool logo = false;
    bool live = false;
    std::optional<TVShow> now;
    std::optional<TVShow> next;
    std::optional<std::vector<TVShow>> later;

    // The show on at `t` from now and next alone; `later` is never looked at.
    std::optional<TVShow> showing(platform::Date t) const;
    // The show after the one on at `t`.
    std::optional<TVShow> after(platform::Date t) const;

    bool operator==(const TVChannel&) const = default;
    static TVChannel read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
};

enum class TVPlayState { working, done, failed };
std::string_view rawValue(TVPlayState s);
// Any other text reads as failed; a value that isn't text fails.
TVPlayState readTVPlayState(const platform::json::Val& v);

struct TVPlay {
    struct Frame {
        std::string data;  // Base64
        std::string mimeType;

        // The picture; none when `data` isn't strict Base64 (a line break included).
        std::optional<std::string> bytes() const;

        bool operator==(const Frame&) const = default;
        static Frame read(const platform::json::Obj& o);
        platform::json::Ordered toJson() const;
    };

    std::string channel;
    std::string name;
    TVPlayState state = TVPlayState::failed;
    std::string detail;
    platform::Date at;
    std::optional<Frame> frame;

    bool operator==(const TVPlay&) const = default;
    static TVPlay read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
};

struct TVGuideView {
    static constexpr std::string_view liveGroup = "Live games";

    std::vector<TVChannel> channels;
    std::int64_t matched = 0;
    std::int64_t total = 0;
    std::vector<std::string> groups;
    std::optional<platform::Date> updatedAt;
    bool stale = false;
    std::optional<std::string> problem;
    bool canPlay = false;
    std::optional<TVPlay> playing;

    TVGuideView() = default;
    // A matched or total of none counts the channels.
    TVGuideView(std::vector<TVChannel> channels, std::optional<std::int64_t> matched, std::optional<std::int64_t> total,
                std::vector<std::string> groups, std::optional<platform::Date> updatedAt, bool stale,
                std::optional<std::string> problem, bool canPlay, std::optional<TVPlay> playing);

    bool operator==(const TVGuideView&) const = default;
    static TVGuideView read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
};

}  // namespace velto::kit
