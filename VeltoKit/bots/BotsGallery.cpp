/*
 * Words the gallery from the chat state, the statuses and the library passed in, and keeps nothing
 * between calls. For a tile, one recent run and its project's name are looked up once and go into
 * both the long line and the last-worked words, so the two agree. The summary is built apart from
 * the tiles: summaryParts counts the statuses, and summary joins the parts into a sentence.
 */
#include "VeltoKit/bots/BotsGallery.h"

#include <algorithm>

#include "Platform/foundation/TextSearch.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/chat/ChatState.h"
#include "VeltoKit/library/HomeSkills.h"
#include "VeltoKit/status/StatusWords.h"

namespace velto::kit {

// Falls back from the list of computers to the single machine and then to "a computer", so the
// result is never empty and the subtitle has something to name.
std::vector<std::string> BotsGallery::computers(const Bot* of) {
    if (!of) return {"a computer"};
    if (!of->computers.empty()) return of->computers;
    return {of->machine.empty() ? std::string("a computer") : of->machine};
}

std::string BotsGallery::lastWorked(const std::optional<BotRun>& run, const std::optional<std::string>& project,
                                    platform::Date now, Style style) {
    if (!run) return "Hasn't worked yet.";
    // A run that is asking counts as working too, and its time is then not shown.
    std::string out = run->state == BotRunState::working || run->state == BotRunState::asking
                          ? std::string("Working now")
                          : "Last worked " + TimeShown::words(run->at, now, style);
    if (project) out += ", in " + *project;
    return out + ".";
}

std::string BotsGallery::subtitle(const Bot* info, StatusWord status, const std::optional<BotRun>& run,
                                  const std::optional<std::string>& project, platform::Date now, Style style) {
    // A bot that is gone reads "Offline" like one that is offline; other statuses keep their own
    // word.
    const std::string_view said =
        status == StatusWord::offline || status == StatusWord::gone ? std::string_view("Offline") : word(status);
    return std::string(said) + " on " + platform::listWords(computers(info)) + ". " + lastWorked(run, project, now, style);
}

BotID BotsGallery::provider(const BotID& of, const Bot* info) {
    // A provider counts only on a made bot and only when it isn't empty; otherwise the bot stands
    // for itself.
    if (info && info->made && info->provider && !info->provider->empty()) return BotID::fromRaw(*info->provider);
    return of;
}

std::string BotsGallery::runsOn(const BotID& bot, const Bot* info) {
    const std::string name = status::displayName(bot);
    if (!info) return name;
    const auto model = std::find_if(info->controls.begin(), info->controls.end(),
                                    [](const BotControl& c) { return c.category == "model"; });
    if (model == info->controls.end()) return name;
    // Blank model words give the name alone, so no separator is left hanging.
    const std::string words(platform::trimWhitespace(defaultWords(*model)));
    if (words.empty()) return name;
    return name + " \u00b7 " + words;
}

std::optional<int64_t> BotsGallery::skillCount(const BotID& bot, const HomeSkills* in) {
    // None means the count isn't known, for want of a library or of a shelf for the bot, and gives
    // no words. A shelf without matches gives 0, worded "No skills".
    if (!in) return std::nullopt;
    const std::string id = bot.rawValue();
    const auto shelf = std::find_if(in->bots.begin(), in->bots.end(), [&](const BotShelf& s) { return s.id == id; });
    if (shelf == in->bots.end()) return std::nullopt;
    // Counts the library's skills, not the shelf's ids: with a, b, x on the shelf and a, b, c in
    // the library the count is 2, as x has no skill here.
    return std::count_if(in->skills.begin(), in->skills.end(), [&](const HomeSkill& skill) {
        return std::find(shelf->fromVelto.begin(), shelf->fromVelto.end(), skill.id) != shelf->fromVelto.end();
    });
}

std::optional<std::string> BotsGallery::skillWords(std::optional<int64_t> count) {
    if (!count) return std::nullopt;
    if (*count == 0) return "No skills";
    if (*count == 1) return "1 skill";
    return std::to_string(*count) + " skills";
}

std::vector<BotGalleryTile> BotsGallery::tiles(const ChatState& state, const StatusOf& status,
                                               const ProjectNameOf& projectName, const HomeSkills* library,
                                               platform::Date now, Style style) {
    std::vector<BotGalleryTile> out;
    out.reserve(state.bots.size());
    for (const Bot& bot : state.bots) {
        const BotID& id = bot.id;
        BotGalleryTile tile;
        tile.id = id;
        // Called without a test, so the status function must not be empty; the project lookup may
        // be.
        tile.status = status(id);
        const auto runs = recentRuns(state, id, 1);
        std::optional<BotRun> run;
        if (!runs.empty()) run = runs.front();
        std::optional<std::string> project;
        if (run && run->chat.project && projectName) project = projectName(*run->chat.project);
        const Bot* known = state.bot(id);
        tile.name = known ? known->name : status::displayName(id);
        tile.line = subtitle(&bot, tile.status, run, project, now, style);
        tile.runsOn = runsOn(id, &bot);
        tile.skills = skillWords(skillCount(id, library));
        tile.lastWorked = lastWorked(run, project, now, style);
        tile.provider = provider(id, &bot);
        out.push_back(std::move(tile));
    }
    return out;
}

// Groups with a count of zero are left out. Working, needsYou, failed and gone give 4 bots, 1
// working, 1 asking and 2 offline.
std::vector<BotsGallery::SummaryPart> BotsGallery::summaryParts(const std::vector<StatusWord>& statuses) {
    std::vector<SummaryPart> parts;
    const auto n = static_cast<int64_t>(statuses.size());
    if (n == 0) return parts;
    auto count = [&](std::initializer_list<StatusWord> of) {
        return static_cast<int64_t>(std::count_if(statuses.begin(), statuses.end(), [&](StatusWord s) {
            return std::find(of.begin(), of.end(), s) != of.end();
        }));
    };
    parts.push_back({n, n == 1 ? "bot" : "bots", std::nullopt});
    if (const auto k = count({StatusWord::working})) parts.push_back({k, "working", StatusWord::working});
    if (const auto k = count({StatusWord::needsYou})) parts.push_back({k, "asking", StatusWord::needsYou});
    if (const auto k = count({StatusWord::offline, StatusWord::failed, StatusWord::gone}))
        parts.push_back({k, "offline", StatusWord::offline});
    // Added only when no other group was and the online count equals the total. Three online bots
    // give "3 bots, all online."; two online and one unknown give just "3 bots."
    if (parts.size() == 1 && count({StatusWord::online}) == n)
        parts.push_back({std::nullopt, n == 1 ? "online" : "all online", StatusWord::online});
    return parts;
}

std::optional<std::string> BotsGallery::summary(const std::vector<StatusWord>& statuses) {
    const auto parts = summaryParts(statuses);
    if (parts.empty()) return std::nullopt;
    std::string out;
    for (const auto& part : parts) {
        if (!out.empty()) out += ", ";
        // The "online" part has no count, so its words stand alone.
        if (part.count) out += std::to_string(*part.count) + " ";
        out += part.words;
    }
    return out + ".";
}

}  // namespace velto::kit
