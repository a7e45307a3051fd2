#include "VeltoKit/chat/BotQuestion.h"

#include <set>

namespace velto::kit {

std::vector<BotQuestion> waitingQuestions(const Message& message) {
    if (!message.status.isOpen() || message.updates.empty()) return {};
    std::vector<BotQuestion> requests;
    std::set<std::string> answered;
    for (const auto& u : message.updates) {
        if (!u.requestId()) continue;
        if (u.sessionUpdate() == "_permission_answered") {
            answered.insert(*u.requestId());
        } else if (u.sessionUpdate() == "_permission_request") {
            BotQuestion q;
            q.requestId = *u.requestId();
            q.title = u.plain() ? *u.plain() : u.title() ? *u.title() : "Use a tool";
            q.choices = u.choices();
            q.messageId = message.id;
            q.technical = u.technical();
            requests.push_back(std::move(q));
        }
    }
    std::vector<BotQuestion> waiting;
    for (auto& q : requests)
        if (!answered.count(q.requestId)) waiting.push_back(std::move(q));
    return waiting;
}

std::optional<std::string> waitingQuestion(const Message& message) {
    auto waiting = waitingQuestions(message);
    if (waiting.empty()) return std::nullopt;
    return waiting.back().title;
}

}  // namespace velto::kit
