/*
 * Reads saved chats and the problem log, and reports an app's error, each through one named hub
 * action. The reads return what actionAs decodes into their result type, with failures passed on
 * unchanged. The report keeps only whether it succeeded.
 */
#include "VeltoKit/hub/RecordCalls.h"

#include "VeltoKit/hub/Empty.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/HubActionAs.h"

namespace velto::kit {

asio::awaitable<platform::Result<RecordsChats, HubFailure>> recordsChats(HubAPI& api) {
    co_return co_await api.actionAs<RecordsChats>("records.chats", nlohmann::json::object());
}

asio::awaitable<platform::Result<RecordsChat, HubFailure>> recordsChat(HubAPI& api, std::string chatId) {
    platform::json::Ordered input;
    input["chatId"] = std::move(chatId);
    co_return co_await api.actionAs<RecordsChat>("records.chat", std::move(input));
}

asio::awaitable<platform::Result<LogRead, HubFailure>> readLog(HubAPI& api, bool problemsOnly) {
    platform::json::Ordered input;
    input["problemsOnly"] = problemsOnly;
    co_return co_await api.actionAs<LogRead>("log.read", std::move(input));
}

asio::awaitable<platform::Result<platform::Done, HubFailure>> reportProblem(HubAPI& api, LogReportInput input) {
    // Decoded as ActionDone, so a reply that can't be read that way fails the report too.
    auto done = co_await api.actionAs<ActionDone>("log.report", input.json());
    if (!done) co_return done.error();
    co_return platform::Done{};
}

}  // namespace velto::kit
