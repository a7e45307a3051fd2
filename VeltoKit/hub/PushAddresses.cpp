/*
 * Registers and removes the addresses under which the hub reaches a phone. Each public function
 * packs its arguments into Fields and names a Route; call looks up that route's Row, builds the
 * body and path from it, and sends the request. What goes over the wire is therefore decided in
 * the table in rowOf, not in the public functions.
 */
#include "VeltoKit/hub/PushAddresses.h"

#include <optional>
#include <string_view>

#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/hub/Empty.h"
#include "VeltoKit/hub/HubActionAs.h"

namespace velto::kit {

namespace {

using platform::Done;
using platform::Result;
using platform::json::Ordered;

enum class Route { savePush, saveCardStart, removeCardStart, saveCard, saveNeedsStart, removeNeeds, saveNeeds };

// Each route's method, path (a card's after its chat) and the keys its body holds, written in this order:
// token, runId, install, sandbox.
struct Row {
    std::string_view method;
    std::string_view path;
    bool token, runId, install, sandbox;
};

// Without a default case, a compiler can warn when a new Route has no row here.
constexpr Row rowOf(Route route) {
    switch (route) {
    case Route::savePush: return {"PUT", "api/v1/push", true, false, false, true};
    case Route::saveCardStart: return {"PUT", "api/v1/cards/start", true, false, true, true};
    case Route::removeCardStart: return {"DELETE", "api/v1/cards/start", false, false, true, false};
    // Only the tail of the path: call puts the chat's part in front, so chat "c1" gives
    // "api/v1/chats/c1/card".
    case Route::saveCard: return {"PUT", "/card", true, true, true, true};
    case Route::saveNeedsStart: return {"PUT", "api/v1/needs/start", true, false, true, true};
    case Route::removeNeeds: return {"DELETE", "api/v1/needs/start", false, false, true, false};
    case Route::saveNeeds: return {"PUT", "api/v1/needs/card", true, false, true, true};
    }
    // Reached only by a value outside the enum; the listed routes all return above.
    return {};
}

// Filled by position in the public functions, so reordering these members would silently swap
// strings such as token and install.
struct Fields {
    std::string token;
    std::string runId;
    std::string install;
    bool sandbox = false;
    std::optional<std::string> chatId;  // a card's
};

asio::awaitable<Result<Done, HubFailure>> call(HubAPI& api, Route route, Fields f) {
    const Row row = rowOf(route);
    // The row's flags alone decide which keys are written. A field the route doesn't use stays out
    // of the body, even though Fields holds an empty or false value for it.
    Ordered body = Ordered::object();
    if (row.token) body["token"] = f.token;
    if (row.runId) body["runId"] = f.runId;
    if (row.install) body["install"] = f.install;
    if (row.sandbox) body["sandbox"] = f.sandbox;
    // The presence of chatId, not the route, selects the chat prefix, so saveCard must pass one
    // and the other routes must leave it empty. The id is escaped as a single segment.
    std::string path = f.chatId ? "api/v1/chats/" + HubAPI::segments({*f.chatId}) + std::string(row.path)
                                : std::string(row.path);
    auto read = co_await api.requestAs<Empty>(std::string(row.method), std::move(path), {}, std::move(body),
                                              std::nullopt);
    // Only success or failure matters to callers; the decoded reply is dropped.
    if (!read) co_return read.error();
    co_return Done{};
}

}  // namespace

asio::awaitable<Result<Done, HubFailure>> savePushAddress(HubAPI& api, std::string token, bool sandbox) {
    co_return co_await call(api, Route::savePush, {std::move(token), {}, {}, sandbox, {}});
}

asio::awaitable<Result<Done, HubFailure>> saveCardStartAddress(HubAPI& api, std::string token, std::string install,
                                                               bool sandbox) {
    co_return co_await call(api, Route::saveCardStart, {std::move(token), {}, std::move(install), sandbox, {}});
}

asio::awaitable<Result<Done, HubFailure>> removeCardStartAddress(HubAPI& api, std::string install) {
    // The empty token and the false sandbox are placeholders: this route's row sends install
    // alone.
    co_return co_await call(api, Route::removeCardStart, {{}, {}, std::move(install), false, {}});
}

asio::awaitable<Result<Done, HubFailure>> saveCardAddress(HubAPI& api, std::string token, std::string chatId,
                                                          std::string runId, std::string install, bool sandbox) {
    // The one call that fills all the fields; chatId goes into the path and the rest into the
    // body.
    co_return co_await call(api, Route::saveCard,
                            {std::move(token), std::move(runId), std::move(install), sandbox, std::move(chatId)});
}

asio::awaitable<Result<Done, HubFailure>> saveNeedsStartAddress(HubAPI& api, std::string token, std::string install,
                                                                bool sandbox) {
    co_return co_await call(api, Route::saveNeedsStart, {std::move(token), {}, std::move(install), sandbox, {}});
}

asio::awaitable<Result<Done, HubFailure>> removeNeedsAddresses(HubAPI& api, std::string install) {
    co_return co_await call(api, Route::removeNeeds, {{}, {}, std::move(install), false, {}});
}

asio::awaitable<Result<Done, HubFailure>> saveNeedsAddress(HubAPI& api, std::string token, std::string install,
                                                           bool sandbox) {
    co_return co_await call(api, Route::saveNeeds, {std::move(token), {}, std::move(install), sandbox, {}});
}

}  // namespace velto::kit
