/*
 * Pins how Chat and LastRun are read from JSON and written back, and how hubTimeText prints a
 * time. Raw literals are decoded with mustRead where reading has to succeed and with test::read
 * where the failure itself is inspected. Decoded values are then written and compared with
 * compacted JSON text, so key order, defaults and time format are all part of what is checked. The
 * tests also draw the line between fields whose bad values are dropped and fields whose bad values
 * fail the whole record.
 */
#include "VeltoKit/foundation/Chat.h"

#include <gtest/gtest.h>

#include "VeltoKit/foundation/HubTimeText.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"

namespace velto::kit {
namespace {

using platform::Date;
using test::compact;
using test::mustRead;
using test::written;

constexpr const char* fullChat = R"({"id":"c1","bot":"claude","title":"Plans","project":"p","part":"x","preview":"hi",
  "busy":true,"unread":true,
  "lastRun":{"runId":"r1","status":"done","endedAt":"2024-05-01T10:20:30.000Z","files":["a"],"fileCount":1,
             "commands":2,"stepsDone":[{"id":"s","title":"Step"}],"problem":"oops"},
  "machine":"mini","checking":[{"chat":"c2","bot":"codex","since":"2024-05-01T10:20:30.000Z"}],
  "members":["claude","codex"],"main":true,
  "createdAt":"2024-05-01T10:20:30.000Z","updatedAt":"2024-05-01T10:20:31.500Z"})";

// Left without its closing brace on purpose: withKeys adds further keys and then the brace, so
// this literal alone is not valid JSON.
constexpr const char* minimalChat = R"({"id":"c1","bot":"claude","title":"T","preview":"","busy":false,
  "createdAt":"2024-05-01T10:20:30Z","updatedAt":"2024-05-01T10:20:30Z")";

// The extra text must be empty or start with a comma, because it is pasted straight after the last
// value.
std::string withKeys(std::string_view extra) { return std::string(minimalChat) + std::string(extra) + "}"; }

TEST(Chat, RoundTripsEveryKeyInOrder) {
    Chat chat = mustRead<Chat>(fullChat);
    EXPECT_EQ(chat.updatedAt - chat.createdAt, platform::Duration(1.5));
    ASSERT_TRUE(chat.lastRun);
    EXPECT_EQ(chat.lastRun->stepsDone.size(), 1u);
    // This compares text, so the keys in fullChat must stand in the order the writer uses.
    EXPECT_EQ(written(chat), compact(fullChat));
    EXPECT_EQ(mustRead<Chat>(written(chat)), chat);
}

TEST(Chat, OptionalAndLenientFields) {
    Chat plain = mustRead<Chat>(withKeys(""));
    EXPECT_FALSE(plain.unread);
    EXPECT_FALSE(plain.lastRun);
    EXPECT_TRUE(plain.checking.empty());
    // Absent unread and checking are written out as false and [], other absent keys stay out, and
    // whole-second times gain ".000".
    EXPECT_EQ(written(plain), compact(R"({"id":"c1","bot":"claude","title":"T","preview":"","busy":false,"unread":false,
        "checking":[],"createdAt":"2024-05-01T10:20:30.000Z","updatedAt":"2024-05-01T10:20:30.000Z"})"));

    // Values of the wrong type in these fields, and a lastRun lacking its runId, read as absent
    // and don't fail the chat.
    Chat noRunId = mustRead<Chat>(withKeys(R"(,"lastRun":{"status":"done"},"part":3,"machine":[],"members":"x","main":"y")"));
    EXPECT_FALSE(noRunId.lastRun);
    EXPECT_FALSE(noRunId.part);
    EXPECT_FALSE(noRunId.members);

    // One entry without "since" empties the whole list, unlike stepsDone in LastRun, where only
    // the bad entry goes.
    Chat oneBadCheck = mustRead<Chat>(withKeys(
        R"(,"checking":[{"chat":"a","bot":"claude","since":"2024-05-01T10:20:30Z"},{"chat":"b","bot":"claude"}])"));
    EXPECT_TRUE(oneBadCheck.checking.empty());
}

TEST(Chat, FailsOnRequiredFieldsAndBadTimes) {
    // Optional doesn't mean lenient here: unread and project may be missing, but a value of the
    // wrong type fails the read.
    EXPECT_FALSE(test::read<Chat>(withKeys(R"(,"unread":"yes")")));
    EXPECT_FALSE(test::read<Chat>(withKeys(R"(,"project":4)")));
    auto badTime = test::read<Chat>(R"({"id":"c","bot":"claude","title":"T","preview":"","busy":false,
        "createdAt":"yesterday","updatedAt":"2024-05-01T10:20:30Z"})");
    ASSERT_FALSE(badTime);
    EXPECT_EQ(badTime.error().description, "Not an ISO 8601 time: yesterday");
    EXPECT_EQ(badTime.error().path, "createdAt");
    auto number = test::read<Chat>(R"({"id":"c","bot":"claude","title":"T","preview":"","busy":false,
        "createdAt":5,"updatedAt":"2024-05-01T10:20:30Z"})");
    ASSERT_FALSE(number);
    EXPECT_EQ(number.error().kind, platform::json::DecodeError::Kind::wrongType);
}

TEST(LastRun, FileCountFallsBackToTheNumberOfFiles) {
    // Three files are listed, so a missing, fractional or quoted count gives 3, while the integer
    // 7 is kept although it disagrees with the list.
    struct Case {
        const char* fileCount;
        int64_t expected;
    } cases[] = {{"", 3}, {R"(,"fileCount":7)", 7}, {R"(,"fileCount":2.5)", 3}, {R"(,"fileCount":"7")", 3}};
    for (const auto& c : cases) {
        auto run = mustRead<LastRun>(std::string(R"({"runId":"r","status":"done","files":["x","y","z"])") + c.fileCount + "}");
        EXPECT_EQ(run.fileCount, c.expected) << c.fileCount;
    }
    EXPECT_EQ(LastRun::make("r", MessageStatus::done(), std::nullopt, {"a", "b"}, std::nullopt, 0, {}, std::nullopt).fileCount, 2);
}

TEST(LastRun, LenientPartsAndUnknownStatus) {
    // Step "2" has no title and is dropped alone, which moves step "3" to index 1.
    auto run = mustRead<LastRun>(R"({"runId":"r","status":"paused","endedAt":"yesterday",
        "stepsDone":[{"id":"1","title":"One"},{"id":"2"},{"id":"3","title":"Three"}]})");
    EXPECT_EQ(run.status, MessageStatus::unknown("paused"));
    EXPECT_FALSE(run.endedAt);
    ASSERT_EQ(run.stepsDone.size(), 2u);
    EXPECT_EQ(run.stepsDone[1].id, "3");
    EXPECT_FALSE(test::read<LastRun>(R"({"status":"done"})"));
    EXPECT_FALSE(test::read<LastRun>(R"({"runId":"r"})"));
}

}  // namespace
}  // namespace velto::kit

namespace velto::kit {
namespace {

// Milliseconds are rounded, so .9996 carries into the next second. At the end of year 9999 a carry
// would need a fifth year digit, so the time stays at .999 and can still be parsed.
TEST(HubTimeText, RoundingNeverCarriesPastTheLastReadableTime) {
    struct Case {
        const char* read;
        const char* written;
    } cases[] = {{"2024-05-01T10:20:30.1236Z", "2024-05-01T10:20:30.124Z"},
                 {"2024-05-01T10:20:30.9996Z", "2024-05-01T10:20:31.000Z"},
                 {"9999-12-31T23:59:59.9999999Z", "9999-12-31T23:59:59.999Z"},
                 {"0000-01-01T00:00:00Z", "0000-01-01T00:00:00.000Z"}};
    for (const auto& c : cases) {
        auto t = platform::json::parseHubTime(c.read);
        ASSERT_TRUE(t) << c.read;
        EXPECT_EQ(hubTimeText(*t), c.written);
        EXPECT_TRUE(platform::json::parseHubTime(hubTimeText(*t))) << c.read;
    }
}

}  // namespace
}  // namespace velto::kit
