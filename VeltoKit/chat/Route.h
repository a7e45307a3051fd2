#pragma once
// Where a message goes: an existing chat of the hub, or a new chat with a bot.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/foundation/BotID.h"

namespace velto::kit {

class Route {
public:
    enum class Case { chat, new_ };

    static Route chat(std::string chatID) { return Route(Case::chat, std::move(chatID), BotID::claude()); }
    static Route new_(BotID bot) { return Route(Case::new_, {}, std::move(bot)); }

    Case kind() const { return case_; }
    // The chat's id of a chat route; none for a new chat.
    std::optional<std::string> chatID() const;
    // The bot of a new chat; none for a chat route.
    std::optional<BotID> bot() const;

    // {"chat":{"_0":id}} or {"new":{"_0":bot}}; exactly one of the two keys, others ignored.
    static Route read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;

    bool operator==(const Route&) const = default;

private:
    Route(Case c, std::string chat, BotID bot) : case_(c), chat_(std::move(chat)), bot_(std::move(bot)) {}
    Case case_;
    std::string chat_;  // only for chat
    BotID bot_;         // only for new_
};

}  // namespace velto::kit

// Over the case and its value.
template <>
struct std::hash<velto::kit::Route> {
    size_t operator()(const velto::kit::Route& r) const noexcept {
        if (r.kind() == velto::kit::Route::Case::chat) return std::hash<std::string>{}(*r.chatID()) * 2;
        return std::hash<velto::kit::BotID>{}(*r.bot()) * 2 + 1;
    }
};
