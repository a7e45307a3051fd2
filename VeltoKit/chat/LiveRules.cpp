/*
 * Sorts connection failures into the kinds the screen tells apart, and does the bookkeeping around
 * a new read of the chat list. The functions keep no state: `keepStale` edits the caller's sets in
 * place.
 */
#include "VeltoKit/chat/LiveRules.h"

#include <variant>

namespace velto::kit {

ConnectionFailure failureKind(const HubFailure& failure) {
    if (std::holds_alternative<platform::json::DecodeError>(failure)) return ConnectionFailure::unreadable;
    return std::get<HubError>(failure).is<HubError::Gateway>() ? ConnectionFailure::gateway : ConnectionFailure::noAnswer;
}

ConnectionFailure failureKind(const StreamFailure& failure) {
    if (auto* e = std::get_if<HubError>(&failure); e && e->is<HubError::Gateway>()) return ConnectionFailure::gateway;
    return ConnectionFailure::noAnswer;
}

std::map<std::string, platform::Date, std::less<>> chatTimes(const ChatState& stored) {
    std::map<std::string, platform::Date, std::less<>> times;
    // `emplace` leaves an existing key alone, which is what makes the first of two equal ids
    // count.
    for (const auto& chat : stored.chats) times.emplace(chat.id, chat.updatedAt);
    return times;
}

void keepStale(std::set<std::string, std::less<>>& staleThreads, std::set<std::string, std::less<>>& cachedThreads,
               const ChatState& stored) {
    cachedThreads.clear();
    // With "a" and "b" stale and only "b" among the stored threads, "b" remains.
    std::erase_if(staleThreads, [&](const std::string& id) { return !stored.threads.contains(id); });
}

}  // namespace velto::kit
