#pragma once
// Three small rules of the chat engine's live connection: why an attempt failed, the chats' times taken
// before the list is read again, and which stale threads stay marked after that read.

#include <map>
#include <set>
#include <string>

#include "Platform/foundation/DateValue.h"
#include "VeltoKit/chat/ChatState.h"
#include "VeltoKit/connection/ConnectionState.h"
#include "VeltoKit/connection/HubFailure.h"
#include "VeltoKit/hub/HubEventStream.h"

namespace velto::kit {

// gateway for the hub's gateway answering in its place, unreadable for a record that didn't decode,
// noAnswer for everything else; never none. The key's refusal is the caller's to handle first.
ConnectionFailure failureKind(const HubFailure& failure);
ConnectionFailure failureKind(const StreamFailure& failure);

// Each stored chat's update time by id; of two chats with one id the first counts.
std::map<std::string, platform::Date, std::less<>> chatTimes(const ChatState& stored);

// After the chat list was read again: nothing counts as from the cache any more, and only chats whose
// thread is still stored stay stale.
void keepStale(std::set<std::string, std::less<>>& staleThreads, std::set<std::string, std::less<>>& cachedThreads,
               const ChatState& stored);

}  // namespace velto::kit
