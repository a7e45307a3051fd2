/*
 * Checks the JSON form of queued messages, drafts and their keys, and the queue operations of
 * Outbox. The record tests write a value, read it back and compare, then damage the JSON to see
 * that reading fails. The last test builds one box with messages on two routes and changes it step
 * by step, so its later checks depend on the earlier calls.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"
#include "VeltoKit/chat/Outbox.h"
#include "VeltoKit/chat/ProjectDraftKey.h"

using namespace velto::kit;
using velto::platform::json::DecodeError;
using velto::test::mustRead;
using velto::test::written;

namespace {

OutgoingMessage queued(std::string clientId, Route route, std::optional<bool> ownChat = std::nullopt) {
    OutgoingMessage m{.clientId = std::move(clientId), .route = std::move(route), .text = "t"};
    m.startsOwnChat = ownChat;
    return m;
}

// Goes through the messages directly, so it shows queue order and includes messages that waiting
// would leave out.
std::vector<std::string> idsOn(const Outbox& box, const Route& route) {
    std::vector<std::string> out;
    for (const auto& m : box.messages)
        if (m.route == route) out.push_back(m.clientId);
    return out;
}

TEST(OutboxRecords, RouteHasExactlyOneCaseKey) {
    EXPECT_EQ(written(Route::chat("c1")), R"({"chat":{"_0":"c1"}})");
    EXPECT_EQ(written(Route::new_(BotID::codex())), R"({"new":{"_0":"codex"}})");
    // An unknown key beside the case key is ignored and doesn't count as a second one. A bot name
    // that isn't built in is accepted as well.
    EXPECT_EQ(mustRead<Route>(R"({"chat":{"_0":"c1"},"x":1})"), Route::chat("c1"));
    EXPECT_EQ(mustRead<Route>(R"({"new":{"_0":"someone"}})"), Route::new_(BotID::fromRaw("someone")));

    for (const std::string text : {"{}", R"({"chat":{"_0":"c1"},"new":{"_0":"claude"}})"}) {
        SCOPED_TRACE(text);
        auto read = velto::test::read<Route>(text);
        // Stops here if the read succeeds, since there would be no error to look at below.
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().kind, DecodeError::Kind::wrongType);
        EXPECT_EQ(read.error().description, "Invalid number of keys found, expected one.");
    }
    // One case key is present here, but what it holds is a number, nothing or a bare string.
    for (const std::string text : {R"({"chat":{"_0":5}})", R"({"chat":{}})", R"({"new":"claude"})"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(velto::test::read<Route>(text));
    }
}

TEST(OutboxRecords, MessagesDraftsAndKeysGoRoundWithoutPhotoBytes) {
    OutgoingMessage full = queued("id-1", Route::new_(BotID::claude()), true);
    full.text = "hello";
    full.photos = {DraftPhoto{"p1", "bytes", 4, 3}};
    Attachment a;
    a.id = "att-1";
    full.attachments = {a};
    full.project = "proj";
    full.part = "part";
    full.settings = {{"model", "big"}};
    full.retrying = "m7";
    full.computer = "mac";
    full.group = GroupStart({BotID::claude(), BotID::codex()}, "Team");
    full.aboutRun = "run-1";
    full.stage = OutgoingMessage::Stage::notSent;
    full.landed = true;
    full.unconfirmed = true;

    const OutgoingMessage back = mustRead<OutgoingMessage>(written(full));
    // The photo's bytes are not written, yet the two messages are equal, so equality must not look
    // at them. Otherwise no message with a photo would match itself after a restart.
    EXPECT_EQ(back, full);
    EXPECT_TRUE(back.photos.at(0).jpeg.empty());
    EXPECT_EQ(written(back), written(full));

    // Optional fields without a value leave no key, while empty lists and false flags are written
    // out. Those are needed when reading, as the loop below shows.
    const std::string plain = written(queued("id-2", Route::chat("c")));
    EXPECT_EQ(plain, R"({"clientId":"id-2","route":{"chat":{"_0":"c"}},"text":"t","photos":[],"attachments":[],)"
                     R"("settings":{},"stage":"sending","landed":false,"unconfirmed":false})");

    // Each needed key, and a stage that isn't one of the two.
    for (const std::string key : {"clientId", "route", "text", "photos", "attachments", "settings", "stage", "landed",
                                  "unconfirmed"}) {
        SCOPED_TRACE(key);
        // Parsed again for each key, so that exactly one is missing at a time.
        auto json = velto::platform::json::Ordered::parse(plain);
        json.erase(key);
        EXPECT_FALSE(velto::test::read<OutgoingMessage>(json.dump()));
    }
    auto sent = velto::platform::json::Ordered::parse(plain);
    sent["stage"] = "sent";
    EXPECT_FALSE(velto::test::read<OutgoingMessage>(sent.dump()));

    const DraftPhoto photo = mustRead<DraftPhoto>(R"({"id":"p","width":4,"height":3})");
    EXPECT_TRUE(photo.jpeg.empty());
    EXPECT_EQ(written(photo), R"({"id":"p","width":4,"height":3})");
    const Draft draft{" ", {DraftPhoto{"p", "x", 1, 2}}};
    EXPECT_EQ(written(draft), R"({"text":" ","photos":[{"id":"p","width":1,"height":2}]})");
    EXPECT_EQ(mustRead<Draft>(written(draft)), draft);

    const ProjectDraftKey whole{BotID::codex(), "p1", std::nullopt}, part{BotID::codex(), "p1", "ui"};
    EXPECT_EQ(written(whole), R"({"bot":"codex","project":"p1"})");
    EXPECT_EQ(mustRead<ProjectDraftKey>(written(part)), part);
    // The absent part must read back as none, so the draft of a whole project stays apart from
    // that of its "ui" part.
    EXPECT_NE(mustRead<ProjectDraftKey>(written(whole)), part);
}

TEST(OutboxRecords, LookupsAttachAndMove) {
    const Route A = Route::chat("a"), N = Route::new_(BotID::claude()), C = Route::chat("new-chat");
    Outbox box{{queued("1", N), queued("x", A), queued("2", N), queued("3", N, true), queued("4", N)}};
    box.messages[0].landed = true;
    box.messages[2].retrying = "hub-9";
    box.messages[2].stage = OutgoingMessage::Stage::notSent;

    EXPECT_EQ(box.next(N)->clientId, "1");  // landed, still the head
    EXPECT_FALSE(box.next(Route::chat("none")));
    std::vector<std::string> waiting;
    for (const auto& m : box.waiting(N)) waiting.push_back(m.clientId);
    // "1" has landed and is no longer waiting, though next still returns it. "2" stays in the list
    // even though its stage is notSent.
    EXPECT_EQ(waiting, (std::vector<std::string>{"2", "3", "4"}));
    EXPECT_EQ(box.message("3")->startsOwnChat, true);
    EXPECT_FALSE(box.message("9"));
    EXPECT_TRUE(box.isRetrying("hub-9"));
    EXPECT_FALSE(box.isRetrying("hub-1"));

    Attachment a;
    a.id = "att";
    const Outbox before = box;
    // An unknown client id changes nothing, which the copy taken before shows for the whole box.
    box.attach(a, "nobody");
    EXPECT_EQ(box, before);
    box.attach(a, "2");
    EXPECT_EQ(box.message("2")->attachments.size(), 1u);

    box.remove("1");
    // With "1" removed, the route holds 2, 3 and 4. Only "2" moves: "3" starts its own chat and
    // stays, and so does "4" queued behind it. Messages on other routes are not touched.
    box.move(N, C);
    EXPECT_EQ(idsOn(box, C), (std::vector<std::string>{"2"}));
    EXPECT_EQ(idsOn(box, N), (std::vector<std::string>{"3", "4"}));
    EXPECT_EQ(idsOn(box, A), (std::vector<std::string>{"x"}));
}

}  // namespace
