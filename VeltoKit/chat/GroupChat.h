#pragma once
// The rules of group chats that screens share: how many bots a group holds, choosing its members, its
// title, and the mentions of its bots in a text.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VeltoKit/foundation/BotID.h"

namespace velto::kit {

// One mention in a text: from its at sign through the end of the handle, in UTF-16 code units.
struct Mention {
    struct Range {
        int64_t start = 0;
        int64_t length = 0;
        bool operator==(const Range&) const = default;
    };
    Range range;
    BotID bot = BotID::claude();
    bool operator==(const Mention&) const = default;
};

namespace GroupChat {

inline constexpr size_t fewest = 2;
inline constexpr size_t most = 6;

// A bot's shown name, as the caller knows it.
using Name = std::function<std::string(const BotID&)>;

// From two to six bots, none twice.
bool canStart(const std::vector<BotID>& chosen);
bool canAdd(const std::vector<BotID>& to);
bool canRemove(const std::vector<BotID>& from);
// A chosen bot's first occurrence goes; another is added at the end while fewer than six are chosen.
std::vector<BotID> toggled(const BotID& bot, const std::vector<BotID>& chosen);
// The shown names joined by ", ".
std::string names(const std::vector<BotID>& of, const Name& name);
// The given title trimmed, else the members' names.
std::string title(std::string_view title, const std::vector<BotID>& members, const Name& name);
// The name without any white space.
std::string handle(std::string_view name);
// The handle being typed after the text's last at sign (empty right after it), or none.
std::optional<std::string> mentionQuery(std::string_view text);
// The members whose handle, name or raw id starts with the query, ignoring case; all for an empty one.
std::vector<BotID> suggestions(std::string_view query, const std::vector<BotID>& members, const Name& name);
// The text with "@handle " put in place of the typed query, or at its end.
std::string inserting(const BotID& bot, std::string_view text, const Name& name);
// Every complete mention of a member, in text order.
std::vector<Mention> mentions(std::string_view text, const std::vector<BotID>& members, const Name& name);

}  // namespace GroupChat

}  // namespace velto::kit
