/*
 * Checks what a HubClient puts on the wire and what it makes of the hub's answers, mostly against
 * the fake servers of a ClientRig. A call is run to its end on the rig, then the requests that the
 * fake home or away hub saw are compared with the expected ones and the result is looked at.
 * succeeded, hubError and Limits bring the different results and time limits into a form that a
 * table can hold. The last test makes some of the same calls on a RecordingHub, to show that they
 * need no client.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/PercentEncoding.h"
#include "Platform/log/LogCapture.h"
#include "VeltoKit/foundation/Attachment.h"
#include "VeltoKit/foundation/Bot.h"
#include "VeltoKit/foundation/BotID.h"
#include "VeltoKit/foundation/Chat.h"
#include "VeltoKit/foundation/ChatThread.h"
#include "VeltoKit/foundation/GroupStart.h"
#include "VeltoKit/hub/BotsRead.h"
#include "VeltoKit/hub/ChatSend.h"
#include "VeltoKit/hub/ChatStart.h"
#include "VeltoKit/hub/HubClient.h"
#include "VeltoKit/hub/PictureCalls.h"
#include "VeltoKit/hub/PushAddresses.h"
#include "VeltoKit/hub/VoiceCalls.h"
#include "tests/VeltoKit/hub/ClientRig.h"
#include "tests/fakes/RecordingHub.h"

using namespace velto::kit;
using namespace velto::platform;
using velto::test::ClientRig;

namespace {

// Goes out as the bearer token and is also part of the key under which replies are kept by ETag.
const std::string routesKey = "vk_routes_key_abcdefgh";
const char* lookOnlyWords = "This copy of Velto only looks, so it changed nothing.";

// Ids are pasted in unescaped, so they must not need JSON escaping: c/1 is fine, a quote would
// break the reply.
std::string chatJson(const std::string& id) {
    return R"({"id":")" + id +
           R"(","bot":"claude","title":"Plans","preview":"","busy":false,"createdAt":"2024-05-01T10:00:00Z","updatedAt":"2024-05-01T10:00:00Z"})";
}
std::string messageJson(const std::string& id, const std::string& chatId) {
    return R"({"id":")" + id + R"(","chatId":")" + chatId +
           R"(","role":"bot","text":"ok","status":"done","createdAt":"2024-05-01T10:00:00Z","updatedAt":"2024-05-01T10:00:00Z"})";
}
// Messages get the thread's own chat id, which the pick by both ids relies on. threadJson("c1",
// {"m1", "m2"}) puts one comma between the two, since list is empty before the first.
std::string threadJson(const std::string& chatId, const std::vector<std::string>& messages = {}) {
    std::string list;
    for (const auto& m : messages) list += (list.empty() ? "" : ",") + messageJson(m, chatId);
    return R"({"chat":)" + chatJson(chatId) + R"(,"messages":[)" + list + "]}";
}
std::string botJson(const std::string& id) {
    return R"({"id":")" + id + R"(","name":"Bot )" + id + R"(","machine":"mac","online":true})";
}
const std::string attachmentReply = R"({"attachment":{"id":"a9","mimeType":"image/jpeg","width":1024,"height":768}})";

Attachment attachment(const std::string& id) { return Attachment{id, "image/jpeg", 1, 1, {}, {}, {}, false, {}}; }

// Reduces a call's result to whether it worked, so that calls with different value types fit one
// std::function. The reason for a failure is lost here; tests that care about it look at the
// Result itself.
template <class T>
asio::awaitable<bool> succeeded(asio::awaitable<Result<T, HubFailure>> call) {
    auto r = co_await std::move(call);
    co_return r.ok();
}

// A failure of another kind is recorded as a test failure and answered with notJoined, so that the
// test goes on instead of throwing from std::get.
HubError hubError(const HubFailure& f) {
    EXPECT_TRUE(std::holds_alternative<HubError>(f));
    return std::holds_alternative<HubError>(f) ? std::get<HubError>(f) : HubError::notJoined();
}

// Records the time limit of every request the client hands to its session.
struct Limits {
    // Shared with the callback the client is given, so the list stays valid whichever of the two
    // goes first.
    std::shared_ptr<std::vector<double>> seen = std::make_shared<std::vector<double>>();
    void watch(HubClient& c) {
        c.watchSends([s = seen](const HttpRequest& r) { s->push_back(r.timeout.count()); });
    }
};

}  // namespace

// Every route: what goes on the wire (the hub sees it) and the time limit (the client alone knows it);
// a GET read through the fetch sends back the tag it kept, the others never do.
TEST(HubClientRoutes, RouteTable) {
    struct Row {
        const char* name;
        // Starts a fresh call each time it is invoked, since an awaitable can be run just once.
        std::function<asio::awaitable<bool>(HubClient&)> call;
        // The path is the encoded form that goes on the wire.
        std::string method, path, query;
        std::optional<std::string> body;         // exact bytes; none: no body
        std::optional<std::string> contentType;  // none: no header
        double timeout;
        bool conditional;
        // Must be readable by the call under test, since both runs are expected to succeed.
        std::string reply;
    };
    // The slash shows that an id is encoded as one path segment: c/1 has to go out as c%2F1. The
    // lambdas spell it themselves; this constant is for the replies.
    const std::string chat = "c/1";
    // The length is needed because of the zero byte in the fifth place: read as a plain C string,
    // the picture would end after four bytes.
    const std::string jpeg("\xff\xd8\xff\xe0\x00\x10JFIF\x00", 11);
    const std::string empty = "{}";
    const auto json = std::optional<std::string>("application/json");
    // Bodies are compared as exact bytes, so the order of their fields matters too. An empty Text
    // sends no query, while "m/2" adds after=m%2F2 and limit=500, and a limit of -3 is passed on
    // as it is. Reading a message is a thread read after its id with limit=1. The two voice calls
    // send no tag, and voice pass is a POST without a body that has the ten seconds of a read.
    std::vector<Row> rows{
        {"bots", [](HubClient& c) { return succeeded(velto::kit::bots(c)); }, "GET", "/api/v1/bots", "", {}, {}, 10, true,
         R"({"bots":[)" + botJson("claude") + "]}"},
        {"chats", [](HubClient& c) { return succeeded(c.chats()); }, "GET", "/api/v1/chats", "", {}, {}, 10, true,
         R"({"chats":[)" + chatJson("c1") + "]}"},
        {"archived chats", [](HubClient& c) { return succeeded(c.archivedChats()); }, "GET", "/api/v1/chats/archived", "",
         {}, {}, 10, true, R"({"chats":[]})"},
        {"unarchive", [](HubClient& c) { return succeeded(c.unarchive("c/1")); }, "POST", "/api/v1/chats/c%2F1/unarchive",
         "", "{}", json, 20, false, empty},
        {"archive", [](HubClient& c) { return succeeded(c.archive("c/1")); }, "DELETE", "/api/v1/chats/c%2F1", "", {}, {},
         20, false, empty},
        {"thread", [](HubClient& c) { return succeeded(c.thread("c/1")); }, "GET", "/api/v1/chats/c%2F1", "", {}, {}, 10,
         true, threadJson(chat)},
        {"thread after none", [](HubClient& c) { return succeeded(c.thread("c/1", HubAPI::Text())); }, "GET",
         "/api/v1/chats/c%2F1", "", {}, {}, 10, true, threadJson(chat)},
        {"thread after", [](HubClient& c) { return succeeded(c.thread("c/1", HubAPI::Text("m/2"))); }, "GET",
         "/api/v1/chats/c%2F1", "after=m%2F2&limit=500", {}, {}, 10, true, threadJson(chat)},
        {"thread limit", [](HubClient& c) { return succeeded(c.thread("c/1", std::int64_t(-3))); }, "GET",
         "/api/v1/chats/c%2F1", "limit=-3", {}, {}, 10, true, threadJson(chat)},
        {"message", [](HubClient& c) { return succeeded(c.message("c/1", "m/2")); }, "GET", "/api/v1/chats/c%2F1",
         "after=m%2F2&limit=1", {}, {}, 10, true, threadJson(chat)},
        {"warm",
         [](HubClient& c) -> asio::awaitable<bool> {
             // warm gives no result, so the row reports success itself and the wire checks decide.
             co_await c.warm("c/1");
             co_return true;
         },
         "POST", "/api/v1/actions/chat.warm", "", R"({"chatId":"c/1"})", json, 5, false, empty},
        {"start",
         [](HubClient& c) {
             // With a project the part goes along; the next row has the same part without a
             // project, and neither is sent.
             return succeeded(c.startChat(ChatStart{BotID::claude(), "hi", "site", "p1", {{"model", "fast"}}, {attachment("a1")}, "C1", {}}));
         },
         "POST", "/api/v1/chats", "",
         R"({"bot":"claude","text":"hi","project":"site","part":"p1","settings":{"model":"fast"},"attachments":["a1"],"clientId":"C1"})",
         json, 20, false, threadJson(chat)},
        {"start without a project drops the part",
         [](HubClient& c) { return succeeded(c.startChat(ChatStart{BotID::unknown("x-bot"), "hi", {}, "p1", {}, {}, {}, "mac"})); },
         "POST", "/api/v1/chats", "", R"({"bot":"x-bot","text":"hi","settings":{},"attachments":[],"computer":"mac"})",
         json, 20, false, threadJson(chat)},
        {"group start",
         [](HubClient& c) {
             // The title is trimmed to Pair, and the first bot is sent as bot as well as in bots.
             // The row after this shows the edges: no bots gives an empty bot, and an empty
             // clientId is sent where a missing one is left out.
             return succeeded(c.startChat(ChatStart{GroupStart({BotID::codex(), BotID::unknown("x-bot")}, "  Pair \n"), "hi", {},
                                                   {}, {}, {}, {}, {}}));
         },
         "POST", "/api/v1/chats", "",
         R"({"bot":"codex","bots":["codex","x-bot"],"title":"Pair","text":"hi","settings":{},"attachments":[]})", json,
         20, false, threadJson(chat)},
        {"empty group start",
         [](HubClient& c) { return succeeded(c.startChat(ChatStart{GroupStart({}, std::nullopt), "hi", {}, {}, {}, {}, "", {}})); },
         "POST", "/api/v1/chats", "", R"({"bot":"","bots":[],"text":"hi","settings":{},"attachments":[],"clientId":""})",
         json, 20, false, threadJson(chat)},
        {"send", [](HubClient& c) { return succeeded(c.send(ChatSend{"hi", {attachment("a1")}, "c/1", "C1", {}, false, {}})); }, "POST",
         "/api/v1/chats/c%2F1/messages", "", R"({"text":"hi","attachments":["a1"],"clientId":"C1"})", json, 20, false,
         threadJson(chat)},
        {"send on a computer", [](HubClient& c) { return succeeded(c.send(ChatSend{"hi", {}, "c/1", {}, "mac", false, {}})); }, "POST",
         "/api/v1/chats/c%2F1/messages", "", R"({"text":"hi","attachments":[],"computer":"mac"})", json, 20, false,
         threadJson(chat)},
        {"send not slim", [](HubClient& c) { return succeeded(c.send(ChatSend{"hi", {}, "c/1", {}, {}, false, {}})); }, "POST",
         "/api/v1/chats/c%2F1/messages", "", R"({"text":"hi","attachments":[]})", json, 20, false, threadJson(chat)},
        {"send slim about a run", [](HubClient& c) { return succeeded(c.send(ChatSend{"hi", {}, "c/1", "C1", "mac", true, "r1"})); },
         "POST", "/api/v1/chats/c%2F1/messages", "",
         R"({"text":"hi","attachments":[],"clientId":"C1","computer":"mac","slim":true,"aboutRun":"r1"})", json, 20,
         false, threadJson(chat)},
        {"upload photo",
         [jpeg](HubClient& c) { return succeeded(c.uploadPhoto(jpeg, 1024, 768)); }, "POST", "/api/v1/attachments",
         "width=1024&height=768", jpeg, "image/jpeg", 30, false, attachmentReply},
        {"save settings", [](HubClient& c) { return succeeded(c.saveSettings({{"model", "fast"}}, "c/1")); }, "PUT",
         "/api/v1/chats/c%2F1/settings", "", R"({"settings":{"model":"fast"}})", json, 20, false, empty},
        {"mark read", [](HubClient& c) { return succeeded(c.markRead("c/1")); }, "POST", "/api/v1/chats/c%2F1/read", "",
         "{}", json, 20, false, empty},
        {"answer", [](HubClient& c) { return succeeded(c.answer("c/1", "r1", "o1", "C2")); }, "POST",
         "/api/v1/chats/c%2F1/answer", "", R"({"requestId":"r1","optionId":"o1","clientId":"C2"})", json, 20, false,
         empty},
        {"answer without clientId", [](HubClient& c) { return succeeded(c.answer("c/1", "r1", "o1", {})); }, "POST",
         "/api/v1/chats/c%2F1/answer", "", R"({"requestId":"r1","optionId":"o1"})", json, 20, false, empty},
        {"stop", [](HubClient& c) { return succeeded(c.stop("c/1", "C3")); }, "POST", "/api/v1/chats/c%2F1/stop", "",
         R"({"clientId":"C3"})", json, 20, false, "[]"},
        {"stop without clientId", [](HubClient& c) { return succeeded(c.stop("c/1", {})); }, "POST",
         "/api/v1/chats/c%2F1/stop", "", "{}", json, 20, false, "true"},
        {"photo", [](HubClient& c) { return succeeded(photo(c, "a/1")); }, "GET", "/api/v1/attachments/a%2F1", "", {}, {},
         30, true, jpeg},
        {"thumbnail", [](HubClient& c) { return succeeded(attachmentThumbnail(c, "a/1")); }, "GET",
         "/api/v1/attachments/a%2F1/thumbnail", "", {}, {}, 30, true, jpeg},
        {"tv logo", [](HubClient& c) { return succeeded(tvLogo(c, "bbc one")); }, "GET", "/api/v1/tv/logo/bbc%20one", "",
         {}, {}, 30, true, jpeg},
        {"app icon", [](HubClient& c) { return succeeded(appIcon(c, "mac 1", "com.app")); }, "GET",
         "/api/v1/computers/mac%201/apps/com.app/icon", "", {}, {}, 30, true, jpeg},
        {"voice status", [](HubClient& c) { return succeeded(voiceStatus(c)); }, "GET", "/api/v1/voice", "", {}, {}, 10,
         false, R"({"on":true,"extra":1})"},
        {"voice pass", [](HubClient& c) { return succeeded(voicePass(c)); }, "POST", "/api/v1/voice/pass", "", {}, {},
         10, false, R"({"token":"tok"})"},
        {"push address", [](HubClient& c) { return succeeded(savePushAddress(c, "T", true)); }, "PUT", "/api/v1/push", "",
         R"({"token":"T","sandbox":true})", json, 20, false, empty},
        {"card start address", [](HubClient& c) { return succeeded(saveCardStartAddress(c, "T", "i1", false)); }, "PUT",
         "/api/v1/cards/start", "", R"({"token":"T","install":"i1","sandbox":false})", json, 20, false, empty},
        {"card start removal", [](HubClient& c) { return succeeded(removeCardStartAddress(c, "i1")); }, "DELETE",
         "/api/v1/cards/start", "", R"({"install":"i1"})", json, 20, false, empty},
        {"card address", [](HubClient& c) { return succeeded(saveCardAddress(c, "T", "c/1", "r9", "i1", true)); }, "PUT",
         "/api/v1/chats/c%2F1/card", "", R"({"token":"T","runId":"r9","install":"i1","sandbox":true})", json, 20, false,
         empty},
        {"needs start address", [](HubClient& c) { return succeeded(saveNeedsStartAddress(c, "T", "i1", true)); }, "PUT",
         "/api/v1/needs/start", "", R"({"token":"T","install":"i1","sandbox":true})", json, 20, false, empty},
        {"needs removal", [](HubClient& c) { return succeeded(removeNeedsAddresses(c, "i1")); }, "DELETE",
         "/api/v1/needs/start", "", R"({"install":"i1"})", json, 20, false, empty},
        {"needs address", [](HubClient& c) { return succeeded(saveNeedsAddress(c, "T", "i1", false)); }, "PUT",
         "/api/v1/needs/card", "", R"({"token":"T","install":"i1","sandbox":false})", json, 20, false, empty},
        {"push delivery", [](HubClient& c) { return succeeded(c.pushDelivery()); }, "GET", "/api/v1/push", "", {}, {}, 10,
         true, R"({"canSend":true,"addresses":[]})"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A rig for each row, so the two requests counted below are this row's own.
        ClientRig rig(routesKey);
        auto client = rig.client(false);
        Limits limits;
        // Watching has to begin before the first call, or the count of limits would fall short.
        limits.watch(client);
        // The name makes the tag the row's own. "thread" and "thread after none" ask for the same
        // address, and a tag kept from the one would not match in the other.
        const std::string tag = std::string("\"") + row.name + "\"";
        // The handler is put under the decoded path, /api/v1/chats/c/1 for c%2F1, while the path
        // seen is compared in its encoded form.
        rig.home.on(row.method, percentDecodeLenient(row.path), [&row, tag](const httplib::Request& req, httplib::Response& res) {
            res.set_header("ETag", tag);
            // A 304 has no body, so a second call that succeeds after it must have used the bytes
            // kept from the first. Without the header the value is empty and can't equal the
            // quoted tag.
            if (req.get_header_value("If-None-Match") == tag) {
                res.status = 304;
                return;
            }
            res.set_content(row.reply, "application/json");
        });
        EXPECT_TRUE(rig.run(row.call(client)));
        // The first call can fill the cache, and the second shows whether the tag comes back.
        EXPECT_TRUE(rig.run(row.call(client)));
        auto seen = rig.home.seen();
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].method, row.method);
        EXPECT_EQ(seen[0].path, row.path);
        EXPECT_EQ(seen[0].query, row.query);
        if (row.body) {
            EXPECT_EQ(seen[0].body, *row.body);
        } else {
            EXPECT_TRUE(seen[0].body.empty());
        }
        // A request without a body must not name a content type either.
        EXPECT_EQ(seen[0].has("Content-Type"), row.contentType.has_value());
        if (row.contentType) {
            EXPECT_EQ(seen[0].header("Content-Type"), *row.contentType);
        }
        EXPECT_EQ(seen[0].header("Authorization"), "Bearer " + routesKey);
        // Plain home, with no failed route named beside it.
        EXPECT_EQ(seen[0].header("Velto-Route"), "home");
        if (row.conditional) {
            EXPECT_EQ(seen[1].header("If-None-Match"), tag);
        } else {
            // Neither request may carry one, although the hub did offer a tag.
            EXPECT_FALSE(seen[0].has("If-None-Match") || seen[1].has("If-None-Match"));
        }
        ASSERT_EQ(limits.seen->size(), 2u);
        EXPECT_EQ(limits.seen->at(0), row.timeout);
    }
}

TEST(HubClientRoutes, ListsLeaveOutRowsThisBuildCantRead) {
    ClientRig rig(routesKey);
    auto client = rig.client(false);
    {
        // In a block of its own, so that this capture has ended before the table below makes one
        // for each case.
        LogCapture logs;
        // The middle bot has a number for its name. It is dropped by itself, and the good rows on
        // both sides keep their order.
        rig.home.reply("GET", "/api/v1/bots",
                       200, R"({"bots":[)" + botJson("claude") + R"(,{"id":"codex","name":7},)" + botJson("hermes") + "]}");
        auto bots = rig.run(velto::kit::bots(client));
        ASSERT_TRUE(bots.ok());
        ASSERT_EQ(bots->size(), 2u);
        EXPECT_EQ(bots->at(0).id, BotID::claude());
        EXPECT_EQ(bots->at(1).id, BotID::hermes());
        EXPECT_EQ(logs.messages("HubClient"), std::vector<std::string>{"Left out 1 bot(s) this build can't read"});
        EXPECT_EQ(logs.entries().at(0).level, LogLevel::error);
    }
    struct Case {
        const char* name;
        bool archived;
        std::string reply;
        std::optional<size_t> rows;  // none: the read fails with the decoder's error
        std::vector<std::string> logs;
    } cases[] = {
        {"all rows bad", false, R"({"chats":[1,{"id":"c2"}]})", 0, {"Left out 2 chat(s) this build can't read"}},
        {"all rows read", false, R"({"chats":[)" + chatJson("c1") + "]}", 1, {}},
        {"empty list", false, R"({"chats":[]})", 0, {}},
        {"no chats key", false, R"({"chat":[]})", std::nullopt, {}},
        {"chats that aren't a list", false, R"({"chats":{}})", std::nullopt, {}},
        {"archived, one bad", true, R"({"chats":[)" + chatJson("c1") + R"(,null]})", 1,
         {"Left out 1 archived chat(s) this build can't read"}},
        {"archived without its list", true, R"({})", std::nullopt, {}},
        {"not an object", true, R"([])", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture logs;
        rig.home.reply("GET", c.archived ? "/api/v1/chats/archived" : "/api/v1/chats", 200, c.reply);
        // Both calls give the same awaitable type, which the conditional needs, and just the
        // chosen one is made.
        auto chats = rig.run(c.archived ? client.archivedChats() : client.chats());
        // Bad rows don't fail the read, not even when all are bad: [1,{"id":"c2"}] gives zero
        // chats and a count of 2. A missing list, or something else in its place, does fail it.
        ASSERT_EQ(chats.ok(), c.rows.has_value());
        if (chats.ok()) {
            EXPECT_EQ(chats->size(), *c.rows);
        } else {
            EXPECT_TRUE(std::holds_alternative<json::DecodeError>(chats.error()));
        }
        // Compared for failed reads too: those log no count of rows left out.
        EXPECT_EQ(logs.messages("HubClient"), c.logs);
    }
}

TEST(HubClientRoutes, VoiceAndIconsWordTheirOwnFailures) {
    ClientRig rig(routesKey);
    auto client = rig.client(false);
    // Nothing answers: voice mode is off, and a pass is a hub too old for it.
    auto status = rig.run(voiceStatus(client));
    ASSERT_TRUE(status.ok());
    EXPECT_FALSE(status->on);
    auto pass = rig.run(voicePass(client));
    ASSERT_FALSE(pass.ok());
    EXPECT_EQ(hubError(pass.error()), HubError::server("Your Velto is too old for voice mode, so update it."));
    // A hub that refuses the key is told apart from one too old for voice: the 401 gives the error
    // for a refusal.
    rig.home.reply("POST", "/api/v1/voice/pass", 401, "{}");
    EXPECT_EQ(hubError(rig.run(voicePass(client)).error()), HubError::refused());
    rig.home.reply("POST", "/api/v1/voice/pass", 200, R"({"token":"tok","jobsUrl":null})");
    // A null jobsUrl is read like a missing one, as no value.
    EXPECT_EQ(rig.run(voicePass(client)).value(), (VoicePass{"tok", std::nullopt, std::nullopt, std::nullopt}));
    rig.home.reply("POST", "/api/v1/voice/pass", 200,
                   R"({"token":"tok","conversationId":"v1","jobKey":"k","jobsUrl":"https://jobs.example.com/v1"})");
    EXPECT_EQ(rig.run(voicePass(client)).value().jobsUrl->text(), "https://jobs.example.com/v1");

    rig.home.clearSeen();
    // A slash in the computer's or in the app's name is enough for the answer to be given without
    // a request, which the empty list after the loop proves.
    for (auto [machine, app] : {std::pair{"mac/1", "com.app"}, std::pair{"mac", "a/b"}}) {
        auto icon = rig.run(appIcon(client, machine, app));
        ASSERT_FALSE(icon.ok());
        EXPECT_EQ(hubError(icon.error()), HubError::server("That app has no icon."));
    }
    EXPECT_TRUE(rig.home.seen().empty());
}

TEST(HubClientRoutes, BadRepliesFailWithTheDecodersError) {
    ClientRig rig(routesKey);
    auto client = rig.client(false);
    struct Case {
        const char* name;
        std::function<asio::awaitable<bool>(HubClient&)> call;
        std::string method, path, reply;
    } cases[] = {
        {"HTML for a thread", [](HubClient& c) { return succeeded(c.thread("c1")); }, "GET", "/api/v1/chats/c1",
         "<html><body>Welcome</body></html>"},
        {"empty body for a read mark", [](HubClient& c) { return succeeded(c.markRead("c1")); }, "POST",
         "/api/v1/chats/c1/read", ""},
        {"empty body for an unarchive", [](HubClient& c) { return succeeded(c.unarchive("c1")); }, "POST",
         "/api/v1/chats/c1/unarchive", ""},
        {"empty body for settings", [](HubClient& c) { return succeeded(c.saveSettings({}, "c1")); }, "PUT",
         "/api/v1/chats/c1/settings", ""},
        {"a jobs address that is no address", [](HubClient& c) { return succeeded(voicePass(c)); }, "POST",
         "/api/v1/voice/pass", R"({"token":"tok","jobsUrl":"not an address"})"},
        {"a pass without a token", [](HubClient& c) { return succeeded(voicePass(c)); }, "POST", "/api/v1/voice/pass",
         R"({"conversationId":"v1"})"},
        {"voice status without on", [](HubClient& c) { return succeeded(voiceStatus(c)); }, "GET", "/api/v1/voice",
         R"({"on":"yes"})"},
        {"a photo reply without its attachment", [](HubClient& c) { return succeeded(c.uploadPhoto("x", 1, 1)); },
         "POST", "/api/v1/attachments", R"({"id":"a1"})"},
        {"a report with a bad time", [](HubClient& c) { return succeeded(c.pushDelivery()); }, "GET", "/api/v1/push",
         R"({"canSend":true,"addresses":[{"sandbox":false,"delivery":{"status":200,"accepted":true,"reason":"","at":"yesterday","tries":1}}]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The reply comes with status 200, so the failure has to come from reading its body.
        rig.home.reply(c.method, c.path, 200, c.reply);
        EXPECT_FALSE(rig.run(c.call(client)));
    }
    // The decoder's error, not a HubError, and its text says what was wrong.
    rig.home.reply("POST", "/api/v1/voice/pass", 200, R"({"token":"secret-tok","jobsUrl":"not an address"})");
    auto pass = rig.run(voicePass(client));
    ASSERT_FALSE(pass.ok());
    ASSERT_TRUE(std::holds_alternative<json::DecodeError>(pass.error()));
    // The whole text is compared: it names the field and the reason, and quotes neither the
    // address nor the token of the same reply.
    EXPECT_EQ(std::get<json::DecodeError>(pass.error()).message(), "jobsUrl: Not a valid URL.");
    rig.home.reply("GET", "/api/v1/chats/c1", 200, "<html></html>");
    auto html = rig.run(client.thread("c1"));
    ASSERT_FALSE(html.ok());
    EXPECT_TRUE(std::holds_alternative<json::DecodeError>(html.error()));
}

TEST(HubClientRoutes, PicturesAreReturnedWholeAndKeptOnlyWhenSmall) {
    ClientRig rig(routesKey);
    auto client = rig.client(false);
    // 600 KiB is 614400 bytes, against a limit of 524288.
    const std::string big(600 * 1024, 'p');
    rig.home.tagged("/api/v1/attachments/a1/thumbnail", "\"big\"", big, "image/jpeg");
    // Two reads, since the second would carry the tag if the first had been kept.
    for (int i = 0; i < 2; ++i) {
        auto r = rig.run(attachmentThumbnail(client, "a1"));
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.value(), big);
    }
    auto seen = rig.home.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[1].has("If-None-Match")) << "a picture over 512 KiB is never kept";
    // A small one comes back from the kept bytes after a 304.
    const std::string small("\x89PNG\r\n\x1a\n", 8);
    rig.home.tagged("/api/v1/tv/logo/bbc", "\"s\"", small, "image/png");
    EXPECT_EQ(rig.run(tvLogo(client, "bbc")).value(), small);
    // Asks with the tag this time; the value still has to be the whole picture.
    EXPECT_EQ(rig.run(tvLogo(client, "bbc")).value(), small);
    EXPECT_EQ(rig.home.seen("/api/v1/tv/logo/bbc").back().header("If-None-Match"), "\"s\"");
}

TEST(HubClientRoutes, APhotoGoesByteForByte) {
    ClientRig rig(routesKey);
    auto client = rig.client(false);
    std::string jpeg;
    // Each byte value comes 16 times in the 4096, so zero bytes, line ends and bytes above 0x7F
    // all have to pass unchanged.
    for (int i = 0; i < 4096; ++i) jpeg.push_back(static_cast<char>(i % 256));
    rig.home.reply("POST", "/api/v1/attachments", 200, attachmentReply);
    auto made = rig.run(client.uploadPhoto(jpeg, 1024, 768));
    ASSERT_TRUE(made.ok());
    EXPECT_EQ(made->id, "a9");
    auto seen = rig.home.seen("/api/v1/attachments");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].body, jpeg);
    EXPECT_EQ(seen[0].header("Content-Type"), "image/jpeg");
}

// The pick of message(chatId:messageId:) asks for what comes after the id, so a hub that answers as
// "after" says finds nothing; it finds the message only in a thread that holds it under both ids.
TEST(HubClientRoutes, MessagePicksByBothIds) {
    ClientRig rig(routesKey);
    auto client = rig.client(false);
    // Acts as a hub that takes "after" at its word. For after=m2 and limit=1 the loop skips m1,
    // skips m2 but sets the flag, and takes m3, so the thread has m3 alone.
    rig.home.on("GET", "/api/v1/chats/c1", [](const httplib::Request& req, httplib::Response& res) {
        const std::vector<std::string> all{"m1", "m2", "m3"};
        std::vector<std::string> out;
        // Without the parameter everything counts as after it, and the whole thread is sent.
        bool after = !req.has_param("after");
        for (const auto& m : all) {
            // Pushing before the comparison keeps the named message itself out.
            if (after) out.push_back(m);
            if (m == req.get_param_value("after")) after = true;
        }
        // The minimum keeps resize from growing the list with empty ids when the limit is larger.
        if (req.has_param("limit")) out.resize(std::min(out.size(), std::stoul(req.get_param_value("limit"))));
        res.set_content(threadJson("c1", out), "application/json");
    });
    auto next = rig.run(client.message("c1", "m2"));
    // Not finding the message is a success with no value.
    ASSERT_TRUE(next.ok());
    EXPECT_FALSE(next.value()) << "the hub gave m3, the message after m2";

    struct Case {
        const char* name;
        std::string thread;
        bool found;
    } cases[] = {
        {"the message itself", threadJson("c2", {"m1"}), true},
        {"the id under another chat", R"({"chat":)" + chatJson("c2") + R"(,"messages":[)" + messageJson("m1", "c9") + "]}",
         false},
        {"no messages", threadJson("c2"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fixed reply, whatever after and limit ask for, so the client's own choice among the
        // messages is what decides.
        rig.home.reply("GET", "/api/v1/chats/c2", 200, c.thread);
        auto m = rig.run(client.message("c2", "m1"));
        ASSERT_TRUE(m.ok());
        // In the second case the id fits, but the message says it is of chat c9, so it isn't
        // taken.
        EXPECT_EQ(m.value().has_value(), c.found);
        if (m.value()) {
            EXPECT_EQ(m.value()->id, "m1");
        }
    }
}

TEST(HubClientRoutes, ALookOnlyClientReadsButChangesNothing) {
    ClientRig rig(routesKey);
    // The second flag makes this a look-only client: reads go out, and changes are turned down
    // before they are sent.
    auto client = rig.client(false, true);
    rig.home.reply("GET", "/api/v1/chats", 200, R"({"chats":[]})");
    rig.home.reply("GET", "/api/v1/chats/c1", 200, threadJson("c1"));
    rig.home.reply("GET", "/api/v1/push", 200, R"({"canSend":false,"addresses":[]})");
    rig.home.reply("GET", "/api/v1/voice", 200, R"({"on":true})");
    rig.home.reply("GET", "/api/v1/actions", 200, R"({"actions":[{"name":"chat.warm","risk":"read"}]})");
    EXPECT_TRUE(rig.run(client.chats()).ok());
    EXPECT_TRUE(rig.run(client.thread("c1")).ok());
    EXPECT_TRUE(rig.run(client.pushDelivery()).ok());
    EXPECT_TRUE(rig.run(voiceStatus(client)).ok());

    // These share one result type and so fit one array; the calls after the loop give other types
    // and are checked one by one.
    std::function<asio::awaitable<Result<HubAPI::Done, HubFailure>>(HubClient&)> changes[] = {
        [](HubClient& c) { return c.unarchive("c1"); },
        [](HubClient& c) { return c.archive("c1"); },
        [](HubClient& c) { return c.saveSettings({}, "c1"); },
        [](HubClient& c) { return c.markRead("c1"); },
        [](HubClient& c) { return c.answer("c1", "r", "o", "C"); },
        [](HubClient& c) { return c.stop("c1", "C"); },
        [](HubClient& c) { return savePushAddress(c, "T", false); },
        [](HubClient& c) { return removeNeedsAddresses(c, "i"); },
    };
    for (auto& change : changes) {
        auto r = rig.run(change(client));
        ASSERT_FALSE(r.ok());
        // The refusal has the form of a server's error, though the hub was not asked to make the
        // change.
        EXPECT_EQ(hubError(r.error()), HubError::server(lookOnlyWords));
    }
    auto sent = rig.run(client.send(ChatSend{"hi", {}, "c1", "C1", {}, false, {}}));
    EXPECT_EQ(hubError(sent.error()), HubError::server(lookOnlyWords));
    auto started = rig.run(client.startChat(ChatStart{BotID::claude(), "hi", {}, {}, {}, {}, {}, {}}));
    EXPECT_EQ(hubError(started.error()), HubError::server(lookOnlyWords));
    auto photo = rig.run(client.uploadPhoto("x", 1, 1));
    EXPECT_EQ(hubError(photo.error()), HubError::server(lookOnlyWords));
    auto pass = rig.run(voicePass(client));
    EXPECT_EQ(hubError(pass.error()), HubError::server(lookOnlyWords));
    // Warming sends nothing at all, even where the hub would call it a reading action.
    rig.run([](HubClient& c) -> asio::awaitable<bool> {
        co_await c.warm("c1");
        co_return true;
    }(client));
    // Only the reads went, and the list of reading actions that the gate asks for.
    for (const auto& s : rig.home.seen()) EXPECT_TRUE(s.method == "GET") << s.method << " " << s.path;
}

TEST(HubClientRoutes, WarmingTellsNothing) {
    ClientRig rig(routesKey);
    auto client = rig.client(false);
    rig.home.reply("POST", "/api/v1/actions/chat.warm", 500, "{}");
    auto warm = [](HubClient& c) -> asio::awaitable<bool> {
        co_await c.warm("c1");
        co_return true;
    };
    // A 500 first and then no server at all: warm has no result to give, so the test shows that it
    // comes to an end in both cases and throws nothing.
    EXPECT_TRUE(rig.run(warm(client)));
    rig.home.stop();
    EXPECT_TRUE(rig.run(warm(client)));
}

// A change goes once more, to another origin, after a failure that is no connection failure (a lost
// connection here, a time-out alike) only when repeating it is harmless.
TEST(HubClientRoutes, ResendsOnlyWhatIsSafeToRepeat) {
    struct Case {
        const char* name;
        std::function<asio::awaitable<bool>(HubClient&)> call;
        std::string method, path;
        // True when the away hub must get the same request after home lost it.
        bool resent;
    } cases[] = {
        {"settings (PUT)", [](HubClient& c) { return succeeded(c.saveSettings({}, "c1")); }, "PUT",
         "/api/v1/chats/c1/settings", true},
        {"archive (DELETE)", [](HubClient& c) { return succeeded(c.archive("c1")); }, "DELETE", "/api/v1/chats/c1", true},
        {"push address (PUT)", [](HubClient& c) { return succeeded(savePushAddress(c, "T", true)); }, "PUT", "/api/v1/push",
         true},
        {"needs removal (DELETE)", [](HubClient& c) { return succeeded(removeNeedsAddresses(c, "i1")); }, "DELETE",
         "/api/v1/needs/start", true},
        {"send with a clientId", [](HubClient& c) { return succeeded(c.send(ChatSend{"hi", {}, "c1", "C1", {}, false, {}})); }, "POST",
         "/api/v1/chats/c1/messages", true},
        {"stop with a clientId", [](HubClient& c) { return succeeded(c.stop("c1", "C1")); }, "POST",
         "/api/v1/chats/c1/stop", true},
        {"send with an empty clientId", [](HubClient& c) { return succeeded(c.send(ChatSend{"hi", {}, "c1", "", {}, false, {}})); }, "POST",
         "/api/v1/chats/c1/messages", false},
        {"read mark", [](HubClient& c) { return succeeded(c.markRead("c1")); }, "POST", "/api/v1/chats/c1/read", false},
        {"photo", [](HubClient& c) { return succeeded(c.uploadPhoto("jpeg", 1, 1)); }, "POST", "/api/v1/attachments",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClientRig rig(routesKey);
        // The request reaches home and is cut off there, and from then on home no longer says
        // hello, so the next look for a route has to end at the away hub.
        rig.home.cut(c.method, c.path, [&rig] { rig.homeHello = false; });
        // The away hub's reply must fit the call that is sent, so that a resent call succeeds and
        // the result tells of nothing but the resending.
        std::string reply = c.path.ends_with("messages")      ? threadJson("c1")
                            : c.path == "/api/v1/attachments" ? attachmentReply
                                                              : "{}";
        rig.away.reply(c.method, c.path, 200, reply);
        auto client = rig.client(true);
        // A change that isn't resent ends in the first failure. Among the POSTs here it is a
        // clientId that allows the repeat; an empty one counts as none, and the send with "" goes
        // out once.
        EXPECT_EQ(rig.run(c.call(client)), c.resent);
        // Home got it once in either case, so the second try didn't go to the same origin.
        EXPECT_EQ(rig.home.seen(c.path).size(), 1u);
        auto again = rig.away.seen(c.path);
        // Asserted, as the next check reads the first element.
        ASSERT_EQ(again.size(), c.resent ? 1u : 0u);
        if (c.resent) {
            // The second try says which route it took and that home failed before it.
            EXPECT_EQ(again[0].header("Velto-Route"), "away; home-failed=1");
        }
    }
}

TEST(HubClientRoutes, SecretsStayOutOfLogsAndTheCache) {
    ClientRig rig(routesKey);
    auto client = rig.client(false);
    // Made before the calls, so that it is there for everything they log.
    LogCapture logs;
    const std::string token = "push-token-0123456789";
    // Readable text instead of real picture bytes, so that a search finds it in a log line.
    const std::string jpeg = "JPEGBYTES-0123456789";
    // The replies offer tags, so that leaving them out of the cache is the client's choice and not
    // for want of a tag.
    rig.home.reply("PUT", "/api/v1/push", 200, "{}", {{"ETag", "\"p\""}});
    rig.home.reply("POST", "/api/v1/voice/pass", 200, R"({"token":"voice-secret-01234"})", {{"ETag", "\"v\""}});
    rig.home.reply("GET", "/api/v1/voice", 200, R"({"on":true})", {{"ETag", "\"o\""}});
    rig.home.reply("POST", "/api/v1/attachments", 200, attachmentReply, {{"ETag", "\"a\""}});
    EXPECT_TRUE(rig.run(savePushAddress(client, token, false)).ok());
    EXPECT_EQ(rig.run(voicePass(client)).value().token, "voice-secret-01234");
    EXPECT_TRUE(rig.run(voiceStatus(client)).ok());
    EXPECT_TRUE(rig.run(client.uploadPhoto(jpeg, 1, 1)).ok());
    // Failing sends word the hub's answer, never what was sent.
    rig.home.reply("PUT", "/api/v1/push", 500, R"({"error":"No."})");
    auto failed = rig.run(savePushAddress(client, token, false));
    // The error text of the 500 is what the caller gets.
    EXPECT_EQ(hubError(failed.error()), HubError::failing("No."));
    // Looks under the address the client itself builds and the same key, so that a kept reply
    // would be found.
    for (const auto& path : {"api/v1/push", "api/v1/voice/pass", "api/v1/voice", "api/v1/attachments"})
        EXPECT_FALSE(ETags::shared().lookUp(ETags::key(client.build("GET", path).url, routesKey))) << path;
    for (const auto& line : logs.messages()) {
        EXPECT_EQ(line.find(token), std::string::npos);
        EXPECT_EQ(line.find("voice-secret"), std::string::npos);
        EXPECT_EQ(line.find(jpeg), std::string::npos);
    }
}

TEST(HubClientRoutes, BodiesReachTheReaderWithPaddingToSpare) {
    ClientRig rig(routesKey);
    auto client = rig.client(false);
    // All the messages have the same id, and the thread read still has to give 2000 of them.
    const std::string big = threadJson("c1", std::vector<std::string>(2000, "m"));
    rig.home.tagged("/api/v1/chats/c1", "\"t\"", big, "application/json");
    // Comes in two pieces without a length announced, so its size isn't known when the first piece
    // arrives.
    rig.home.on("GET", "/api/v1/chunked", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/json", [](size_t, httplib::DataSink& sink) {
            sink.write("{\"a\":", 5);
            sink.write("1}", 2);
            sink.done();
            return true;
        });
    });
    // The same address twice on purpose: first the bytes as received, then the kept ones after a
    // 304. The chunked reply is a third way for a body to be put together.
    for (const auto& path : {"api/v1/chats/c1", "api/v1/chats/c1", "api/v1/chunked"}) {
        SCOPED_TRACE(path);
        auto body = rig.run(velto::test::kept(client, "GET", path, {}, std::nullopt, std::nullopt));
        ASSERT_TRUE(body.ok());
        EXPECT_TRUE(json::PaddedBytes(body.value()).padded);
    }
    EXPECT_EQ(rig.home.seen("/api/v1/chats/c1").back().header("If-None-Match"), "\"t\"") << "the second came kept";
    auto thread = rig.run(client.thread("c1"));
    ASSERT_TRUE(thread.ok());
    EXPECT_EQ(thread->messages.size(), 2000u);
}

TEST(HubAPIDefaults, AHubWithoutThePushReportGivesNoneAndIsAskedNothing) {
    MainLoop loop;
    velto::test::RecordingHub hub;
    HubAPI& api = hub;
    // The free function has to work for a hub that has no push report: the answer is a success
    // without a report, so callers can tell it from a failed read.
    auto none = velto::test::runOnLoop(loop, pushDelivery(api));
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none.value());
    EXPECT_TRUE(hub.calls.empty());
}

TEST(HubAPIDefaults, TheClientGivesItsPushReport) {
    ClientRig rig(routesKey);
    auto client = rig.client(false);
    rig.home.reply("GET", "/api/v1/push", 200,
                   R"({"canSend":true,"addresses":[{"sandbox":true,"delivery":null},{"sandbox":false,"delivery":{"status":410,"accepted":false,"reason":"Unregistered","at":"2024-05-01T10:00:00Z","tries":2}}]})");
    // Taken as the interface, so that the report has to be reached through it and not through the
    // client's own type.
    HubAPI& api = client;
    auto report = rig.run(pushDelivery(api));
    ASSERT_TRUE(report.ok());
    ASSERT_TRUE(report.value());
    ASSERT_EQ(report.value()->addresses.size(), 2u);
    // A null delivery reads as none; the address itself stays in the list.
    EXPECT_FALSE(report.value()->addresses[0].delivery);
    EXPECT_EQ(report.value()->addresses[1].delivery->reason, "Unregistered");
    rig.home.reply("GET", "/api/v1/push", 401, "{}");
    auto refused = rig.run(pushDelivery(api));
    ASSERT_FALSE(refused.ok());
    // A refused read stays an error and isn't turned into a missing report.
    EXPECT_EQ(hubError(refused.error()), HubError::refused());
}

// The calls that moved out of the client answer from any hub, as the plain requests they send.
TEST(HubCallsOverAnyHub, VoicePicturesAndAddressesAreRecordedPlainRequests) {
    MainLoop loop;
    velto::test::RecordingHub hub;
    // Takes the work by value and moves it on, as an awaitable can't be copied.
    auto run = [&](auto work) { return velto::test::runOnLoop(loop, std::move(work)); };

    // Calls are named here by the method and the encoded path without its leading slash.
    hub.lacks("GET api/v1/voice");
    hub.lacks("POST api/v1/voice/pass");
    // A hub without the routes means voice off for the status, but an error with words of its own
    // for the pass.
    EXPECT_EQ(run(voiceStatus(hub)).value(), VoiceStatus{false});
    EXPECT_EQ(hubError(run(voicePass(hub)).error()), HubError::server(std::string(voiceTooOldWords)));
    for (const auto& c : hub.calls) {
        // Voice is asked afresh, which fits the route table, where these two calls carry no tag.
        EXPECT_EQ(c.reading, HubAPI::Reading::fresh) << c.name;
        EXPECT_EQ(c.timeout, Duration(10)) << c.name;
    }

    hub.calls.clear();
    hub.reply("GET api/v1/tv/logo/bbc%20one", "PNG");
    EXPECT_EQ(run(tvLogo(hub, "bbc one")).value(), "PNG");
    EXPECT_EQ(hubError(run(appIcon(hub, "mac", "a/b")).error()), HubError::server(std::string(noAppIconWords)));
    ASSERT_EQ(hub.calls.size(), 1u) << "the icon with a slash asked nothing";
    // Pictures may be kept, and have 30 seconds instead of 10.
    EXPECT_EQ(hub.calls[0].reading, HubAPI::Reading::kept);
    EXPECT_EQ(hub.calls[0].timeout, Duration(30));

    hub.calls.clear();
    hub.reply("PUT api/v1/chats/c%2F1/card", "{}");
    // An empty list does as a reply too: a change like this needs JSON back, but not an object.
    hub.reply("DELETE api/v1/needs/start", "[]");
    EXPECT_TRUE(run(saveCardAddress(hub, "T", "c/1", "r9", "i1", true)).ok());
    EXPECT_TRUE(run(removeNeedsAddresses(hub, "i1")).ok());
    // No reply is scripted for this one, so it fails, yet the call is recorded as the third.
    EXPECT_FALSE(run(savePushAddress(hub, "T", false)).ok()) << "a hub without the route";
    ASSERT_EQ(hub.calls.size(), 3u);
    EXPECT_EQ(hub.calls[0].input.dump(), R"({"token":"T","runId":"r9","install":"i1","sandbox":true})");
    EXPECT_EQ(hub.calls[1].input.dump(), R"({"install":"i1"})");
    EXPECT_EQ(hub.calls[2].name, "PUT api/v1/push");
    EXPECT_EQ(hub.calls[2].input.dump(), R"({"token":"T","sandbox":false})");
    // No limit is given along with the call; the client fills in its own, the 20 seconds of the
    // push address row in the route table.
    EXPECT_FALSE(hub.calls[2].timeout) << "the default for a change";
}
