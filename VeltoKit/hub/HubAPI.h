#pragma once
// The interface through which the kit talks to the hub; HubClient is its implementation, tests give
// fakes (tests/fakes/RecordingHub).
//
// Calls are asynchronous: coroutines on the main loop (`asio::awaitable<Result<...>>`); the
// implementation hops to the background for the HTTP work. Every other hub call of the kit is a free
// function in its subsystem over `action` (for example `hubModules(api)`) or, for a REST route, over
// `request` (for example `money(api)`), so it works with any implementation.
//
// An implementation provides every member. Overloads share a name (`action`, `thread`): an implementation
// that overrides some of them says `using <its base>::<name>;` so the others stay visible.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/connection/HubFailure.h"

namespace velto::kit {

// Named only: a caller includes the records of the calls it makes (Chat.h, ChatThread.h, ChatStart.h,
// ChatSend.h, HubEventStream.h, ...), and HubActionAs.h for a named action read as a record.
class HubEventStream;
struct Attachment;
struct Chat;
struct ChatSend;
struct ChatStart;
struct ChatThread;
struct HubHello;

// A chat's control values: control id to the chosen value.
using ChatSettings = std::map<std::string, std::string>;

class HubAPI {
public:
    template <class T>
    using Call = asio::awaitable<platform::Result<T, HubFailure>>;
    using Done = platform::Done;
    using Text = std::optional<std::string>;
    using Query = std::vector<std::pair<std::string, std::string>>;

    // How a plain request's reply is read.
    enum class Reading {
        // A GET is a conditional read (a 304 gives the kept body, a tagged reply is kept); a failing
        // status fails.
        kept,
        // For what must be new every time: no tag goes out and nothing is kept. A 404 (the hub lacks
        // the route) gives none; any other failing status fails.
        fresh,
    };

    virtual ~HubAPI();

    // The hub's protocol; none when the hub is too old to say.
    virtual Call<std::optional<HubHello>> hello() = 0;
    virtual Call<std::vector<Chat>> chats() = 0;
    virtual Call<std::vector<Chat>> archivedChats() = 0;
    virtual Call<Done> unarchive(std::string chatId) = 0;
    virtual Call<Done> archive(std::string chatId) = 0;
    virtual Call<ChatThread> thread(std::string chatId) = 0;
    // The messages after `after` (at most 500); none: the whole thread.
    virtual Call<ChatThread> thread(std::string chatId, Text after) = 0;
    // A new chat, with one bot or with a group.
    virtual Call<ChatThread> startChat(ChatStart start) = 0;
    virtual Call<ChatThread> send(ChatSend message) = 0;
    // JPEG bytes, as they are; the attachment the hub made of them.
    virtual Call<Attachment> uploadPhoto(std::string jpeg, std::int64_t width, std::int64_t height) = 0;
    virtual Call<Done> saveSettings(ChatSettings settings, std::string chatId) = 0;
    virtual Call<Done> markRead(std::string chatId) = 0;
    virtual Call<Done> answer(std::string chatId, std::string requestId, std::string optionId, Text clientId) = 0;
    virtual Call<Done> stop(std::string chatId, Text clientId) = 0;

    // The hub's live events. Returns at once; the reading starts on `executor`, the loop that then
    // reads the events, and stops when the stream is dropped.
    virtual HubEventStream events(asio::any_io_executor executor) = 0;

    // A named action: POST "api/v1/actions/" + name with `input` as the JSON body, its keys in the order
    // written (an empty object for actions without input); gives the reply's bytes. Time limit 20 s.
    virtual Call<std::string> action(std::string name, platform::json::Ordered input) = 0;
    // The same with the caller's time limit.
    virtual Call<std::string> action(std::string name, platform::json::Ordered input, platform::Duration timeout) = 0;

    // A plain REST request: `path` under the hub's address (code-written path text; an outside piece goes
    // in as one escaped segment, `segments`), the query items in order, the JSON body (none: no body),
    // the time limit (none: 10 s for GET and HEAD, 20 s for the rest). Gives the reply's bytes, with
    // simdjson's padding as spare room, so a reader parses them where they are; none only as `fresh` says.
    virtual Call<std::optional<std::string>> request(Reading reading, std::string method, std::string path,
                                                     Query query, std::optional<platform::json::Ordered> body,
                                                     std::optional<platform::Duration> limit) = 0;
    // Path text of outside pieces, each escaped as one segment.
    static std::string segments(const std::vector<std::string>& pieces);

    // Asks the hub to get the chat ready; never fails, tells nothing.
    virtual asio::awaitable<void> warm(std::string chatId) = 0;
    // This device's network changed: what was learnt of the route no longer holds. Never fails.
    virtual asio::awaitable<void> networkChanged() = 0;

    // A named action whose reply is read with the hub decoder as T; defined in HubActionAs.h, which a
    // caller includes.
    template <class T>
    Call<T> actionAs(std::string name, platform::json::Ordered input);
    template <class T>
    Call<T> actionAs(std::string name, platform::json::Ordered input, platform::Duration timeout);
    // A plain request read `kept`, its reply read with the hub decoder as T; also in HubActionAs.h.
    template <class T>
    Call<T> requestAs(std::string method, std::string path, Query query, std::optional<platform::json::Ordered> body,
                      std::optional<platform::Duration> limit);
    // A reply (or its failure) read with the hub decoder as T; also in HubActionAs.h.
    template <class T>
    static platform::Result<T, HubFailure> readReply(platform::Result<std::string, HubFailure> reply);
};

}  // namespace velto::kit
