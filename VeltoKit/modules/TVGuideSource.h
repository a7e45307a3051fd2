#pragma once
// The TV guide on top of its records: the two hub calls, the user's favourite channels in the stored form
// the app keeps on this device, and the guide's words for times and freshness.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>
#include <unicode/uversion.h>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/connection/HubFailure.h"
#include "VeltoKit/modules/TVGuide.h"

U_NAMESPACE_BEGIN
class Locale;
class TimeZone;
U_NAMESPACE_END

namespace velto::kit {

class HubAPI;

class TVGuideSource {
public:
    template <class T>
    using Call = asio::awaitable<platform::Result<T, HubFailure>>;

    // What a guide read asks for; every field none gives {}.
    struct Ask {
        std::optional<std::string> q;
        std::optional<std::string> group;
        std::optional<std::vector<std::string>> ids;
        std::optional<std::string> id;
        std::optional<std::int64_t> limit;

        bool operator==(const Ask&) const = default;
        platform::json::Ordered toJson() const;
    };

    explicit TVGuideSource(HubAPI& api) : api_(&api) {}
    HubAPI& api() const { return *api_; }

    // "tv.guide" with the ask, no client id, 60 s.
    Call<TVGuideView> guide(Ask ask) const;
    // "tv.play" with {"id", "clientId"}, a new client id per call, 120 s.
    Call<TVPlay> play(std::string channelId) const;

private:
    HubAPI* api_;
};

struct TVFavourites {
    // The user-defaults key of the stored form.
    static constexpr const char* key = "velto.tvGuide.favourites.v1";

    std::vector<std::string> ids;              // in the order they were made favourites
    std::map<std::string, std::string> names;  // each favourite's channel name when it was made one

    TVFavourites() = default;
    TVFavourites(std::vector<std::string> ids, std::map<std::string, std::string> names)
        : ids(std::move(ids)), names(std::move(names)) {}
    // The stored form {"ids": [...], "names": {...}}; anything unreadable gives empty favourites.
    explicit TVFavourites(const std::optional<std::string>& saved);

    // The stored form; none only when it can't be written (text that isn't UTF-8).
    std::optional<std::string> data() const;
    bool contains(const std::string& id) const;
    // Makes the channel a favourite, or stops it being one.
    void toggle(const TVChannel& channel);
    // Moves a favourite whose channel has gone to a channel of the saved name that isn't one yet.
    void follow(const std::vector<TVChannel>& channels);

    bool operator==(const TVFavourites&) const = default;
};

namespace TVWords {

// The time of day in the locale's short style, in the zone ("9:05 PM", "21:05").
std::string clock(platform::Date time, const icu::Locale& locale, const icu::TimeZone& zone);
// "ends " and the clock of the show's stop.
std::string ends(const TVShow& show, const icu::Locale& locale, const icu::TimeZone& zone);
// "Updated just now", "Updated 5 min ago", "Updated 1 h ago", with " · guide may be out of date" when stale.
std::optional<std::string> updated(const TVGuideView& guide, platform::Date now);

}  // namespace TVWords
}  // namespace velto::kit
