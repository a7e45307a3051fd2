#pragma once
// A request of a working bot that waits for the user's answer, found in its message's session updates.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VeltoKit/foundation/ApprovalMeans.h"
#include "VeltoKit/foundation/ApprovalScope.h"
#include "VeltoKit/foundation/AskChoice.h"
#include "VeltoKit/foundation/Message.h"

namespace velto::kit {

struct BotQuestion {
    enum class Kind { permission, question, approval, review };
    // The words are the raw values; any other text is none.
    static std::optional<Kind> kindFromRaw(std::string_view text);
    static std::string_view rawValue(Kind kind);

    std::string requestId;
    std::string title;
    std::vector<AskChoice> choices;
    std::string messageId;
    Kind kind = Kind::permission;
    std::optional<std::string> technical;
    bool outward = false;
    std::optional<std::string> approvalId;
    bool allowForChat = false;
    std::optional<std::vector<ApprovalScope>> scopes;
    std::optional<ApprovalMeans> means;
    std::optional<std::map<std::string, std::string>> lasts;

    const std::string& id() const { return requestId; }
    // The key of the feed entry that stands for it: "ask:…", "approval:…", "draft:…" (a review's id up to
    // its first ":"); none for a permission request.
    std::optional<std::string> feedKey() const;

    bool operator==(const BotQuestion&) const = default;
};

// The permission requests of an open message that have no answer yet, in update order. A process-wide
// cache, keyed by chat and message, makes a look cost only the updates added since the last one.
std::vector<BotQuestion> waitingQuestions(const Message& message);
// The title of the last of them.
std::optional<std::string> waitingQuestion(const Message& message);

// The questions asked in the last 12 messages that are not yet answered or ended, newest first.
std::vector<BotQuestion> askedQuestions(const std::vector<Message>& thread);

namespace QuestionCache {
// Holds at most this many entries and one more: a full cache is emptied before an entry is stored.
inline constexpr std::size_t bound = 256;
std::size_t size();
void reset();  // for tests
}  // namespace QuestionCache

}  // namespace velto::kit
