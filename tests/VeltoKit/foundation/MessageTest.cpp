/*
 * Checks how messages, their attachments, runs and patches are read from JSON, compared and
 * written back. Most tests decode a literal with mustRead, look at the fields, then compare the
 * written form with the compacted source, so both the key order and the keys left out matter.
 * Input that must be refused goes through test::read, which returns the error instead of failing
 * the test. The tests also fix which fields fall back quietly and which fail the record, how work
 * time and writer are derived, and how a patch changes a message.
 */
#include "VeltoKit/foundation/Message.h"

#include <gtest/gtest.h>

#include "VeltoKit/foundation/MessagePatch.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"

namespace velto::kit {
namespace {

using platform::Date;
using test::compact;
using test::mustRead;
using test::written;

// Matching is case-sensitive: "Done" isn't "done", so it becomes unknown. An unknown word is
// neither open nor lost, as rawValue gives back the exact text, even when it is empty. Only
// waiting and running count as open.
TEST(MessageStatus, KnownWordsOpenOnesAndKeptText) {
    struct Case {
        const char* text;
        MessageStatus::Case kind;
        bool open;
    } cases[] = {{"waiting", MessageStatus::Case::waiting, true}, {"running", MessageStatus::Case::running, true},
                 {"done", MessageStatus::Case::done, false},      {"failed", MessageStatus::Case::failed, false},
                 {"stopped", MessageStatus::Case::stopped, false}, {"Done", MessageStatus::Case::unknown, false},
                 {"", MessageStatus::Case::unknown, false}};
    for (const auto& c : cases) {
        auto s = MessageStatus::fromRaw(c.text);
        EXPECT_EQ(s.kind(), c.kind) << c.text;
        EXPECT_EQ(s.isOpen(), c.open) << c.text;
        EXPECT_EQ(s.rawValue(), c.text);
    }
}

TEST(Attachment, RoundTripAndFallbacks) {
    constexpr const char* full = R"({"id":"a","mimeType":"image/png","width":10,"height":20,"kind":"image","name":"p.png",
        "size":99,"thumbnail":true,"note":"too big"})";
    auto a = mustRead<Attachment>(full);
    EXPECT_EQ(a.kind, AttachmentKind::image);
    // compact keeps keys in their source order, so this equality fails if toJson reorders a key as
    // well as if it drops one.
    EXPECT_EQ(written(a), compact(full));

    // An unfamiliar kind, an empty name and an empty note all read as absent, while missing sizes
    // become 0 and a missing thumbnail becomes false.
    auto odd = mustRead<Attachment>(R"({"id":"a","mimeType":"x/y","kind":"sticker","name":"","note":""})");
    EXPECT_EQ(odd.width, 0);
    EXPECT_EQ(odd.height, 0);
    EXPECT_FALSE(odd.thumbnail);
    EXPECT_FALSE(odd.kind);
    EXPECT_FALSE(odd.name);
    EXPECT_FALSE(odd.note);
    // The fallbacks aren't treated alike on the way out: width, height and thumbnail are written
    // with their default values, but the absent optionals leave no key at all.
    EXPECT_EQ(written(odd), compact(R"({"id":"a","mimeType":"x/y","width":0,"height":0,"thumbnail":false})"));
    EXPECT_FALSE(mustRead<Attachment>(R"({"id":"a","mimeType":"x","kind":4})").kind);
    // These lie outside the range of a 64-bit signed integer: the second is one below its minimum,
    // and the last is too large even for a double. The attachment still reads, just without a
    // size.
    for (const char* size : {"99999999999999999999", "-9223372036854775809", "1e400"})
        EXPECT_FALSE(mustRead<Attachment>(std::string(R"({"id":"a","mimeType":"x","size":)") + size + "}").size) << size;
    // A missing mimeType fails the whole attachment, unlike the optional fields above.
    EXPECT_FALSE(test::read<Attachment>(R"({"id":"a"})"));
}

TEST(MessageRun, RoundTripWithEveryKey) {
    constexpr const char* full = R"({"id":"r","bot":"codex","status":"running","reason":"asked",
        "queuedAt":"2024-05-01T10:00:00.000Z","startedAt":"2024-05-01T10:00:01.000Z",
        "firstUpdateAt":"2024-05-01T10:00:02.000Z","endedAt":"2024-05-01T10:00:03.250Z","lastError":"e","stopping":true})";
    auto run = mustRead<MessageRun>(full);
    EXPECT_EQ(written(run), compact(full));
    // Reading the written text again must give an equal run, which also covers the parsed times
    // and not just their spelling.
    EXPECT_EQ(mustRead<MessageRun>(written(run)), run);
}

// A bot of the wrong JSON type is dropped and an unfamiliar name is kept as an unknown bot, but a
// time that can't be parsed fails the run.
TEST(MessageRun, LenientBotStrictTimes) {
    EXPECT_FALSE(mustRead<MessageRun>(R"({"id":"r","status":"done","bot":42})").bot);
    EXPECT_EQ(mustRead<MessageRun>(R"({"id":"r","status":"done","bot":"gemini"})").bot, BotID::unknown("gemini"));
    auto bad = test::read<MessageRun>(R"({"id":"r","status":"done","startedAt":"tomorrow"})");
    ASSERT_FALSE(bad);
    // The description holds only the reason and the offending text; the path is kept apart from
    // it, and message() joins the two.
    EXPECT_EQ(bad.error().description, "Not an ISO 8601 time: tomorrow");
    auto plain = mustRead<MessageRun>(R"({"id":"r","status":"done","stopping":false})");
    EXPECT_FALSE(plain.startedAt);
    // A false stopping is left out when written, so a run that had the key comes back shorter than
    // its source.
    EXPECT_EQ(written(plain), compact(R"({"id":"r","status":"done"})"));
    // Bad types in reason, stopping and lastError fail the run, as does a missing status. Only bot
    // is lenient here.
    for (const char* bad : {R"({"id":"r","status":"done","reason":1})", R"({"id":"r","status":"done","stopping":"no"})",
                            R"({"id":"r","status":"done","lastError":[]})", R"({"id":"r"})"})
        EXPECT_FALSE(test::read<MessageRun>(bad)) << bad;
}

// Sets every key the round trip below covers, in the order toJson writes them. Moving a key here
// breaks that test even though the record would read the same.
constexpr const char* fullMessage = R"({"id":"m1","chatId":"c1","role":"bot","text":"Hello","status":"done",
  "detail":"finished","activity":["read a file"],
  "updates":[{"sessionUpdate":"agent_message_chunk","content":{"text":"Hel"}}],
  "attachments":[{"id":"a","mimeType":"image/png","width":1,"height":2,"thumbnail":false}],
  "run":{"id":"r","bot":"codex","status":"done","startedAt":"2024-05-01T10:00:05.000Z","endedAt":"2024-05-01T10:00:20.000Z"},
  "sender":"Ann","switched":{"from":"claude","to":"codex"},"bot":"claude",
  "card":{"id":"rc","kind":"result","card":{"kind":"routine.result","icon":"routine","title":"Ran","subject":""},
          "routineId":"","routine":"","runId":"","state":"done","at":"2024-05-01T10:00:00.000Z","summary":"",
          "updates":1,"history":[],"asks":[]},
  "inCard":"rc","aboutRun":"r0","createdAt":"2024-05-01T10:00:00.000Z","updatedAt":"2024-05-01T10:00:30.000Z"})";

// Left without its closing brace so that messageWith can append more keys. It can't be parsed by
// itself.
constexpr const char* minimalMessage = R"({"id":"m","chatId":"c","role":"you","text":"hi","status":"done",
  "createdAt":"2024-05-01T10:00:00.000Z","updatedAt":"2024-05-01T10:00:10.000Z")";

// The extra text must be empty or begin with a comma, because it lands straight after the last
// value and before the closing brace.
std::string messageWith(std::string_view extra) { return std::string(minimalMessage) + std::string(extra) + "}"; }

TEST(Message, RoundTripsEveryKeyInOrder) {
    auto m = mustRead<Message>(fullMessage);
    EXPECT_EQ(m.role, Message::Role::bot);
    ASSERT_EQ(m.updates.size(), 1u);
    EXPECT_EQ(m.updates[0].text(), "Hel");
    ASSERT_TRUE(m.card);
    EXPECT_EQ(written(m), compact(fullMessage));
    EXPECT_EQ(mustRead<Message>(written(m)), m);
}

TEST(Message, EmptyDetailAndListsAreLeftOutWhenWritten) {
    auto m = mustRead<Message>(messageWith(""));
    // A missing detail reads as an empty string and missing lists as empty ones, so a message
    // can't tell absent from empty. A patch can, as the MessagePatch tests show.
    EXPECT_EQ(m.detail, "");
    EXPECT_TRUE(m.activity.empty() && m.updates.empty() && m.attachments.empty());
    EXPECT_EQ(written(m), compact(messageWith("")));
}

// A role must be a string, but any string other than "you" reads as bot, even an empty one. A
// number fails the record.
TEST(Message, RoleRule) {
    struct Case {
        const char* role;
        bool reads;
        Message::Role expected;
    } cases[] = {{R"("you")", true, Message::Role::you},
                 {R"("bot")", true, Message::Role::bot},
                 {R"("assistant")", true, Message::Role::bot},
                 {R"("")", true, Message::Role::bot},
                 {"3", false, Message::Role::bot}};
    for (const auto& c : cases) {
        auto r = test::read<Message>(R"({"id":"m","chatId":"c","text":"","status":"done","createdAt":"2024-05-01T10:00:00Z",
            "updatedAt":"2024-05-01T10:00:00Z","role":)" + std::string(c.role) + "}");
        // bool(r) is needed because the result converts to bool only explicitly in a comparison
        // like this; the ASSERT stops before the role of an unexpected result is looked at.
        ASSERT_EQ(bool(r), c.reads) << c.role;
        if (r) {
            EXPECT_EQ(r->role, c.expected) << c.role;
        }
    }
    // The raw lookup knows nothing of the fallback, so turning "assistant" into bot happens while
    // the record is read.
    EXPECT_EQ(Message::roleFromRaw("assistant"), std::nullopt);
}

TEST(Message, LenientFieldsNeverFailButListsAndRequiredOnesDo) {
    // Each optional part here is malformed: run is a string, card has no id, switched has no "to",
    // and the rest have the wrong type. The message still reads and drops the ones checked below,
    // while an unfamiliar status is kept as an unknown word.
    auto m = mustRead<Message>(R"({"id":"m","chatId":"c","role":"you","text":"hi","status":"paused",
        "createdAt":"2024-05-01T10:00:00Z","updatedAt":"2024-05-01T10:00:10Z","run":"r","card":{"kind":"result"},
        "switched":{"from":"claude"},"bot":4,"sender":[],"inCard":{},"aboutRun":false})");
    EXPECT_FALSE(m.run);
    EXPECT_FALSE(m.card);
    EXPECT_FALSE(m.switched);
    EXPECT_FALSE(m.bot);
    EXPECT_EQ(m.status, MessageStatus::unknown("paused"));

    // One bad list element fails the whole message, as does a detail of the wrong type. The last
    // two texts leave out createdAt and status, which have no fallback.
    for (std::string bad : {messageWith(R"(,"updates":[{"content":{"text":"x"}}])"), messageWith(R"(,"detail":3)"),
                            messageWith(R"(,"activity":["a",1])"), messageWith(R"(,"attachments":[{"id":"a"}])"),
                            std::string(R"({"id":"m","chatId":"c","role":"you","text":"","status":"done","updatedAt":"2024-05-01T10:00:00Z"})"),
                            std::string(R"({"id":"m","chatId":"c","role":"you","text":"","createdAt":"2024-05-01T10:00:00Z","updatedAt":"2024-05-01T10:00:00Z"})")})
        EXPECT_FALSE(test::read<Message>(bad)) << bad;
}

TEST(Message, ErrorsNameTheirPlace) {
    auto r = test::read<Message>(R"({"id":"m","chatId":"c","role":"you","text":"","status":"done","createdAt":"2024-05-01T10:00:00Z",
        "updatedAt":"noon","run":{"id":"r","status":"done","startedAt":"later"}})");
    ASSERT_FALSE(r);
    // The run's startedAt is bad too, but run is lenient and simply dropped, so the error names
    // updatedAt. message() puts the path before the description.
    EXPECT_EQ(r.error().message(), "updatedAt: Not an ISO 8601 time: noon");
    auto list = test::read<Message>(messageWith(R"(,"attachments":[{"id":"a","mimeType":"x"},{"id":"b"}])"));
    ASSERT_FALSE(list);
    // List positions count from zero: the first attachment is good, so the second, which lacks
    // mimeType, is reported as [1].
    EXPECT_EQ(list.error().path, "attachments[1].mimeType");
    EXPECT_EQ(test::read<Message>(R"({"id":"m","chatId":"c","role":null})").error().path, "role");

    // With several bad fields, the one first in the record's own order is named, wherever the
    // document puts them.
    struct Case {
        const char* body;
        const char* path;
    } cases[] = {
        {R"({"attachments":[{"id":"b"}],"updates":[{"x":1}],"chatId":"c","role":"you","text":"","status":"done"})", "id"},
        {R"({"attachments":[{"id":"b"}],"updates":[{"x":1}],"id":"m","chatId":"c","role":"you","text":"","status":"done"})",
         "updates[0].sessionUpdate"},
        {R"({"updates":[{"x":1}],"activity":["a",1],"id":"m","chatId":"c","role":"you","text":"","status":"done"})",
         "activity[1]"},
        {R"({"attachments":[{"id":"b"}],"id":"m","chatId":"c","role":"you","text":"","status":"done","createdAt":"x"})",
         "attachments[0].mimeType"},
    };
    // The paths show the order of checking: id first, then activity, updates and attachments, with
    // createdAt after them. In the second body attachments comes first in the text, yet the error
    // is updates[0].sessionUpdate.
    for (const auto& c : cases) {
        auto r = test::read<Message>(c.body);
        ASSERT_FALSE(r) << c.body;
        EXPECT_EQ(r.error().path, c.path) << c.body;
    }
}

// Work runs from the later of createdAt and the run's start to the earlier of updatedAt and the
// run's end. Without a run it spans the message's own times, and the writer falls back to the bot
// passed in.
TEST(Message, WorkStartWorkTimeAndWriter) {
    auto base = mustRead<Message>(messageWith(""));  // created 10:00:00, updated 10:00:10
    EXPECT_EQ(base.workStart(), base.createdAt);
    EXPECT_DOUBLE_EQ(base.workTime(), 10);
    EXPECT_EQ(base.writer(BotID::hermes()), BotID::hermes());

    Message early = base;
    early.run = MessageRun{"r", BotID::codex(), MessageStatus::done(), {}, {}, base.createdAt - platform::Duration(5), {},
                           base.updatedAt + platform::Duration(5), {}, false};
    // The run starts five seconds before the message was created, so createdAt is the later start.
    EXPECT_EQ(early.workStart(), base.createdAt);
    EXPECT_DOUBLE_EQ(early.workTime(), 10);  // measured to updatedAt, the earlier end
    EXPECT_EQ(early.writer(BotID::hermes()), BotID::codex());

    Message late = base;
    late.run = MessageRun{"r", {}, MessageStatus::done(), {}, {}, base.createdAt + platform::Duration(20), {},
                          base.createdAt + platform::Duration(8), {}, false};
    EXPECT_EQ(late.workStart(), base.createdAt + platform::Duration(20));
    // The start is created+20 and the end is the earlier of created+10 and created+8, so the
    // result is 8 - 20 = -12. Callers must expect negative times.
    EXPECT_DOUBLE_EQ(late.workTime(), -12);  // not clamped
    late.bot = BotID::claude();
    // This run names no bot, so the message's own bot is used before the fallback.
    EXPECT_EQ(late.writer(BotID::hermes()), BotID::claude());
}

TEST(Message, DifferOnlyInUpdatedAt) {
    auto a = mustRead<Message>(messageWith(""));
    auto b = a;
    b.updatedAt = b.updatedAt + platform::Duration(1);
    // Equality includes updatedAt, so a message that was only touched again counts as changed.
    EXPECT_NE(a, b);
}

TEST(MessagePatch, AppliesOnlyWhatItCarries) {
    // The added keys repeat status, which the base text already has. The comparison below copies
    // message.status back, so it holds whichever of the two is read.
    auto message = mustRead<Message>(messageWith(R"(,"detail":"d","activity":["x"],"status":"running",
        "updates":[{"sessionUpdate":"plan"}],"run":{"id":"r","status":"running"})"));
    auto bare = mustRead<MessagePatch>(R"({"chatId":"other","id":"other","status":"done","updatedAt":"2024-05-01T09:00:00Z"})");
    // In a patch, a missing detail, run or activity stays unset rather than becoming empty, and
    // unset is what leaves the message's value alone.
    EXPECT_FALSE(bare.detail || bare.run || bare.activity);
    Message after = bare.applied(message);
    EXPECT_EQ(after.status, MessageStatus::done());
    EXPECT_EQ(after.updatedAt, mustRead<MessagePatch>(R"({"chatId":"c","id":"m","status":"done","updatedAt":"2024-05-01T09:00:00Z"})").updatedAt);
    EXPECT_LT(after.updatedAt, message.updatedAt);  // an earlier patch time still wins
    // With the two patched fields put back, equality proves nothing else moved. That includes id
    // and chatId, though the patch says "other" for both: applied neither copies nor compares
    // them.
    after.status = message.status;
    after.updatedAt = message.updatedAt;
    EXPECT_EQ(after, message);

    // An empty detail or activity that is present clears the message's value. Compare the bare
    // patch above, where the missing keys changed nothing.
    auto clearing = mustRead<MessagePatch>(R"({"chatId":"c","id":"m","status":"failed","detail":"","activity":[],
        "updatedAt":"2024-05-01T10:00:20Z","run":{"id":"r","status":"failed","lastError":"boom"}})");
    Message cleared = clearing.applied(message);
    EXPECT_EQ(cleared.detail, "");
    EXPECT_TRUE(cleared.activity.empty());
    EXPECT_EQ(cleared.run->lastError, "boom");
    EXPECT_EQ(cleared.text, message.text);
    EXPECT_EQ(cleared.updates, message.updates);
}

TEST(MessagePatch, HasNoLenientField) {
    // A run without an id fails the patch, whereas a message drops a bad run and reads on. The
    // last text shows that updatedAt is required.
    for (const char* bad : {R"({"chatId":"c","id":"m","status":"done","updatedAt":"2024-05-01T09:00:00Z","run":{"status":"x"}})",
                            R"({"chatId":"c","id":"m","status":"done","updatedAt":"2024-05-01T09:00:00Z","detail":1})",
                            R"({"chatId":"c","id":"m","status":"done","updatedAt":"2024-05-01T09:00:00Z","activity":[1]})",
                            R"({"chatId":"c","id":"m","status":"done"})"})
        EXPECT_FALSE(test::read<MessagePatch>(bad)) << bad;
}

}  // namespace
}  // namespace velto::kit
