#pragma once
// A request of a working bot that waits for the user's answer, found in its message's session updates.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "VeltoKit/foundation/ApprovalMeans.h"
#include "VeltoKit/foundation/ApprovalScope.h"
#include "VeltoKit/foundation/AskChoice.h"
#include "VeltoKit/foundation/Message.h"

namespace velto::kit {

struct BotQuestion {
    enum class Kind { permission, question, approval, review };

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

    bool operator==(const BotQuestion&) const = default;
};

// The permission requests of an open message that have no answer yet, in update order.
std::vector<BotQuestion> waitingQuestions(const Message& message);
// The title of the last of them.
std::optional<std::string> waitingQuestion(const Message& message);

}  // namespace velto::kit
