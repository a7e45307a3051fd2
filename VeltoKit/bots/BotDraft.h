#pragma once
// A bot being made or changed, with the checks it passes before it may be sent, and how freely a bot works.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/bots/MadeBot.h"
#include "VeltoKit/foundation/Bot.h"

namespace velto::kit {

struct BotStarter;

enum class BotApproval { ask, autoApprove };

// ask, auto.
const std::vector<BotApproval>& allBotApprovals();
// "ask", "auto"; also its id.
std::string_view rawValue(BotApproval approval);
// "Ask first", "Auto".
std::string_view label(BotApproval approval);
std::string_view says(BotApproval approval);
// Exactly the two raw values.
std::optional<BotApproval> botApproval(std::string_view raw);

struct BotDraft {
    static constexpr std::size_t instructionsLimit = 8000;
    static constexpr std::size_t nameLimit = 40;

    std::string name;
    std::string provider;
    std::string model;
    std::string effort;
    std::string instructions;
    std::string approval = "auto";
    std::vector<std::string> places;
    std::optional<BotLook> look;

    BotDraft() = default;
    // The made bot's settings; its id and draft flag are dropped.
    explicit BotDraft(const MadeBot& made);

    // The sentence to show when the name can't be saved beside the other bots' names, or none.
    std::optional<std::string> nameProblem(const std::vector<std::string>& others) const;
    // The sentence to show when the instructions are too long, or none.
    std::optional<std::string> instructionsProblem() const;
    // A name, a provider and no problem.
    bool canSave(const std::vector<std::string>& others) const;

    // Filled from a starter: its approval always; a blank one empties the name, instructions and look,
    // any other gives its name, instructions and look. Provider, model, effort and places stay.
    void fill(const BotStarter& starter);

    // The draft's own keys, "look" only when there is one.
    void writeInto(platform::json::Ordered& out) const;
    bool operator==(const BotDraft&) const = default;
};

}  // namespace velto::kit
