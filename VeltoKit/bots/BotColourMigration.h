#pragma once
// Colours that a client kept locally for the bots the user made, moved to the hub bot by bot: sent when
// the hub has no look for the bot, forgotten when it has one. And the hub action that sets a look.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/dispatch/Awaitable.h"
#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/bots/MadeBot.h"
#include "VeltoKit/connection/HubFailure.h"
#include "VeltoKit/foundation/Bot.h"

namespace velto::kit {

class HubAPI;

struct BotColourMigration {
    static constexpr std::string_view plainMark = "circle.fill";

    // One bot's move, the bot by its wire name.
    struct Step {
        enum class Case { push, forget };
        Case kind = Case::forget;
        std::string bot;
        BotLook look;  // only for push

        static Step push(std::string bot, BotLook look) { return Step{Case::push, std::move(bot), std::move(look)}; }
        static Step forget(std::string bot) { return Step{Case::forget, std::move(bot), {}}; }
        bool operator==(const Step& o) const {
            return kind == o.kind && bot == o.bot && (kind == Case::forget || look == o.look);
        }
    };

    using Local = std::function<std::optional<uint32_t>(const std::string& wireName)>;

    // In bot order, for each made bot with a local colour: forget when the hub has a look for it, else push
    // a plain dot in that colour. Changes nothing.
    static std::vector<Step> steps(const std::vector<Bot>& bots, const Local& local);
};

// The input of "bot.update" for a look: {"bot", "look", "clientId"}.
struct BotLookChange {
    std::string bot;
    BotLook look;
    std::string clientId;

    platform::json::Ordered toJson() const;
};

// "bot.update" with the look; the made bot of the reply {"bot": …}.
platform::Awaitable<platform::Result<MadeBot, HubFailure>> updateBotLook(HubAPI& api, std::string bot, BotLook look,
                                                                         std::string clientId);

}  // namespace velto::kit
