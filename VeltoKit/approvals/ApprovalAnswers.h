#pragma once
// Answers to a bot's approval request: the scopes, the exact "approval.decide" input every answer button
// carries, the answer set one approval offers, the hub's reading of one approval, and the feed entry that
// stands for an approval question in a chat. The kit never decides anything itself.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <asio/awaitable.hpp>

#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/chat/BotQuestion.h"
#include "VeltoKit/feeds/FeedButton.h"
#include "VeltoKit/feeds/FeedEntry.h"
#include "VeltoKit/foundation/ApprovalMeans.h"
#include "VeltoKit/foundation/ApprovalScope.h"

namespace velto::kit {

class HubAPI;
struct Feed;

inline constexpr std::array<ApprovalScope, 3> allApprovalScopes{ApprovalScope::once, ApprovalScope::chat,
                                                                ApprovalScope::always};
std::string_view label(ApprovalScope scope);

using DecideInput = std::map<std::string, std::string>;

namespace ApprovalDecide {
inline constexpr std::string_view action = "approval.decide";
inline constexpr std::size_t reasonMax = 500;

DecideInput input(const std::string& approvalId, bool approve, bool always = false, bool forChat = false,
                  const std::vector<std::string>& also = {}, std::optional<ApprovalScope> scope = std::nullopt,
                  std::optional<std::string_view> reason = std::nullopt);
// The approval ids a map answers, first seen first.
std::vector<std::string> ids(const DecideInput& input);
}  // namespace ApprovalDecide

struct ApprovalReading {
    std::optional<std::vector<ApprovalScope>> scopes;
    std::optional<ApprovalMeans> means;
    std::optional<std::map<std::string, std::string>> lasts;

    // Each key on its own; an unreadable one is absent. An empty scope list is [once].
    static ApprovalReading read(const platform::json::Obj& o);
    // "approval.read"; none on any failure.
    static asio::awaitable<std::optional<ApprovalReading>> read(std::string approvalId, HubAPI& hub);
    bool operator==(const ApprovalReading&) const = default;
};

struct ApprovalChoices {
    std::string approvalId;
    std::vector<ApprovalScope> scopes;  // never empty: once first, then chat and always, no repeats
    std::optional<ApprovalMeans> means;
    std::map<std::string, std::string> lasts;  // by "once", "chat", "always", "deny"
    std::optional<FeedButton> hubAlways;  // only when the hub didn't list the scopes

    // Never fails: normalises.
    static ApprovalChoices make(std::string approvalId, std::optional<std::vector<ApprovalScope>> scopes,
                                std::optional<ApprovalMeans> means, std::optional<std::map<std::string, std::string>> lasts,
                                std::optional<FeedButton> hubAlways, bool chatOffered);
    // None unless the row is one answerable approval.
    static std::optional<ApprovalChoices> from(const FeedEntry& row);
    // None unless the question is an approval.
    static std::optional<ApprovalChoices> from(const BotQuestion& question, const std::optional<FeedEntry>& row,
                                               const std::optional<ApprovalReading>& read);

    static std::string_view label(ApprovalScope scope) { return kit::label(scope); }
    FeedButton allow(ApprovalScope scope) const;
    FeedButton deny(std::optional<std::string_view> reason = std::nullopt) const;

    bool operator==(const ApprovalChoices&) const = default;
};

bool offersAlways(const ApprovalChoices& choices);

// An answer button that also allows for the rest of the chat.
bool allowsForChat(const FeedButton& button);
inline constexpr std::string_view allowForChatLabel = "Allow for this chat";
// "Approve", "Allow for this chat" when offered, "Deny"; none unless an approval.
std::optional<std::vector<FeedButton>> approvalButtons(const BotQuestion& question);
// The feed entry for an approval question, filled from its row in `feed` where there is one.
std::optional<FeedEntry> approvalEntry(const BotQuestion& question, const Feed* feed);

}  // namespace velto::kit
