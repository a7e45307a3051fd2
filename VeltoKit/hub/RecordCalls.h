#pragma once
// Hub calls of the history-and-logs screen, as free functions over any HubAPI: the saved chats, the
// problem log and the report of an app's own error.

#include <string>

#include <asio/awaitable.hpp>

#include "Platform/foundation/Result.h"
#include "VeltoKit/connection/HubFailure.h"
#include "VeltoKit/history/ChatRecord.h"
#include "VeltoKit/history/LogRead.h"

namespace velto::kit {

class HubAPI;

// "records.chats" with an empty object.
asio::awaitable<platform::Result<RecordsChats, HubFailure>> recordsChats(HubAPI& api);
// "records.chat" with {"chatId"}.
asio::awaitable<platform::Result<RecordsChat, HubFailure>> recordsChat(HubAPI& api, std::string chatId);
// "log.read" with {"problemsOnly"}; the hub does the filtering.
asio::awaitable<platform::Result<LogRead, HubFailure>> readLog(HubAPI& api, bool problemsOnly);
// "log.report" with the input; the hub's empty reply is dropped.
asio::awaitable<platform::Result<platform::Done, HubFailure>> reportProblem(HubAPI& api, LogReportInput input);

}  // namespace velto::kit
