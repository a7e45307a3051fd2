#pragma once
// One thing in the feed that waits on the user, as far as the kit reads it yet: its key, kind, chat and
// origin, and the entries it groups.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/JsonFwd.h"

namespace velto::kit {

enum class FeedKind { question, approval, review, blocked, failed, problem, other };
// Any text but the seven names reads as other.
FeedKind feedKind(std::string_view raw);

struct FeedFrom {
    std::optional<std::string> bot;
    std::optional<std::string> botName;
    std::optional<std::string> project;
    std::optional<std::string> projectName;
    std::optional<std::string> chatId;
    std::optional<std::string> taskId;
    std::optional<std::string> stepId;
    std::optional<std::string> approvalId;
    std::optional<std::string> requestId;

    static FeedFrom read(const platform::json::Obj& o);
    bool operator==(const FeedFrom&) const = default;
};

struct FeedEntry {
    std::string key;
    FeedKind kind = FeedKind::other;
    std::string why;
    std::optional<std::string> chatId;
    std::optional<std::string> taskId;
    std::optional<std::string> project;
    FeedFrom from;
    std::vector<FeedEntry> items;
    bool bulk = false;

    // Fails only for a value that isn't an object or lacks a text key or why.
    static FeedEntry read(const platform::json::Obj& o);
    const std::string& id() const { return key; }
    // The entry's chat, else its origin's.
    std::optional<std::string> chat() const { return chatId ? chatId : from.chatId; }
    // A question, an approval, or a review of a draft: what a chat asks of the user.
    bool asks() const;

    bool operator==(const FeedEntry&) const = default;
};

}  // namespace velto::kit
