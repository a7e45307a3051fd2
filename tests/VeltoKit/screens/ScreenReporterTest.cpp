/*
 * Drives a screen reporter with a hand-moved clock and checks when it builds a snapshot and when
 * that snapshot reaches the disk. The builder reads an observed model, and that read is what ties
 * the reporter to later changes. A change starts a two-second wait and a link a wait of 0.3
 * seconds; when one ends, the builder runs and the result is written if its content is new. Tests
 * move time through the rig, count builds, and compare the file with what the reporter says it
 * wrote.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>

#include "Platform/dispatch/BackgroundPool.h"
#include "Platform/dispatch/ChangeTracking.h"
#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "VeltoKit/screens/ScreenReporter.h"
#include "tests/support/TempDir.h"

namespace velto::kit {
namespace {

using platform::Duration;

// Setting a title signals the trackers even when the text is the same. The title is stored before
// the signal, so a read prompted by it sees the new text.
struct Model {
    platform::Observed observed;
    std::string title = "first";
    std::string read() const {
        observed.read();
        return title;
    }
    void set(std::string t) {
        title = std::move(t);
        observed.changed();
    }
};

struct ReporterRig {
    test::TempDir dir;
    platform::MainLoop loop;
    platform::ManualClock clock{loop, platform::Date{800000000}};  // 2026-05-09T06:13:20Z
    platform::BackgroundPool pool{loop, 2};
    Model model;
    int builds = 0;
    // Declared last because the builder uses the counter and the model through this; members are
    // destroyed in reverse order, so the reporter goes first. The builder leaves the time empty
    // and the reporter fills it in.
    std::shared_ptr<ScreenReporter> reporter =
        ScreenReporter::make({loop, clock, pool}, ScreenReporter::file(dir.path(), "tasks"), [this] {
            ++builds;
            return ScreenSnapshot{"mac", "", "tasks", std::nullopt, std::nullopt, model.read(), ScreenState::ready,
                                  {}, {}, {}, {}, std::nullopt, std::nullopt, std::nullopt};
        });

    std::optional<ScreenSnapshot> onDisk() {
        auto text = test::readWholeFile(reporter->file());
        // An absent result covers both an empty file and one that doesn't decode, so landed()
        // keeps waiting through either.
        if (text.empty()) return std::nullopt;
        auto s = ScreenSnapshot::decode(text);
        return s ? std::optional<ScreenSnapshot>(*s) : std::nullopt;
    }
    // Waits for the newest write to land.
    ScreenSnapshot landed() {
        EXPECT_TRUE(loop.runUntil([&] { return reporter->written() && onDisk() == reporter->written(); }));
        return *onDisk();
    }
    // Queued work runs before the clock moves, so a wait it begins counts from the old time; the
    // second run lets the timers now due fire.
    void advance(double seconds) {
        loop.runUntilIdle();
        clock.advance(Duration(seconds));
        loop.runUntilIdle();
    }
};

TEST(ScreenReporterTest, FileNameStaysInTheScreenFolder) {
    const std::pair<std::string, std::string> cases[] = {
        {"tasks", "tasks.json"}, {"a/../x", "a%2F..%2Fx.json"}, {"100%", "100%25.json"}, {"..", "...json"}};
    for (const auto& [name, file] : cases) {
        auto path = ScreenReporter::file("/tmp/host", name);
        EXPECT_EQ(path.parent_path(), std::filesystem::path("/tmp/host/Screen")) << name;
        EXPECT_EQ(path.filename().string(), file) << name;
    }
}

TEST(ScreenReporterTest, ReportsAtStartThenOneWriteTwoSecondsAfterABurst) {
    ReporterRig rig;
    rig.reporter->start();
    auto first = rig.landed();
    EXPECT_EQ(first.title, "first");
    EXPECT_EQ(first.at, "2026-05-09T06:13:20.000Z");

    rig.advance(10);
    rig.model.set("second");
    rig.advance(1);
    rig.model.set("third");
    // The wait counts from the first change and the second doesn't restart it: changes at :30 and
    // :31 give one build at :32, so a steady stream of changes can't put off the report for good.
    rig.advance(0.9);
    EXPECT_EQ(rig.builds, 1);
    EXPECT_TRUE(rig.reporter->waiting());
    rig.advance(0.1);
    EXPECT_EQ(rig.builds, 2);
    auto second = rig.landed();
    EXPECT_EQ(second.title, "third");
    EXPECT_EQ(second.at, "2026-05-09T06:13:32.000Z");

    // A change that ends where it started: a report, but no write.
    rig.model.set("other");
    rig.model.set("third");
    rig.advance(2);
    EXPECT_EQ(rig.builds, 3);
    EXPECT_EQ(rig.reporter->written()->at, "2026-05-09T06:13:32.000Z");
    EXPECT_FALSE(rig.reporter->waiting());
}

TEST(ScreenReporterTest, ALinkCutsThePlainWaitShort) {
    ReporterRig rig;
    rig.reporter->start();
    rig.landed();
    rig.model.set("changed");
    rig.advance(1);
    rig.reporter->noteLink("velto://bot/gpt", ScreenLink::Problem{"unknown bot 'gpt'"});
    EXPECT_TRUE(rig.reporter->waitingForLink());
    rig.advance(0.29);
    EXPECT_EQ(rig.builds, 1);
    rig.advance(0.01);
    EXPECT_EQ(rig.builds, 2);
    auto shown = rig.landed();
    EXPECT_EQ(shown.title, "changed");
    ASSERT_TRUE(shown.lastLink);
    EXPECT_EQ(*shown.lastLink,
              (ScreenLastLink{"velto://bot/gpt", false, "unknown bot 'gpt'", "2026-05-09T06:13:21.000Z"}));
    // The change at :20 would have been reported at :22, but the link at :21 already carried it
    // out at :21.3.
    rig.advance(5);
    EXPECT_EQ(rig.builds, 2);  // the plain wait was cancelled

    // A link first, then a change: one report, 0.3 s after the link.
    rig.reporter->noteLink("velto://page/usage", std::nullopt);
    rig.model.set("again");
    rig.advance(0.3);
    EXPECT_EQ(rig.builds, 3);
    EXPECT_EQ(rig.landed().lastLink->ok, true);
    rig.advance(5);
    EXPECT_EQ(rig.builds, 3);
}

TEST(ScreenReporterTest, ALinkBeforeStartReports) {
    ReporterRig rig;
    rig.reporter->noteLink("velto://palette", std::nullopt);
    rig.advance(0.3);
    EXPECT_EQ(rig.landed().lastLink->url, "velto://palette");
}

TEST(ScreenReporterTest, AFailedWriteIsTriedAgainAtTheNextReport) {
    ReporterRig rig;
    // A file where the folder should be.
    rig.dir.write("Screen", "not a folder");
    rig.reporter->start();
    ASSERT_TRUE(rig.loop.runUntil([&] { return !rig.reporter->written(); }));
    std::filesystem::remove(rig.dir / "Screen");
    // The same title still signals a change, so a report falls due. Its content would count as
    // already written if the reporter had remembered the failed write.
    rig.model.set("first");  // same snapshot
    rig.advance(2);
    EXPECT_EQ(rig.landed().title, "first");
}

TEST(ScreenReporterTest, ADroppedReporterDoesNothingMore) {
    ReporterRig rig;
    rig.reporter->start();
    rig.landed();
    rig.model.set("later");
    // Dropped while the two-second wait is pending, which must then end without calling the
    // builder.
    rig.reporter.reset();
    rig.advance(5);
    EXPECT_EQ(rig.builds, 1);
}

}  // namespace
}  // namespace velto::kit
