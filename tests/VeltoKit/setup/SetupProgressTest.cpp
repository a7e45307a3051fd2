/*
 * Covers the path from a set-up state file to what the user sees while set-up runs. File text is
 * read into a stage, an error sentence and a time; the newest readable file is chosen; and a run
 * combines that progress with its own start time to give a phase. The remaining tests pin how long
 * messages are shortened and which state files are looked for. Malformed input yields no progress
 * at all.
 */
#include <gtest/gtest.h>

#include "Platform/foundation/Date.h"
#include "VeltoKit/setup/FirstRunSetup.h"
#include "VeltoKit/setup/SetupProgress.h"
#include "Platform/foundation/Utf8.h"

using namespace velto::kit::setup;
using velto::platform::Date;
using velto::platform::Duration;
using Stage = SetupProgress::Stage;

namespace {

// Dereferences without a check, so it is only for literals known to parse.
Date iso(std::string_view text) { return *velto::platform::iso8601::withoutFraction(text); }

}  // namespace

TEST(SetupProgress, ReadsEveryShapeOfTheFile) {
    const auto t = iso("2026-03-10T09:05:00Z");
    // An unknown stage word such as "brewing" reads as starting, while a stage that is no string
    // is passed over in favour of a nested "install", "setup" or "first-run" object, and gives
    // nothing if there is none. An "updatedAt" that is present but unusable, even null, still
    // keeps "at" from being used. Numbers up to 10000000000 are seconds and larger ones
    // milliseconds: 10000000001 becomes 10000000.001 seconds.
    struct Case {
        std::string file;
        std::optional<SetupProgress> progress;
    } cases[] = {
        {R"({"stage":" Installing\t"})", SetupProgress{Stage::installing, {}, {}}},
        {R"({"stage":"brewing","choice":"start","pid":12})", SetupProgress{Stage::starting, {}, {}}},
        {R"({"stage":3,"install":{"stage":"failed","error":{"message":"the disk is full right now"}}})",
         SetupProgress{Stage::failed, "The disk is full right now.", {}}},
        {R"({"stage":"failed","error":"","message":"Network went away suddenly"})",
         SetupProgress{Stage::failed, "Network went away suddenly.", {}}},
        {R"({"error":{"text":"No space left on the disk"},"setup":{"stage":"failed","problem":7}})",
         SetupProgress{Stage::failed, "No space left on the disk.", {}}},
        {R"({"stage":"failed","why":"server down"})", SetupProgress{Stage::failed, "Setting up your Velto didn't finish.", {}}},
        {R"({"stage":"failed"})", SetupProgress{Stage::failed, {}, {}}},
        {R"({"stage":"done","error":"ignored here","at":"2026-03-10T09:05:00Z"})", SetupProgress{Stage::done, {}, t}},
        {R"({"stage":"done","updatedAt":"soon","at":"2026-03-10T09:05:00Z"})", SetupProgress{Stage::done, {}, {}}},
        {R"({"stage":"done","updatedAt":null,"at":"2026-03-10T09:05:00Z"})", SetupProgress{Stage::done, {}, {}}},
        {R"({"at":"2026-03-10T10:05:00.500+01:00","first-run":{"stage":"installing"}})",
         SetupProgress{Stage::installing, {}, t + Duration(0.5)}},
        {R"({"stage":"done","changedAt":10000000000})", SetupProgress{Stage::done, {}, Date::fromUnix(1e10)}},
        {R"({"stage":"done","changedAt":10000000001})", SetupProgress{Stage::done, {}, Date::fromUnix(1e7 + 0.001)}},
        {R"({"stage":"done","at":1773133500})", SetupProgress{Stage::done, {}, t}},
        {R"({"stage":null,"setup":{"stage":"done"}})", SetupProgress{Stage::done, {}, {}}},
        {R"({"stage":1})", std::nullopt},
        {R"([{"stage":"done"}])", std::nullopt},
        {R"({"stage":)", std::nullopt},
        {"", std::nullopt},
        {std::string("\x00\xff\xfe{\"stage\"", 8), std::nullopt},
    };
    for (const auto& c : cases) {
        auto read = SetupProgress::read(c.file);
        EXPECT_EQ(read.has_value(), c.progress.has_value()) << c.file;
        // Either both are empty or the mismatch is already reported above; going on would
        // dereference an empty optional.
        if (!read || !c.progress) continue;
        EXPECT_EQ(read->stage, c.progress->stage) << c.file;
        EXPECT_EQ(read->error, c.progress->error) << c.file;
        ASSERT_EQ(read->changedAt.has_value(), c.progress->changedAt.has_value()) << c.file;
        if (read->changedAt) {
            // Compared with a tolerance because the times are fractional seconds held as floating
            // point.
            EXPECT_NEAR(read->changedAt->unixSeconds(), c.progress->changedAt->unixSeconds(), 1e-6) << c.file;
        }
    }
    EXPECT_FALSE(SetupProgress::read(std::nullopt));
}

TEST(SetupProgress, NewestFile) {
    const auto t = iso("2026-03-10T09:05:00Z");
    using F = SetupProgress::File;
    // On equal times the first file in the list wins, so the order of the list matters.
    auto newest = SetupProgress::newest({F{R"({"stage":"installing"})", t}, F{R"({"stage":"done"})", t}});
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->progress.stage, Stage::installing);

    // A dated file beats an undated one listed before it, and files without readable progress are
    // skipped even though their times, 5 and 9 seconds later, are newer.
    newest = SetupProgress::newest({F{R"({"stage":"installing"})", std::nullopt}, F{R"({"stage":"done"})", t},
                                    F{"not json", t + Duration(5)}, F{std::nullopt, t + Duration(9)}});
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->progress.stage, Stage::done);
    EXPECT_EQ(newest->modified, t);

    // With no times at all the first readable file wins, as in a tie.
    newest = SetupProgress::newest({F{R"({"stage":"installing"})", std::nullopt}, F{R"({"stage":"done"})", std::nullopt}});
    EXPECT_EQ(newest->progress.stage, Stage::installing);
    // "{}" parses but holds no stage, so it counts as unreadable too.
    EXPECT_FALSE(SetupProgress::newest({F{"{}", t}, F{}}));
}

TEST(SetupRun, PhaseOfARun) {
    const auto start = iso("2026-03-10T09:05:00Z");
    SetupRun run{start};
    using W = SetupRun::Working;
    using Fd = SetupRun::Failed;
    // The flag in Working turns true after 90 seconds, so 90 is false and 91 is true, but only
    // while getting started: installing at 500 seconds leaves it false. Progress dated before the
    // run belongs to an earlier one and is ignored, with a little slack: 2 seconds early is
    // accepted, 3 is not. The file's modified time is used when the progress has no time of its
    // own, and with neither the progress is believed.
    struct Case {
        std::optional<SetupProgress> progress;
        std::optional<Date> modified;
        double elapsed;
        SetupRun::Phase phase;
    } cases[] = {
        {std::nullopt, std::nullopt, 90, W{"Getting started", false}},
        {std::nullopt, std::nullopt, 91, W{"Getting started", true}},
        {SetupProgress{Stage::installing, {}, start - Duration(1)}, std::nullopt, 500, W{"Setting up your Velto on this Mac", false}},
        {SetupProgress{Stage::installing, {}, start - Duration(3)}, std::nullopt, 5, W{"Getting started", false}},
        {SetupProgress{Stage::done, {}, {}}, start - Duration(3), 5, W{"Getting started", false}},
        {SetupProgress{Stage::done, {}, {}}, start - Duration(2), 5, W{"Your Velto is ready. Opening it", false}},
        {SetupProgress{Stage::done, {}, {}}, std::nullopt, 5, W{"Your Velto is ready. Opening it", false}},
        {SetupProgress{Stage::starting, {}, {}}, std::nullopt, 120, W{"Getting started", true}},
        {SetupProgress{Stage::failed, {}, {}}, std::nullopt, 5, Fd{"Setting up your Velto didn't finish."}},
        {SetupProgress{Stage::failed, "The disk is full.", {}}, std::nullopt, 5, Fd{"The disk is full."}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(run.phase(c.progress, c.modified, start + Duration(c.elapsed)), c.phase) << "case " << i;
    }
}

TEST(SetupProgress, ShortSentence) {
    EXPECT_FALSE(SetupProgress::shortSentence(" \t\n\r\n \u2029 "));
    // Line breaks and runs of blanks each shrink to one space, so a message over several lines
    // becomes one.
    EXPECT_EQ(SetupProgress::shortSentence("  one\n\n two  \r\nthree "), "one two three");
    std::string noMark(300, 'a');
    // Blanks fall at 10, 21, 32 and so on up to 219, the last place within the first 220
    // characters. The cut therefore ends on a blank, which is trimmed before the ellipsis: 219
    // characters and the mark.
    for (std::size_t i = 10; i < 300; i += 11) noMark[i] = ' ';
    auto cut = SetupProgress::shortSentence(noMark);
    ASSERT_TRUE(cut);
    EXPECT_EQ(*cut, std::string(velto::platform::trimBlanks(noMark.substr(0, 220))) + "\u2026");
    // 25 + 250 = 275 characters is over the limit, but a sentence ends within the first 220, so
    // the text is cut after its last mark and gets no ellipsis.
    std::string withMark = "First part. Second part! " + std::string(250, 'b');
    EXPECT_EQ(SetupProgress::shortSentence(withMark), "First part. Second part!");
    // Exactly 220 characters still fit and come back untouched.
    std::string exact(220, 'c');
    EXPECT_EQ(SetupProgress::shortSentence(exact), exact);
}

TEST(FirstRunSetup, StateFiles) {
    velto::kit::VeltoPlaces places;
    // "run/.." cancels out, which makes this the same folder as the default one under home, so the
    // file is listed once and not twice.
    places.connect = "/home/pat/.velto/run/../Connect/";
    auto one = FirstRunSetup::stateFiles(places, "/home/pat");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], "/home/pat/.velto/Connect/setup.json");
    // A folder elsewhere goes first and the default under home follows. The slash at the end of
    // the home path must not end up doubled in the result.
    places.connect = "/home/pat/Library/Application Support/Velto/Connect/";
    auto two = FirstRunSetup::stateFiles(places, "/home/pat/");
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0], "/home/pat/Library/Application Support/Velto/Connect/setup.json");
    EXPECT_EQ(two[1], "/home/pat/.velto/Connect/setup.json");
}
