// The hub's plain routes as HubClient operations: each builds one request (ids in the path one escaped
// segment each) and reads its reply from the body as it came, padded, without copying it first.

#include "VeltoKit/hub/HubClient.h"

#include <string>
#include <variant>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/log/Logger.h"
#include "VeltoKit/foundation/Attachment.h"
#include "VeltoKit/foundation/BotID.h"
#include "VeltoKit/foundation/Chat.h"
#include "VeltoKit/foundation/ChatThread.h"
#include "VeltoKit/foundation/GroupStart.h"
#include "VeltoKit/foundation/Message.h"
#include "VeltoKit/hub/ChatSend.h"
#include "VeltoKit/hub/ChatStart.h"
#include "VeltoKit/hub/Empty.h"
#include "VeltoKit/hub/ReadableRows.h"

namespace velto::kit {

// Built on the first call and shared from then on; the language makes that first build happen once
// even with several threads.
const platform::Logger& hubClientLog() {
    static const platform::Logger l("VeltoKit", "HubClient");
    return l;
}

using platform::Done;
using platform::Duration;
using platform::HttpRequest;
using platform::Result;
using platform::json::Obj;
using platform::json::Ordered;
using platform::json::PaddedBytes;

namespace {

constexpr Duration photoLimit{30};
constexpr Duration warmLimit{5};
// How many messages `thread` asks for when it reads on from a known one.
constexpr int afterLimit = 500;

// Reads a whole reply body as one T. A decoder's error is wrapped as a HubFailure, so callers
// handle a bad reply and a failed send through the same type.
template <class T>
Result<T, HubFailure> decoded(const std::string& body) {
    auto read = platform::json::decode<T>(PaddedBytes(body));
    if (!read) return HubFailure(read.error());
    return std::move(read).value();
}

// The path of one chat, with `rest` behind it: "c1" and "/read" give "api/v1/chats/c1/read". Only
// the id is escaped, so `rest` must be path text written in code.
std::string chatPath(const std::string& chatId, std::string_view rest = {}) {
    return "api/v1/chats/" + HubClient::segments({chatId}) + std::string(rest);
}

// Only the ids go out, in the order given. No attachments give an empty array, so the key that
// holds it is still written.
Ordered attachmentIds(const std::vector<Attachment>& attachments) {
    Ordered ids = Ordered::array();
    for (const auto& a : attachments) ids.push_back(a.id);
    return ids;
}

Ordered settingsObject(const ChatSettings& settings) {
    Ordered out = Ordered::object();
    for (const auto& [k, v] : settings) out[k] = v;
    return out;
}

// A start's keys, in the order the hub's table gives.
Ordered startBody(const ChatStart& start) {
    Ordered out = Ordered::object();
    if (const auto* group = std::get_if<GroupStart>(&start.with)) {
        // A group start names its first bot under "bot" and the whole group under "bots": bots a
        // and b give "a" and ["a","b"]. An empty group gives an empty text and an empty array;
        // `front` must not be called on it.
        out["bot"] = group->bots.empty() ? std::string() : group->bots.front().rawValue();
        Ordered bots = Ordered::array();
        for (const auto& b : group->bots) bots.push_back(b.rawValue());
        out["bots"] = std::move(bots);
        platform::json::putOptional(out, "title", group->title);
    } else {
        // Whatever is not a group must hold a BotID here, as std::get throws otherwise.
        out["bot"] = std::get<BotID>(start.with).rawValue();
    }
    out["text"] = start.text;
    // The part goes out only along with a project; a start that has a part but no project loses
    // the part here.
    if (start.project) {
        out["project"] = *start.project;
        platform::json::putOptional(out, "part", start.part);
    }
    out["settings"] = settingsObject(start.settings);
    out["attachments"] = attachmentIds(start.attachments);
    platform::json::putOptional(out, "clientId", start.clientId);
    platform::json::putOptional(out, "computer", start.computer);
    return out;
}

// The chat's id is not in the body: `send` puts it into the path.
Ordered messageBody(const ChatSend& m) {
    Ordered out = Ordered::object();
    out["text"] = m.text;
    out["attachments"] = attachmentIds(m.attachments);
    platform::json::putOptional(out, "clientId", m.clientId);
    platform::json::putOptional(out, "computer", m.computer);
    // Written only when true, so a message that isn't slim carries no such key at all.
    if (m.slim) out["slim"] = true;
    platform::json::putOptional(out, "aboutRun", m.aboutRun);
    return out;
}

}  // namespace

// Fetches, then decodes; either failure goes back to the caller as it is. The template's body
// stands in this .cpp, so other sources can't instantiate it for a new T.
template <class T>
HubAPI::Call<T> HubClient::read(HttpRequest request) {
    auto body = co_await fetch(std::move(request));
    if (!body) co_return body.error();
    co_return decoded<T>(body.value());
}

// For calls whose reply holds nothing the caller needs. The reply must still read as Empty: one
// that doesn't is a failure, though the hub may have made the change by then.
HubAPI::Call<Done> HubClient::change(HttpRequest request) {
    auto read = co_await this->read<Empty>(std::move(request));
    if (!read) co_return read.error();
    co_return Done{};
}

// Chats and threads.

HubAPI::Call<std::vector<Chat>> HubClient::chats() {
    auto request = build("GET", "api/v1/chats");
    auto body = co_await fetch(std::move(request));
    if (!body) co_return body.error();
    // The raw body goes to the row reader instead of through `read`, with the key that holds the
    // rows and the words that name them. `archivedChats` uses the same key with other words.
    co_return readableRows<Chat>(body.value(), "chats", "chat(s)");
}

HubAPI::Call<std::vector<Chat>> HubClient::archivedChats() {
    auto request = build("GET", "api/v1/chats/archived");
    auto body = co_await fetch(std::move(request));
    if (!body) co_return body.error();
    co_return readableRows<Chat>(body.value(), "chats", "archived chat(s)");
}

HubAPI::Call<Done> HubClient::unarchive(std::string chatId) {
    // The body is an empty JSON object rather than none, as in `markRead`.
    auto request = build("POST", chatPath(chatId, "/unarchive"), {}, Ordered::object());
    auto r = co_await change(std::move(request));
    co_return r;
}

HubAPI::Call<Done> HubClient::archive(std::string chatId) {
    // DELETE on a chat's own path is how a chat is archived; `unarchive` is the call that takes it
    // back.
    auto request = build("DELETE", chatPath(chatId));
    auto r = co_await change(std::move(request));
    co_return r;
}

HubAPI::Call<ChatThread> HubClient::thread(std::string chatId) {
    auto request = build("GET", chatPath(chatId));
    auto r = co_await read<ChatThread>(std::move(request));
    co_return r;
}

HubAPI::Call<ChatThread> HubClient::thread(std::string chatId, Text after) {
    // With no message to read on from, this is the whole thread, asked for without a limit. With
    // "m7" the query is after=m7 and limit=500.
    if (!after) {
        auto whole = co_await thread(std::move(chatId));
        co_return whole;
    }
    auto request = build("GET", chatPath(chatId), {{"after", *after}, {"limit", std::to_string(afterLimit)}});
    auto r = co_await read<ChatThread>(std::move(request));
    co_return r;
}

HubAPI::Call<ChatThread> HubClient::thread(std::string chatId, std::int64_t limit) {
    auto request = build("GET", chatPath(chatId), {{"limit", std::to_string(limit)}});
    auto r = co_await read<ChatThread>(std::move(request));
    co_return r;
}

HubAPI::Call<std::optional<Message>> HubClient::message(std::string chatId, std::string messageId) {
    auto request = build("GET", chatPath(chatId), {{"after", messageId}, {"limit", "1"}});
    auto thread = co_await read<ChatThread>(std::move(request));
    if (!thread) co_return thread.error();
    // Both ids are compared, so a thread that came back with some other message isn't taken for a
    // hit. No match is an empty optional, not an error; only a failed read is one. The message is
    // moved out, as the thread is dropped here anyway.
    for (auto& m : thread.value().messages)
        if (m.id == messageId && m.chatId == chatId) co_return std::optional<Message>(std::move(m));
    co_return std::optional<Message>();
}

asio::awaitable<void> HubClient::warm(std::string chatId) {
    // Checked before anything is built, so a look-only client ends here without a request.
    if (lookOnly_) co_return;
    Ordered body = Ordered::object();
    body["chatId"] = chatId;
    // Whether the hub warmed the chat changes nothing for the caller.
    auto request = build("POST", "api/v1/actions/chat.warm", {}, std::move(body), warmLimit);
    // Awaited like any other read, so the caller waits for it too; its own shorter limit is there
    // for that.
    auto r = co_await read<Empty>(std::move(request));
    (void)r;
}

// Starting chats and sending into them.

HubAPI::Call<ChatThread> HubClient::startChat(ChatStart start) {
    // One call both makes the chat and sends its first text; the reply is the new chat's thread.
    auto request = build("POST", "api/v1/chats", {}, startBody(start));
    auto r = co_await read<ChatThread>(std::move(request));
    co_return r;
}

HubAPI::Call<ChatThread> HubClient::send(ChatSend message) {
    // The reply is read as a thread, not as the single message sent.
    auto request = build("POST", chatPath(message.chatId, "/messages"), {}, messageBody(message));
    auto r = co_await read<ChatThread>(std::move(request));
    co_return r;
}

HubAPI::Call<Attachment> HubClient::uploadPhoto(std::string jpeg, std::int64_t width, std::int64_t height) {
    // The body is the image itself, so the size goes into the query. No JSON body is given to
    // `build`; the type and the bytes are set on the finished request.
    auto request = build("POST", "api/v1/attachments",
                         {{"width", std::to_string(width)}, {"height", std::to_string(height)}}, std::nullopt, photoLimit);
    request.setHeader("Content-Type", "image/jpeg");
    request.body = std::move(jpeg);
    auto body = co_await fetch(std::move(request));
    if (!body) co_return body.error();
    // The attachment sits under a key of its own in the reply, so it is picked out of the outer
    // object. A reply without that key is a decoding failure.
    auto read = platform::json::decodeWith<Attachment>(PaddedBytes(body.value()),
                                                       [](const Obj& o) { return o.required<Attachment>("attachment"); });
    if (!read) co_return HubFailure(read.error());
    co_return std::move(read).value();
}

HubAPI::Call<Done> HubClient::saveSettings(ChatSettings settings, std::string chatId) {
    Ordered body = Ordered::object();
    // The settings go under a key of their own: one setting k with value v is sent as
    // {"settings":{"k":v}}.
    body["settings"] = settingsObject(settings);
    auto request = build("PUT", chatPath(chatId, "/settings"), {}, std::move(body));
    auto r = co_await change(std::move(request));
    co_return r;
}

// Read marks, answers and stops.

HubAPI::Call<Done> HubClient::markRead(std::string chatId) {
    // No message is named, so the request itself doesn't say how far the person has read.
    auto request = build("POST", chatPath(chatId, "/read"), {}, Ordered::object());
    auto r = co_await change(std::move(request));
    co_return r;
}

HubAPI::Call<Done> HubClient::answer(std::string chatId, std::string requestId, std::string optionId, Text clientId) {
    Ordered body = Ordered::object();
    // Both ids are needed together: one says which question is answered, the other which of its
    // options was picked.
    body["requestId"] = requestId;
    body["optionId"] = optionId;
    platform::json::putOptional(body, "clientId", clientId);
    auto request = build("POST", chatPath(chatId, "/answer"), {}, std::move(body));
    auto r = co_await change(std::move(request));
    co_return r;
}

HubAPI::Call<Done> HubClient::stop(std::string chatId, Text clientId) {
    Ordered body = Ordered::object();
    platform::json::putOptional(body, "clientId", clientId);
    auto request = build("POST", chatPath(chatId, "/stop"), {}, std::move(body));
    auto r = co_await change(std::move(request));
    co_return r;
}

// The push-delivery report.

HubAPI::Call<PushDeliveryReport> HubClient::pushDelivery() {
    // Unlike an uploaded photo's reply, this one is decoded as a whole, with no outer key to open
    // first.
    auto request = build("GET", "api/v1/push");
    auto r = co_await read<PushDeliveryReport>(std::move(request));
    co_return r;
}

}  // namespace velto::kit
