#pragma once
// Who holds a to-do or a plan item: a bot, the user of this client, or nobody.

#include <optional>
#include <string>
#include <string_view>

#include "VeltoKit/foundation/BotID.h"

namespace velto::kit {

class ItemOwner {
public:
    enum class Case { bot, you, nobody };

    static ItemOwner bot(BotID id) { return ItemOwner(Case::bot, std::move(id)); }
    static ItemOwner you() { return ItemOwner(Case::you, BotID::claude()); }
    static ItemOwner nobody() { return ItemOwner(Case::nobody, BotID::claude()); }
    // None or empty is nobody, exactly "you" is you, any other text a bot.
    explicit ItemOwner(const std::optional<std::string>& text);

    Case kind() const { return case_; }
    const BotID* botID() const { return case_ == Case::bot ? &bot_ : nullptr; }
    // The bot's raw text, "you", or none.
    std::optional<std::string> rawValue() const;

    bool operator==(const ItemOwner& o) const { return case_ == o.case_ && (case_ != Case::bot || bot_ == o.bot_); }

private:
    ItemOwner(Case c, BotID b) : case_(c), bot_(std::move(b)) {}
    Case case_;
    BotID bot_;
};

}  // namespace velto::kit
