#pragma once
// What the message composer offers of a bot: its main controls (model, thinking level, mode) and the
// rest, the value of a control in force in a chat, the model picker's groups, the sheet's height and the
// latest context use of a chat. Pure values.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VeltoKit/foundation/Bot.h"
#include "VeltoKit/foundation/BotID.h"
#include "VeltoKit/worklog/Usage.h"

namespace velto::kit {

struct Message;

struct ComposerOptions {
    static constexpr std::array<std::string_view, 3> mainCategories{"model", "thought_level", "mode"};

    // Grouped by main category in that order, each in the bot's order.
    std::vector<BotControl> main;
    // Every other control, in the bot's order.
    std::vector<BotControl> extras;

    ComposerOptions() = default;
    explicit ComposerOptions(const std::vector<BotControl>& controls);

    bool isEmpty() const { return main.empty() && extras.empty(); }
    // The chat's value of the control, else the control's own.
    static std::string current(const BotControl& of, const std::map<std::string, std::string>& settings);
    // The name of that value's choice, else the value itself.
    static std::string currentName(const BotControl& of, const std::map<std::string, std::string>& settings);

    bool operator==(const ComposerOptions&) const = default;
};

class SheetSize {
public:
    enum Value { half, full };
    static constexpr std::array<Value, 2> allCases{half, full};

    constexpr SheetSize(Value v) : value_(v) {}
    static std::optional<SheetSize> fromRaw(std::string_view text);
    // Full only for exactly "full".
    static SheetSize stored(const std::optional<std::string>& text);

    constexpr Value value() const { return value_; }
    std::string_view rawValue() const;
    bool operator==(const SheetSize&) const = default;

private:
    Value value_;
};

// One bot's entry in the model picker; only the current bot's has a selection.
struct ModelGroup {
    BotID bot;
    std::string botName;
    BotControl control;
    std::optional<std::string> selected;

    const BotID& id() const { return bot; }
    bool operator==(const ModelGroup&) const = default;
};

// The bots' first "model" controls that have choices, in the bots' order; an open chat's picker offers
// only its own bot.
std::vector<ModelGroup> modelGroups(const std::vector<Bot>& bots, const BotID& current, bool openChat,
                                    const std::map<std::string, std::string>& settings);

// The newest context use above nothing that a bot's reply reports, messages oldest first.
std::optional<Usage> latestUsage(const std::vector<Message>& messages);

}  // namespace velto::kit
