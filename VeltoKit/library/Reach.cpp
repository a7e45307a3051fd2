/*
 * Decides which bots and projects something is given to, and reads, writes, words and hashes that
 * choice. Bots are held in one of two ways: all except those in botsOff, or just those in bots.
 * The allBots flag says which list counts; gives follows it, and setting moves between the two
 * forms.
 */
#include "VeltoKit/library/Reach.h"

#include <algorithm>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"

namespace velto::kit {
namespace {

bool listed(const std::vector<std::string>& ids, std::string_view id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::vector<std::string> texts(const platform::json::Val& v) { return v.as<std::vector<std::string>>(); }

platform::json::Ordered pickJson(bool all, const std::vector<std::string>& some) {
    if (all) return "all";
    platform::json::Ordered list = platform::json::Ordered::array();
    for (const auto& id : some) list.push_back(id);
    return list;
}

}  // namespace

// Null and "all" both mean everything. A single other text is taken as a list of one, so "b1"
// becomes just that id; other types than text, list or null are refused.
Reach::Pick Reach::Pick::read(const platform::json::Val& v) {
    if (v.isNull()) return Pick{};
    if (v.isString()) {
        if (v.stringView() == "all") return Pick{};
        return Pick{false, {std::string(v.stringView())}};
    }
    if (v.isArray()) return Pick{false, texts(v)};
    v.wrongType("\"all\" or a list of texts");
}

bool Reach::gives(std::string_view bot) const { return allBots ? !listed(botsOff, bot) : listed(bots, bot); }

// Returns a changed copy and leaves this reach alone. For example, all bots except b among a, b
// and c starts as a and c. Turning b on covers all three, so the result is all bots with b gone
// from botsOff; turning a off instead leaves a list with only c.
Reach Reach::setting(std::string_view bot, bool on, const std::vector<std::string>& among) const {
    // An all-bots reach starts from the bots it really gives, so those left out stay out.
    std::vector<std::string> start;
    if (allBots) {
        for (const auto& id : among)
            if (!listed(botsOff, id)) start.push_back(id);
    } else {
        start = bots;
    }
    Reach out = *this;
    if (on) {
        // Turning on a bot that is already listed must not add it twice.
        if (!listed(start, bot)) start.emplace_back(bot);
        const bool covered = std::all_of(among.begin(), among.end(), [&](const std::string& id) { return listed(start, id); });
        if (covered) {
            out.allBots = true;
            out.bots.clear();
            // Every bot that now has it must not stay left out.
            std::erase_if(out.botsOff, [&](const std::string& id) { return listed(among, id) || listed(start, id); });
        } else {
            out.allBots = false;
            out.bots = std::move(start);
        }
    } else {
        std::erase_if(start, [&](const std::string& id) { return id == bot; });
        // Turning a bot off always ends in the explicit list, even if the bot wasn't covered
        // before. botsOff is kept but has no effect while allBots is false.
        out.allBots = false;
        out.bots = std::move(start);
    }
    return out;
}

std::string Reach::words(const std::map<std::string, std::string>& botNames) const {
    std::string out;
    if (allBots) {
        out = "All bots";
    } else if (bots.empty()) {
        out = "No bots";
    } else {
        for (size_t i = 0; i < bots.size(); ++i) {
            if (i > 0) out += " and ";
            // A bot without a known name appears by its id.
            auto name = botNames.find(bots[i]);
            out += name == botNames.end() ? bots[i] : name->second;
        }
    }
    out += ", ";
    if (allProjects)
        out += "all projects";
    else if (projects.empty())
        out += "no projects";
    else if (projects.size() == 1)
        out += "1 project";
    else
        out += std::to_string(projects.size()) + " projects";
    return out;
}

Reach Reach::read(const platform::json::Obj& o) {
    auto pick = [&](std::string_view key) {
        auto v = o.find(key);
        // A missing key reads as everything, the same as null.
        return v ? Pick::read(*v) : Pick{};
    };
    const Pick botsPick = pick(Keys::bots);
    const Pick projectsPick = pick(Keys::projects);
    return Reach{botsPick.all, botsPick.some, o.optional<std::vector<std::string>>(Keys::botsOff, {}),
                 projectsPick.all, projectsPick.some};
}

platform::json::Ordered Reach::toJson() const {
    platform::json::Ordered out = platform::json::Ordered::object();
    // With allBots set only "all" is written, so ids still held in bots don't survive a round
    // trip.
    out[std::string(Keys::bots)] = pickJson(allBots, bots);
    out[std::string(Keys::projects)] = pickJson(allProjects, projects);
    out[std::string(Keys::botsOff)] = pickJson(false, botsOff);
    return out;
}

}  // namespace velto::kit

size_t std::hash<velto::kit::Reach>::operator()(const velto::kit::Reach& r) const noexcept {
    size_t h = 0;
    auto feed = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    auto feedList = [&](const std::vector<std::string>& ids) {
        // The length goes in before the ids to mark where each list ends; without it, moving an id
        // from bots to botsOff could feed the same sequence.
        feed(ids.size());
        for (const auto& id : ids) feed(std::hash<std::string>{}(id));
    };
    feed(r.allBots);
    feedList(r.bots);
    feedList(r.botsOff);
    feed(r.allProjects);
    feedList(r.projects);
    return h;
}
