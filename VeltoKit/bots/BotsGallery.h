#pragma once
// The words of a gallery of the user's bots: one tile per bot with its status, where it runs, what it
// last did, its model and its skills; and a one-line summary of the bots. Pure; the host draws the tiles.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "VeltoKit/foundation/Bot.h"
#include "VeltoKit/foundation/BotID.h"
#include "VeltoKit/foundation/StatusWord.h"
#include "VeltoKit/foundation/TimeShown.h"
#include "VeltoKit/library/BotRun.h"

namespace velto::kit {

struct ChatState;
struct HomeSkills;

struct BotGalleryTile {
    BotID id = BotID::claude();
    std::string name;
    StatusWord status = StatusWord::unknown;
    std::string line;    // status, computers and last work
    std::string runsOn;  // the provider's name and the model
    std::optional<std::string> skills;
    std::string lastWorked;
    BotID provider = BotID::claude();

    bool operator==(const BotGalleryTile&) const = default;
};

struct BotsGallery {
    struct SummaryPart {
        std::optional<int64_t> count;
        std::string words;
        std::optional<StatusWord> state;
        bool operator==(const SummaryPart&) const = default;
    };

    using StatusOf = std::function<StatusWord(const BotID&)>;
    using ProjectNameOf = std::function<std::optional<std::string>(const std::string&)>;
    using Style = std::optional<TimeShown::Style>;

    // One tile for each bot of the state, in order.
    static std::vector<BotGalleryTile> tiles(const ChatState& state, const StatusOf& status,
                                             const ProjectNameOf& projectName, const HomeSkills* library,
                                             platform::Date now, Style style);
    // "Idle on A and B. Hasn't worked yet."
    static std::string subtitle(const Bot* info, StatusWord status, const std::optional<BotRun>& run,
                                const std::optional<std::string>& project, platform::Date now, Style style);
    // "Working now, in Site.", "Last worked 5 min ago.", "Hasn't worked yet."
    static std::string lastWorked(const std::optional<BotRun>& run, const std::optional<std::string>& project,
                                  platform::Date now, Style style);
    static std::vector<std::string> computers(const Bot* of);
    // A made bot's provider, else the id.
    static BotID provider(const BotID& of, const Bot* info);
    // "Claude · Opus", or the display name alone.
    static std::string runsOn(const BotID& bot, const Bot* info);
    static std::optional<int64_t> skillCount(const BotID& bot, const HomeSkills* in);
    static std::optional<std::string> skillWords(std::optional<int64_t> count);
    static std::vector<SummaryPart> summaryParts(const std::vector<StatusWord>& statuses);
    // "4 bots, 1 working, 2 asking, 1 offline."; none without bots.
    static std::optional<std::string> summary(const std::vector<StatusWord>& statuses);
};

}  // namespace velto::kit
