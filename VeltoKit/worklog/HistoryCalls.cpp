/*
 * Asks the hub for two histories over a number of days and decodes the replies into rows. Both
 * coroutines go through listOf, which sends the action and hands the reply's bytes to readRows.
 * The two byte readers call readRows directly, so bytes decode alike with or without a hub.
 */
#include "VeltoKit/worklog/HistoryCalls.h"

#include <asio/awaitable.hpp>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/hub/HubAPI.h"

namespace velto::kit {

namespace {

// T has to offer a static read that takes a JSON object.
template <class T>
platform::Result<std::vector<T>, platform::json::DecodeError> readRows(std::string_view bytes) {
    return platform::json::decodeWith<std::vector<T>>(bytes, [](const platform::json::Val& v) {
        return platform::json::readableRows<T>(v, [](const platform::json::Obj& o) { return T::read(o); });
    });
}

// A failed call passes on its own HubFailure and a decode error is wrapped in one, so callers meet
// a single error type. The hub is held by reference and must outlive the await.
template <class T>
platform::Awaitable<platform::Result<std::vector<T>, HubFailure>> listOf(HubAPI& api, const char* action, int64_t days) {
    platform::json::Ordered input = platform::json::Ordered::object();
    input["days"] = days;
    auto reply = co_await api.action(action, std::move(input));
    if (!reply) co_return reply.error();
    auto read = readRows<T>(reply.value());
    if (!read) co_return HubFailure(read.error());
    co_return std::move(read).value();
}

}  // namespace

platform::Result<std::vector<ActivityRun>, platform::json::DecodeError> readRuns(std::string_view bytes) {
    return readRows<ActivityRun>(bytes);
}

platform::Result<std::vector<BotFile>, platform::json::DecodeError> readBotFiles(std::string_view bytes) {
    return readRows<BotFile>(bytes);
}

platform::Awaitable<platform::Result<std::vector<ActivityRun>, HubFailure>> runs(HubAPI& api, int64_t days) {
    co_return co_await listOf<ActivityRun>(api, "runs.list", days);
}

platform::Awaitable<platform::Result<std::vector<BotFile>, HubFailure>> botFiles(HubAPI& api, int64_t days) {
    co_return co_await listOf<BotFile>(api, "files.list", days);
}

}  // namespace velto::kit
