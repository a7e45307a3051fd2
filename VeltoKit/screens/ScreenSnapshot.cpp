/*
 * Turns a snapshot into JSON text and back, and fills its view and its rows. fileText and read
 * must agree on keys and on which fields may be absent, so a new field needs a place in both. Row
 * titles are cleaned when list takes them in; fileText writes what the fields hold without
 * cleaning it again. Decoding gives either a whole snapshot or a DecodeError.
 */
#include "VeltoKit/screens/ScreenSnapshot.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/screens/ScreenText.h"

namespace velto::kit {

// Matches exactly, case included, and must know the same words as rawValue, or a written file
// couldn't be read back.
std::optional<ScreenState> screenStateFromRaw(std::string_view raw) {
    if (raw == "loading") return ScreenState::loading;
    if (raw == "empty") return ScreenState::empty;
    if (raw == "ready") return ScreenState::ready;
    if (raw == "error") return ScreenState::error;
    return std::nullopt;
}

std::string rawValue(ScreenState state) {
    switch (state) {
    case ScreenState::loading: return "loading";
    case ScreenState::empty: return "empty";
    case ScreenState::ready: return "ready";
    case ScreenState::error: return "error";
    }
    // Reached only by a value outside the enum. The switch has no default, so compilers can warn
    // about a state left out.
    return "loading";
}

ScreenLastLink ScreenLastLink::read(const platform::json::Obj& o) {
    return ScreenLastLink{o.required<std::string>("url"), o.required<bool>("ok"), o.optional<std::string>("why"),
                          o.required<std::string>("at")};
}

void ScreenSnapshot::note(std::string_view name, std::string_view value) {
    std::string piece = std::string(name) + ":" + std::string(value);
    // With `view` at "tab:all", noting "sort" and "name" gives "tab:all · sort:name".
    view = view ? *view + " \u00B7 " + piece : piece;
}

void ScreenSnapshot::list(const std::vector<std::pair<std::string, std::string>>& rows) {
    visible.clear();
    ids.clear();
    for (const auto& [id, title] : rows) {
        // Counts the rows kept, not those looked at: if 5 of the first 35 titles clean to nothing,
        // all 35 are read to get 30.
        if (visible.size() >= static_cast<std::size_t>(ScreenText::maxRows)) break;
        std::string cleaned = ScreenText::clean(title, ScreenText::rowLimit);
        if (cleaned.empty()) continue;
        visible.push_back(std::move(cleaned));
        // Added only together with its title, so `ids` and `visible` stay the same length and
        // match by index. Duplicate and empty ids are kept.
        ids.push_back(id);
    }
}

std::string ScreenSnapshot::fileText() const {
    nlohmann::json o = {{"app", app},       {"at", at},         {"page", page},     {"title", title},
                        {"state", rawValue(state)}, {"errors", errors}, {"counts", counts}, {"visible", visible},
                        {"ids", ids}};
    // An absent item, view or last link is written as null, so these keys are in every file. An
    // absent project, window or `why` leaves its key out.
    o["item"] = item ? nlohmann::json(*item) : nlohmann::json(nullptr);
    o["view"] = view ? nlohmann::json(*view) : nlohmann::json(nullptr);
    if (lastLink) {
        nlohmann::json link = {{"url", lastLink->url}, {"ok", lastLink->ok}, {"at", lastLink->at}};
        if (lastLink->why) link["why"] = *lastLink->why;
        o["lastLink"] = link;
    } else {
        o["lastLink"] = nullptr;
    }
    if (project) o["project"] = *project;
    if (window) o["window"] = *window;
    return platform::json::text(o);
}

ScreenSnapshot ScreenSnapshot::read(const platform::json::Obj& o) {
    auto stateText = o.required<std::string>("state");
    auto state = screenStateFromRaw(stateText);
    // Counts on fail not returning, as the state is dereferenced below.
    if (!state) o.fail(platform::json::DecodeError::Kind::corrupted, "Not a screen state: " + stateText);
    // Filled by position, in the order the struct declares its fields. Neighbours such as item and
    // project have the same type, so a swap would compile and silently mix them up.
    return ScreenSnapshot{o.required<std::string>("app"),
                          o.required<std::string>("at"),
                          o.required<std::string>("page"),
                          o.optional<std::string>("item"),
                          o.optional<std::string>("project"),
                          o.required<std::string>("title"),
                          *state,
                          o.required<std::vector<std::string>>("errors"),
                          o.required<std::map<std::string, std::int64_t>>("counts"),
                          o.required<std::vector<std::string>>("visible"),
                          o.required<std::vector<std::string>>("ids"),
                          o.optional<std::string>("view"),
                          o.optional<ScreenLastLink>("lastLink"),
                          o.optional<std::int64_t>("window")};
}

platform::Result<ScreenSnapshot, platform::json::DecodeError> ScreenSnapshot::decode(std::string_view bytes) {
    return platform::json::decode<ScreenSnapshot>(bytes);
}

}  // namespace velto::kit
