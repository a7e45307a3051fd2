/*
 * Sends the guide and play requests to the hub, keeps the user's favourite channels, and words the
 * guide's times. Requests go out through the shared api_ as coroutines and come back as the
 * records TVGuide reads. The favourites are an ordered list of ids plus a map from id to name:
 * they are loaded from saved text, changed by toggle, and carried over by follow when a fresh
 * guide gives a channel another id, after which data gives the text to save. The wording functions
 * keep no state and take the time, locale and zone from the caller.
 */
#include "VeltoKit/modules/TVGuideSource.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include <unicode/datefmt.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/TimeAgo.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/HubActionAs.h"
#include "VeltoKit/modules/JobSearchSource.h"

namespace velto::kit {

using platform::json::Ordered;
using platform::json::putOptional;

Ordered TVGuideSource::Ask::toJson() const {
    Ordered out = Ordered::object();
    putOptional(out, "q", q);
    putOptional(out, "group", group);
    putOptional(out, "ids", ids);
    putOptional(out, "id", id);
    putOptional(out, "limit", limit);
    return out;
}

// Ask is taken by value so that it lives in the coroutine itself, however soon the caller's copy
// goes. The object is not copied: api_ is read through this, so the source must still exist when
// the body runs.
TVGuideSource::Call<TVGuideView> TVGuideSource::guide(Ask ask) const {
    co_return co_await api_->actionAs<TVGuideView>("tv.guide", ask.toJson(), platform::Duration(60));
}

namespace {
// The play input before its client id.
struct TVFields {
    std::string id;
    Ordered toJson() const {
        Ordered out = Ordered::object();
        out["id"] = id;
        return out;
    }
};
}  // namespace

TVGuideSource::Call<TVPlay> TVGuideSource::play(std::string channelId) const {
    // A new client id is asked for on every call, so playing the same channel twice sends two
    // separate ids.
    std::string clientId = newClientID();
    WithClientID<TVFields> input{TVFields{std::move(channelId)}, std::move(clientId)};
    co_return co_await api_->actionAs<TVPlay>("tv.play", input.toJson(), platform::Duration(120));
}

namespace {
struct SavedFavourites {
    std::vector<std::string> ids;
    std::map<std::string, std::string> names;

    static SavedFavourites read(const platform::json::Obj& o) {
        // The ids are required, but names may be missing and then count as empty. Such favourites
        // still load, yet follow can't move them because it has no name to look for.
        return SavedFavourites{o.required<std::vector<std::string>>("ids"),
                               o.optional<std::map<std::string, std::string>>("names").value_or(
                                   std::map<std::string, std::string>{})};
    }
};
}  // namespace

TVFavourites::TVFavourites(const std::optional<std::string>& saved) {
    // No saved text and text that can't be decoded both leave the favourites empty. Nothing is
    // taken over until the whole text has been read, so there is no half-loaded state.
    if (!saved) return;
    auto read = platform::json::decode<SavedFavourites>(*saved);
    if (!read) return;
    ids = std::move(read.value().ids);
    names = std::move(read.value().names);
}

std::optional<std::string> TVFavourites::data() const {
    Ordered out = Ordered::object();
    out["ids"] = ids;
    // Set before the loop so that no names still gives an empty object and not null. The keys are
    // the ones SavedFavourites reads.
    out["names"] = Ordered::object();
    for (const auto& [id, name] : names) out["names"][id] = name;
    try {
        return out.dump();
    } catch (const nlohmann::json::exception&) {
        // The JSON library throws on text that isn't valid UTF-8, which a channel's name or id
        // could hold; the caller then gets none.
        return std::nullopt;
    }
}

bool TVFavourites::contains(const std::string& id) const { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// Keeps ids and names in step, since follow needs the name of each favourite. A new favourite goes
// to the end, so removing a channel and adding it again loses its old place.
void TVFavourites::toggle(const TVChannel& channel) {
    auto found = std::find(ids.begin(), ids.end(), channel.id);
    if (found != ids.end()) {
        ids.erase(found);
        names.erase(channel.id);
        return;
    }
    ids.push_back(channel.id);
    names.insert_or_assign(channel.id, channel.name);
}

// Moves a favourite whose id has left the guide to the channel that now bears its saved name, in
// the same place. With favourites a and b, a saved as "News", and a guide holding b and x "News",
// the result is x and b. An id still in the guide is left alone even if its channel was renamed,
// and an empty guide changes nothing.
void TVFavourites::follow(const std::vector<TVChannel>& channels) {
    std::set<std::string> present;
    for (const auto& c : channels) present.insert(c.id);
    // The saved names visited in the order of the favourites, so that the same input always gives the
    // same result; a name without a favourite could not move anyway.
    const std::vector<std::string> visit = ids;
    for (const auto& old : visit) {
        auto saved = names.find(old);
        if (saved == names.end() || present.contains(old)) continue;
        auto place = std::find(ids.begin(), ids.end(), old);
        if (place == ids.end()) continue;
        // Channels that are already favourites are passed over, so no id appears twice; two lost
        // favourites with the same name go to two different channels, or the second stays put.
        auto to = std::find_if(channels.begin(), channels.end(),
                               [&](const TVChannel& c) { return c.name == saved->second && !contains(c.id); });
        if (to == channels.end()) continue;
        // Copied first because the erase below ends the life of the entry that saved points to.
        std::string name = saved->second;
        *place = to->id;
        names.erase(saved);
        names.insert_or_assign(to->id, std::move(name));
    }
}

namespace TVWords {

std::string clock(platform::Date time, const icu::Locale& locale, const icu::TimeZone& zone) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale));
    if (!format) return {};
    // The format takes ownership of the calendar, and the calendar of the cloned zone, so neither
    // is freed here. The calendar also carries the zone in which the time is shown.
    format->adoptCalendar(new icu::GregorianCalendar(zone.clone(), locale, status));
    if (U_FAILURE(status)) return {};
    icu::UnicodeString out;
    // ICU counts time in milliseconds since 1970, hence the factor.
    format->format(time.unixSeconds() * 1000.0, out);
    // ICU puts a narrow no-break space before the day period; the guide's words have a plain one.
    out.findAndReplace(icu::UnicodeString(static_cast<UChar>(0x202F)), icu::UnicodeString(u" "));
    std::string text;
    out.toUTF8String(text);
    return text;
}

std::string ends(const TVShow& show, const icu::Locale& locale, const icu::TimeZone& zone) {
    return "ends " + clock(show.stop, locale, zone);
}

std::optional<std::string> updated(const TVGuideView& guide, platform::Date now) {
    if (!guide.updatedAt) return std::nullopt;
    using platform::AgoUnit;
    const platform::Ago ago = platform::countAgo((now - *guide.updatedAt).count(),
                                                 {platform::AgoRounding::down, AgoUnit::minute, AgoUnit::hour, 24});
    std::string text;
    // A guide time ahead of now, as when two clocks differ, reads as just now instead of a
    // negative age. Ages round down, so 90 seconds is "1 min ago".
    if (ago.ahead || ago.count == 0) text = "Updated just now";
    else if (ago.unit == AgoUnit::minute) text = "Updated " + std::to_string(ago.count) + " min ago";
    else text = "Updated " + std::to_string(ago.count) + " h ago";
    // Added whatever the age, since stale is the hub's own word and even a guide updated just now
    // may carry it.
    if (guide.stale) text += " \u00B7 guide may be out of date";
    return text;
}

}  // namespace TVWords
}  // namespace velto::kit
