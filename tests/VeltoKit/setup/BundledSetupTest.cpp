/*
 * Checks the pieces around running the bundled velto-setup program: finding it, reading its
 * output, judging how it ended and recording the result. LineReader turns chunks of output into
 * Line values, and ending weighs such lines together with the exit status and a timeout. Records
 * and logs are checked byte for byte, along with the private modes of what is created. The last
 * tests decide what is installed, through a file probe passed in, and whether that is older than
 * the carried release.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <set>

#include "Platform/foundation/DateValue.h"
#include "VeltoKit/setup/BundledSetup.h"
#include "tests/support/TempDir.h"

using namespace velto::kit::setup;
using velto::kit::VeltoPlaces;
using velto::platform::Date;
using Line = BundledSetup::Line;

namespace {

// Leaves say empty, so it stands for a line that carries only a result.
Line line(std::optional<bool> done, std::optional<std::string> text = std::nullopt) { return Line{{}, done, std::move(text)}; }

// The mask drops the file type bits. info starts zeroed, so a path that doesn't exist reads as
// mode 0 and fails the comparison instead of giving a random value.
unsigned mode(const std::filesystem::path& p) {
    struct stat info {};
    ::stat(p.c_str(), &info);
    return info.st_mode & 0777;
}

// Each place ends in a slash because file names are appended straight to it. Nothing is created on
// disk here.
VeltoPlaces placesIn(const velto::test::TempDir& dir) {
    VeltoPlaces places;
    places.root = dir.path().string() + "/";
    places.share = (dir / "share").string() + "/";
    places.connect = (dir / "run/connect").string() + "/";
    return places;
}

}  // namespace

TEST(BundledSetupLines, OnlyCompleteLinesAreRead) {
    BundledSetup::LineReader reader;
    // The chunk ends between the two bytes of é, C3 and A9. Bytes must be held until the newline;
    // decoding each chunk by itself would spoil the letter.
    EXPECT_TRUE(reader.add("{\"say\":\"caf\xC3").empty());
    auto first = reader.add("\xA9\"}\n{\"done\":tr");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].say, "caf\u00E9");
    // Completes the true begun in the last chunk. Plain text and a done that isn't a boolean
    // contribute no values: between ok and x there is just one empty line. The final object has no
    // newline yet, so it isn't returned.
    auto two = reader.add("ue,\"text\":\"ok\"}\nplain text\n{\"done\":\"yes\"}\n{}\n{\"say\":\"x\"}\n{\"done\":false}");
    ASSERT_EQ(two.size(), 3u);
    EXPECT_EQ(two[0], line(true, "ok"));
    EXPECT_EQ(two[1], Line{});
    EXPECT_EQ(two[2].say, "x");
    // lines() gathers over all calls: one from the first newline and three from this chunk.
    EXPECT_EQ(reader.lines().size(), 4u);
    // Invalid UTF-8 is replaced, not a reason to drop the line.
    auto bad = reader.add("\n{\"say\":\"a\xFFz\"}\n");
    // The leading newline ends the {"done":false} held since the previous chunk, so this call
    // returns two lines.
    ASSERT_EQ(bad.size(), 2u);
    EXPECT_EQ(bad[0].done, false);
    EXPECT_EQ(bad[1].say, "a\uFFFDz");
}

TEST(BundledSetupLines, AnOverlongLineIsDroppedUpToItsNewline) {
    BundledSetup::LineReader reader;
    std::string chunk(1 << 16, 'x');
    // The line starts as proper JSON and is closed properly later, so its length is the only
    // reason to drop it.
    reader.add("{\"say\":\"");
    for (int i = 0; i < 1600; ++i) EXPECT_TRUE(reader.add(chunk).empty());  // 100 MiB without a newline
    // The first newline ends the overlong line, which yields nothing; reading must resume right
    // after it.
    auto after = reader.add("\"}\n{\"done\":true}\n");
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].done, true);

    // Here the long line, over 2 MiB, arrives whole with its newline in one chunk. The limit has
    // to hold for complete lines too, not only for a held remainder.
    std::string huge = "{\"say\":\"" + std::string(2 << 20, 'y') + "\"}\n{\"say\":\"small\"}\n";
    auto one = reader.add(huge);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].say, "small");
}

TEST(BundledSetup, Ending) {
    // The status that means the program never started is handed to ending by the caller.
    // BundledSetup::couldNotStart, used below, is the message for it.
    const int32_t couldNotStart = 127;
    struct Case {
        // A status other than 0 overrides a line that said done. The could-not-start status counts
        // as such only if no line was read; 127 after a hello means the program did run.
        int32_t status;
        // A timeout wins over everything else, even status 0 with a done line.
        bool timedOut;
        // The last line that has a done value decides: false then true gives Good, and a trailing
        // empty Line is skipped.
        std::vector<Line> lines;
        // The text is trimmed and its line breaks become spaces. Missing or blank text falls back
        // to a standard sentence.
        BundledSetup::Ending ending;
    } cases[] = {
        {0, true, {line(true, "Done")}, {false, std::string(BundledSetup::tookTooLong)}},
        {0, false, {line(true, "  Ready now \n")}, {true, "Ready now"}},
        {0, false, {line(true)}, {true, "Your Velto is ready. Opening it"}},
        {0, false, {line(true, " \n")}, {true, "Your Velto is ready. Opening it"}},
        {1, false, {line(true, "Ready")}, {false, std::string(BundledSetup::stoppedQuietly)}},
        {0, false, {line(false, "Bad"), line(true, "Good")}, {true, "Good"}},
        {1, false, {line(true, "Good"), line(false, "The disk\nis full."), Line{}}, {false, "The disk is full."}},
        {1, false, {line(false)}, {false, std::string(BundledSetup::stoppedQuietly)}},
        {127, false, {}, {false, std::string(BundledSetup::couldNotStart)}},
        {127, false, {Line{"hello", {}, {}}}, {false, std::string(BundledSetup::stoppedQuietly)}},
        {3, false, {}, {false, std::string(BundledSetup::stoppedQuietly)}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(BundledSetup::ending(c.status, c.timedOut, couldNotStart, c.lines), c.ending) << "case " << i;
    }
}

TEST(BundledSetup, RecordBytes) {
    // A quarter of a second is exact in binary, so the .250 in the record doesn't hang on
    // rounding.
    Date at = Date::fromUnix(1773133500.25);
    // A failed stage always needs an error, so a standard sentence fills in when none is given.
    // Keys are in alphabetical order and an absent text is written as null.
    EXPECT_EQ(BundledSetup::record(SetupProgress::Stage::failed, std::nullopt, std::nullopt, at, 4321),
              R"({"at":"2026-03-10T09:05:00.250Z","choice":"start","error":"Setting up your Velto didn't finish.",)"
              R"("pid":4321,"stage":"failed","text":null})");
    // An error passed with a stage that hasn't failed is dropped and written as null.
    EXPECT_EQ(BundledSetup::record(SetupProgress::Stage::starting, "Getting started", "ignored", at, 1),
              R"({"at":"2026-03-10T09:05:00.250Z","choice":"start","error":null,"pid":1,"stage":"starting",)"
              R"("text":"Getting started"})");
    // The literal is split because \xFFb would be read as a single escape. The bad byte becomes
    // U+FFFD, which keeps the record valid UTF-8.
    auto bad = BundledSetup::record(SetupProgress::Stage::installing, "a\xFF" "b", std::nullopt, at, 1);
    EXPECT_NE(bad.find("\"text\":\"a\uFFFDb\""), std::string::npos) << bad;
}

TEST(BundledSetup, WritingKeepsTheOldFileAndPrivateModes) {
    velto::test::TempDir dir;
    auto file = dir / "a/b/setup.json";
    ASSERT_TRUE(BundledSetup::write("{\"stage\":\"starting\"}", file));
    // Both missing parents were made by write, and each must be closed to other users, not just
    // the innermost.
    EXPECT_EQ(mode(dir / "a"), 0700u);
    EXPECT_EQ(mode(dir / "a/b"), 0700u);
    // Empty content is refused before the old record is lost; the file still holds the earlier
    // text.
    auto empty = BundledSetup::write("", file);
    EXPECT_FALSE(empty);
    EXPECT_EQ(velto::test::readWholeFile(file), "{\"stage\":\"starting\"}");

    auto logPath = dir / "logs/setup.log";
    {
        // The heading drops the fraction instead of rounding: 1773133500.9 gives 09:05:00, not
        // 09:05:01. The enclosing block closes the log so its output is flushed before the file is
        // read.
        auto log = BundledSetup::openLog(logPath, "start-hub --json", Date::fromUnix(1773133500.9));
        ASSERT_TRUE(log);
        *log << "output\n";
    }
    EXPECT_EQ(mode(logPath), 0600u);
    EXPECT_EQ(mode(dir / "logs"), 0700u);
    { auto again = BundledSetup::openLog(logPath, "repair", Date::fromUnix(1773133560)); }
    // Opening the log again appends a second heading, so the output of the earlier run is kept.
    EXPECT_EQ(velto::test::readWholeFile(logPath),
              "--- 2026-03-10T09:05:00Z velto-setup start-hub --json\noutput\n--- 2026-03-10T09:06:00Z velto-setup repair\n");
    // setup.json is a file, so it can't serve as the folder of a log, and opening fails.
    EXPECT_FALSE(BundledSetup::openLog(dir / "a/b/setup.json/inside.log", "x", Date{}));
}

TEST(BundledSetup, PlacesAndArguments) {
    velto::test::TempDir dir;
    auto places = placesIn(dir);
    // The root is passed on without its trailing slash. Standard places need no arguments at all.
    EXPECT_EQ(BundledSetup::arguments(places), (std::vector<std::string>{"--root", dir.path().string()}));
    VeltoPlaces standard;
    EXPECT_TRUE(BundledSetup::arguments(standard).empty());
    EXPECT_EQ(BundledSetup::stateFile(places), dir / "run/connect/setup.json");
    EXPECT_EQ(BundledSetup::logFile(places), dir / "run/connect/setup.log");
    EXPECT_EQ(BundledSetup::updateLogFile(places), dir / "run/connect/update.log");

    EXPECT_FALSE(BundledSetup::launcher(std::nullopt));
    EXPECT_FALSE(BundledSetup::launcher(dir / "Resources"));
    // The same file is written twice, with only the executable flag changed: being present is not
    // enough for launcher.
    dir.write("Resources/Velto/velto-setup", "#!/bin/sh\n", false);
    EXPECT_FALSE(BundledSetup::launcher(dir / "Resources"));
    dir.write("Resources/Velto/velto-setup", "#!/bin/sh\n", true);
    EXPECT_EQ(BundledSetup::launcher(dir / "Resources"), dir / "Resources/Velto/velto-setup");
}

TEST(BundledSetup, WhatIsInstalled) {
    VeltoPlaces places;
    places.share = "/s/";
    // A complete hub wins over a helper. The unfinished marker cancels the hub, and then the
    // answer depends on the helper file alone.
    struct Case {
        std::set<std::string> files;
        BundledSetup::Installed installed;
        bool helperAsked;
    } cases[] = {
        {{}, BundledSetup::Installed::none, true},
        {{"/s/app/hub.mjs"}, BundledSetup::Installed::hub, false},
        {{"/s/app/hub.mjs", "/s/helper/chat-helper.mjs"}, BundledSetup::Installed::hub, false},
        {{"/s/app/hub.mjs", "/s/hub-setup-unfinished"}, BundledSetup::Installed::none, true},
        {{"/s/app/hub.mjs", "/s/hub-setup-unfinished", "/s/helper/chat-helper.mjs"}, BundledSetup::Installed::helper, true},
        {{"/s/helper/chat-helper.mjs"}, BundledSetup::Installed::helper, true},
    };
    for (const auto& c : cases) {
        bool helperAsked = false;
        auto got = BundledSetup::installed(places, [&](const std::string& path) {
            // Stays true once the helper path has been asked for. With a complete hub the probe
            // must not look for the helper at all.
            helperAsked = helperAsked || path == "/s/helper/chat-helper.mjs";
            return c.files.contains(path);
        });
        EXPECT_EQ(got, c.installed);
        EXPECT_EQ(helperAsked, c.helperAsked);
    }
}

TEST(BundledSetup, BehindTheCarriedRelease) {
    velto::test::TempDir dir;
    auto places = placesIn(dir);
    using I = BundledSetup::Installed;
    dir.write("carried/release.json", R"({"version":"2026.3.10.2"})");
    EXPECT_FALSE(BundledSetup::behind(dir / "carried", places, I::none));
    EXPECT_TRUE(BundledSetup::behind(dir / "carried", places, I::hub));  // nothing readable installed
    // The hub is compared through share/app and the helper through share/helper. Equal versions
    // aren't behind, and the extra notes key doesn't matter.
    dir.write("share/app/release.json", R"({"version":"2026.3.10.2","notes":"x"})");
    EXPECT_FALSE(BundledSetup::behind(dir / "carried", places, I::hub));
    // The parts must compare as numbers: 9 is less than 10, while as text 10 would sort before 9
    // and the helper would seem up to date.
    dir.write("share/helper/release.json", R"({"version":"2026.3.9.7"})");
    EXPECT_TRUE(BundledSetup::behind(dir / "carried", places, I::helper));
    // The carried release is now the lower one, and an installed copy that is ahead must not be
    // reported as behind.
    dir.write("carried/release.json", R"({"version":"1.2"})");
    EXPECT_FALSE(BundledSetup::behind(dir / "carried", places, I::helper));

    // Valid JSON of the wrong shape and bytes that don't parse get the same answer, no version.
    // Each turn overwrites the same file.
    for (std::string shape : {R"(["2026.3.10.2"])", R"({"version":2026})", "", "{", "\x01\x02\xff"}) {
        dir.write("odd/release.json", shape);
        EXPECT_FALSE(BundledSetup::releaseVersion(dir / "odd")) << shape;
    }
    EXPECT_EQ(BundledSetup::releaseVersion(dir / "share/app"), "2026.3.10.2");
    EXPECT_FALSE(BundledSetup::releaseVersion(dir / "missing"));
}
