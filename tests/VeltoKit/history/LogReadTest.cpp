#include "VeltoKit/history/LogRead.h"

#include <gtest/gtest.h>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/history/ErrorReportGate.h"
#include "VeltoKit/history/HelpReport.h"

namespace velto::kit {
namespace {

using platform::Date;
using platform::Duration;

const Date made = *platform::json::parseHubTime("2024-05-02T08:09:10.123Z");

TEST(LogRead, ReadsLinesLenientlyAndFactsAsAWhole) {
    auto r = platform::json::decode<LogRead>(R"({"folder":"/v/logs","lines":[
        {"at":"2024-05-01T10:00:00.250Z","level":"error","from":"hub","text":"boom"},
        {"at":"2024-05-01T10:00:01Z","level":"fatal","text":"odd"},
        {"at":"x"},
        {"level":"error","text":"no time"}],
        "facts":{"version":"2.1","build":"88","platform":"macOS","hubMachine":"studio"}})");
    ASSERT_TRUE(r) << r.error().message();
    ASSERT_EQ(r->lines.size(), 3u);
    EXPECT_EQ(r->lines[1], (LogLine{"2024-05-01T10:00:01Z", LogLevel::note, "", "odd"}));
    EXPECT_EQ(r->lines[2], (LogLine{"x", LogLevel::note, "", ""}));
    EXPECT_EQ(r->errorCount(), 1);
    EXPECT_EQ(r->lines[0].date(), platform::json::parseHubTime("2024-05-01T10:00:00.250Z"));
    EXPECT_FALSE(r->lines[2].date());
    EXPECT_EQ(r->facts, (LogRead::Facts{"2.1", "88", "macOS", "studio"}));

    for (const char* facts : {R"("facts":{"version":"2.1"})", R"("facts":{"version":"2.1","platform":"macOS","build":7})",
                              R"("facts":[])", R"("x":1)"}) {
        auto f = platform::json::decode<LogRead>(std::string(R"({"folder":"/v",)") + facts + "}");
        ASSERT_TRUE(f) << facts;
        EXPECT_EQ(f->facts, (LogRead::Facts{"unknown", std::nullopt, "unknown", std::nullopt})) << facts;
    }
    EXPECT_FALSE(platform::json::decode<LogRead>(R"({"lines":[]})"));
}

TEST(HelpReport, GoldenTexts) {
    LogRead empty{"/v/logs", {}, {}};
    EXPECT_EQ(HelpReport::text(empty, "Settings", made),
              "Velto problem report\n"
              "Made: 2024-05-02T08:09:10.123Z\n"
              "Version: unknown\n"
              "Hub: unknown\n"
              "Screen: Settings\n"
              "Log folder: /v/logs\n"
              "\n"
              "(nothing logged)");

    LogRead full{"/v/logs",
                 {{"2024-05-01T10:00:00.250Z", LogLevel::error, "hub", "claude failed"},
                  {"2024-05-01T10:00:01Z", LogLevel::note, "", "sent Authorization: Bearer abcdefgh12345"},
                  {"soon", LogLevel::warning, "chat", "slow"}},
                 {"2.1", "88", "macOS", "studio"}};
    EXPECT_EQ(HelpReport::text(full, "Chat", made),
              "Velto problem report\n"
              "Made: 2024-05-02T08:09:10.123Z\n"
              "Version: 2.1 (build 88)\n"
              "Hub: macOS on studio\n"
              "Screen: Chat\n"
              "Log folder: /v/logs\n"
              "\n"
              "2024-05-01 10:00:00 ERROR [hub] claude failed\n"
              "2024-05-01 10:00:01 NOTE [] sent Authorization: [hidden]\n"
              "soon WARNING [chat] slow");
}

TEST(LogReportInput, MapsTheLevelAndCutsTheRedactedText) {
    LogReportInput note("chat", LogLevel::note, "boom", "C1");
    EXPECT_EQ(note.json().dump(), R"({"from":"chat","level":"error","text":"boom","clientId":"C1"})");
    EXPECT_EQ(LogReportInput("chat", LogLevel::warning, "", "C2").level, "warning");
    EXPECT_EQ(LogReportInput("chat", LogLevel::error, "", "C2").level, "error");

    // Spaces keep the redaction quick: long runs of word characters cost it time.
    const std::string filler(7999, ' ');
    EXPECT_EQ(LogReportInput("x", LogLevel::error, std::string(10000, ' '), "C").text, std::string(8000, ' '));
    // The cut counts what a person sees: an emoji or a letter with its mark is one character, never split.
    const std::string emoji = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";  // thumbs up, skin tone
    const std::string marked = "e\xCC\x81";                           // e and a combining acute
    EXPECT_EQ(LogReportInput("x", LogLevel::error, filler + emoji + "b", "C").text, filler + emoji);
    EXPECT_EQ(LogReportInput("x", LogLevel::error, filler + marked + marked, "C").text, filler + marked);
    // A secret across the cut is taken out before it, so no part of it reaches the log.
    const std::string near(7990, ' ');
    EXPECT_EQ(LogReportInput("x", LogLevel::error, near + "sk-ant-api03-abcdefghijklmnopqrstuv tail", "C").text,
              near + "[hidden] t");
}

TEST(ErrorReportGate, OncePerKeyAMinuteAndTwentyInAll) {
    Date t0 = made;
    ErrorReportGate gate;
    EXPECT_TRUE(gate.mayReport("a", t0));
    EXPECT_FALSE(gate.mayReport("a", t0 + Duration(59)));
    EXPECT_TRUE(gate.mayReport("a", t0 + Duration(60)));

    ErrorReportGate busy;
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(busy.mayReport("k" + std::to_string(i), t0 + Duration(i))) << i;
    EXPECT_FALSE(busy.mayReport("k20", t0 + Duration(30)));
    EXPECT_EQ(busy.sent.size(), 20u);
    EXPECT_FALSE(busy.mayReport("k20", t0 + Duration(59.9)));
    // The first report ages out at 60 s: one more may go.
    EXPECT_TRUE(busy.mayReport("k20", t0 + Duration(60)));
    EXPECT_FALSE(busy.mayReport("k21", t0 + Duration(60)));
    EXPECT_TRUE(busy.mayReport("k0", t0 + Duration(61)));
}

}  // namespace
}  // namespace velto::kit
