// Backups and going back on a fake set-up tool that answers each command from its own files.

#include <signal.h>

#include <thread>

#include <gtest/gtest.h>

#include <unicode/timezone.h>

#include "Platform/dispatch/Task.h"
#include "Platform/dispatch/MainLoop.h"
#include "VeltoConnect/home/ConnectKept.h"
#include "tests/support/TempDir.h"

namespace velto::connect {
namespace {

using namespace std::chrono_literals;
using platform::Date;
using Doing = ConnectKept::Doing;

// The last argument that is a known command picks the answer files, which lie beside the script
// and start with its path. The answer is read before the call is logged and before the sleep, so a
// test that sees the call in the log can rewrite the answer without changing what this run prints.
// The exit status is read last and is 0 when no status file exists. The args file holds the latest
// call, while the calls file grows by one line a call.
const char* toolScript = R"SH(#!/bin/sh
for a in "$@"; do case "$a" in status|backup|go-back) cmd=$a;; esac; done
out=$(cat "$0.$cmd.out" 2>/dev/null)
printf '%s\n' "$@" > "$0.$cmd.args"
echo "$cmd" >> "$0.calls"
[ -f "$0.$cmd.sleep" ] && sleep "$(cat "$0.$cmd.sleep")"
[ -n "$out" ] && printf '%s\n' "$out"
exit "$(cat "$0.$cmd.status" 2>/dev/null || echo 0)"
)SH";

// Member order matters: the tool is written into dir, so dir comes first, and kept is built on
// loop, so loop is declared before it and is destroyed after it.
struct KeptFilesRig {
    test::TempDir dir;
    std::filesystem::path tool = dir.write("tool/velto-setup", toolScript, true);
    platform::MainLoop loop;
    std::unique_ptr<ConnectKept> kept;
    int changes = 0;

    KeptFilesRig() {
        std::filesystem::create_directories(dir / "home");
        // The model gets this small environment instead of the test's own. HOME leads to the
        // --root argument checked further down, and PATH lets the script find cat and sleep.
        kept = std::make_unique<ConnectKept>(loop, platform::Environment{{"HOME", (dir / "home").string()},
                                                                         {"PATH", "/usr/bin:/bin"}});
        // Wide limits, so that a slow machine doesn't turn an ordinary run into a time-out;
        // answer() shortens them for the runs that are meant to exceed them.
        kept->statusLimit = 20s;
        kept->longLimit = 20s;
        kept->onChange([this] { ++changes; });
    }
    // Sets what the tool says for one command from its next run on. A sleep of 1 s or more also
    // cuts both limits to 0.5 s, and they stay cut for the rest of the rig's life, so later runs
    // on the same rig are held to them too.
    void answer(const std::string& command, const std::string& out, int status = 0, double sleep = 0) {
        dir.write("tool/velto-setup." + command + ".out", out);
        dir.write("tool/velto-setup." + command + ".status", std::to_string(status));
        // A tool that sleeps for seconds is meant to run past its limit.
        if (sleep >= 1) kept->statusLimit = kept->longLimit = 0.5s;
        // The sleep file has to go when no sleep is asked for, or the delay of an earlier answer
        // would still apply to this one.
        if (sleep > 0) dir.write("tool/velto-setup." + command + ".sleep", std::to_string(sleep));
        else std::filesystem::remove(dir / ("tool/velto-setup." + command + ".sleep"));
    }
    void refresh() {
        bool done = false;
        // The lambda captures nothing and takes all it needs as parameters, because a coroutine
        // keeps its parameters in its frame but not the captures of a closure, and this closure is
        // gone at the end of the statement. The path is taken by value; the model and the flag are
        // references that must outlive the coroutine.
        auto task = platform::spawn(loop, [](ConnectKept& k, std::filesystem::path t, bool& d) -> asio::awaitable<void> {
            co_await k.refresh(t);
            d = true;
        }(*kept, tool, done));
        ASSERT_TRUE(loop.runUntil([&] { return done; }, 20s));
    }
    std::string calls() const { return test::readWholeFile(dir / "tool/velto-setup.calls"); }
    // Until the long run and the refresh after it have both ended.
    void settle(std::size_t calls) {
        // Both conditions are needed: doing() is already empty between the end of the long run and
        // the refresh that follows, and the count of logged calls shows that this refresh has
        // started.
        ASSERT_TRUE(loop.runUntil([&] {
            // Written with this-> because the parameter of the same name hides the method.
            const std::string made = this->calls();
            return !kept->doing() && std::count(made.begin(), made.end(), '\n') >= long(calls);
        }, 20s));
        // The tool logs a call before it answers, so the last refresh may still be under way here.
        // The condition is never true, which keeps the loop turning for the full 0.3 s so that the
        // answer can arrive.
        loop.runUntil([] { return false; }, 0.3s);
    }
};

// The time equals 1772357405 in Unix seconds, the value the expected facts are built from.
const std::string fullStatus =
    R"({"done":true,"backupAt":"2026-03-01T09:30:05.000Z","backupFolder":"/b/2026-03-01","version":"1.9","previous":"1.8"})";

// A final line replaces all four facts together, and a member it lacks becomes empty instead of
// keeping its earlier value: after the full status, a line with version "2.0" alone leaves just
// that version. Whether the line says done true or false makes no difference to this.
TEST(ConnectKept, StatusFactsComeFromTheFinalLineAlone) {
    struct Case {
        const char* what;
        std::string out;
        int status;
        double sleep;
        KeptFacts facts;
    };
    const KeptFacts full{Date::fromUnix(1772357405), "/b/2026-03-01", "1.9", "1.8"};
    const Case cases[] = {
        {"every fact", fullStatus, 0, 0, full},
        {"only a version", R"({"done":true,"version":"2.0"})", 0, 0, {std::nullopt, std::nullopt, "2.0", std::nullopt}},
        {"lines after the final one", R"({"done":true,"version":"2.0"})" "\n" R"({"say":"x","version":"3"})", 0, 0,
         {std::nullopt, std::nullopt, "2.0", std::nullopt}},
        {"a failing final line still sets them", R"({"done":false,"previous":"1.0"})", 1, 0,
         {std::nullopt, std::nullopt, std::nullopt, "1.0"}},
        {"an unreadable time", R"({"done":true,"backupAt":"yesterday"})", 0, 0, {}},
        // Without a final line, after a time-out or when the tool can't start, the facts stay.
        {"no final line", R"({"say":"x"})", 0, 0, full},
        {"time-out", fullStatus, 0, 3, full},
        {"can't start", "", 127, 0, full},
    };
    // A new rig for each case, since facts and shortened limits would otherwise carry over into
    // the next one.
    for (const auto& c : cases) {
        KeptFilesRig rig;
        rig.answer("status", fullStatus);
        rig.refresh();
        // Makes sure the facts were filled first; without it, a case that expects them to stay
        // could not tell staying from being set again.
        ASSERT_EQ(rig.kept->facts(), full);
        rig.answer("status", c.out, c.status, c.sleep);
        rig.refresh();
        EXPECT_EQ(rig.kept->facts(), c.facts) << c.what;
    }
    KeptFilesRig rig;
    rig.answer("status", fullStatus);
    rig.refresh();
    // Counted after the first refresh, which does change the facts, so that the second one is
    // measured alone.
    const int changes = rig.changes;
    rig.refresh();
    EXPECT_EQ(rig.changes, changes);  // equal facts announce nothing
    // The script prints one argument to a line, so this fixes the whole command line and its
    // order, with the root taken from the rig's HOME.
    EXPECT_EQ(test::readWholeFile(rig.dir / "tool/velto-setup.status.args"),
              "--root\n" + (rig.dir / "home/.velto").string() + "\nstatus\n--json\n");
}

// Two refreshes overlap, and the one started later must win whichever of them ends first.
TEST(ConnectKept, ALaterRefreshIsNeverOverwrittenByAnOlderOne) {
    KeptFilesRig rig;
    rig.answer("status", R"({"done":true,"version":"old"})", 0, 0.4);
    bool firstDone = false;
    // Spawned by hand because the rig's refresh() would wait for the end, and the second refresh
    // has to start while this one is still open.
    auto first = platform::spawn(rig.loop, [](ConnectKept& k, std::filesystem::path t, bool& d) -> asio::awaitable<void> {
        co_await k.refresh(t);
        d = true;
    }(*rig.kept, rig.tool, firstDone));
    // Once the call is logged, the first run has already read "old" as its answer, so the new
    // answer below reaches the second run alone.
    ASSERT_TRUE(rig.loop.runUntil([&] { return rig.calls() == "status\n"; }, 20s));
    rig.answer("status", R"({"done":true,"version":"new"})");
    rig.refresh();
    EXPECT_EQ(rig.kept->facts().version, "new");
    ASSERT_TRUE(rig.loop.runUntil([&] { return firstDone; }, 20s));
    // The same check again after the older refresh has ended, which is when its "old" could have
    // replaced the newer version.
    EXPECT_EQ(rig.kept->facts().version, "new");
}

// Follows a backup or a go-back from its start to its result, its facts and the status refresh
// that comes after it. The words are the final line's own text where it has one, otherwise a fixed
// sentence for the kind of run and whether it succeeded.
TEST(ConnectKept, LongRunsEndWithTheirWordsAndFacts) {
    const std::string tooLong(SetupEnding::tookTooLong);
    struct Case {
        const char* what;
        Doing doing;
        std::string out;
        int status;
        double sleep;
        ConnectKept::Outcome outcome;
        KeptFacts facts;  // before the status refresh replaces them
    };
    // 1000000000 is 2001-09-09T01:46:40Z, the time that the first status answer in the loop below
    // gives.
    const KeptFacts before{Date::fromUnix(1000000000), "/old", "1.9", "1.8"};
    // The two commands treat facts differently. A backup that succeeds replaces the time and the
    // folder, even with nothing when the line lacks them, and leaves both versions alone; one that
    // fails changes no fact. A go-back takes the version from its final line even when done is
    // false, and keeps the backup's time, its folder and the previous version.
    const Case cases[] = {
        {"backup with text", Doing::backingUp,
         R"({"say":"Copying"})" "\n" R"({"done":true,"text":"Backed up just now.","backupAt":"2026-03-01T09:30:05Z","backupFolder":"/b/new"})",
         0, 0, {Doing::backingUp, "Backed up just now.", true}, {Date::fromUnix(1772357405), "/b/new", "1.9", "1.8"}},
        {"backup without text or time", Doing::backingUp, R"({"done":true})", 0, 0, {Doing::backingUp, "Backed up.", true},
         {std::nullopt, std::nullopt, "1.9", "1.8"}},
        {"backup without a final line", Doing::backingUp, R"({"say":"x"})", 0, 0,
         {Doing::backingUp, "The backup didn't finish.", false}, before},
        {"backup exit 1 after done true", Doing::backingUp, R"({"done":true,"text":"Hm.","backupAt":"2026-03-01T09:30:05Z"})", 1, 0,
         {Doing::backingUp, "Hm.", false}, before},
        {"backup timed out", Doing::backingUp, R"({"done":true})", 0, 3, {Doing::backingUp, tooLong, false}, before},
        {"go-back", Doing::goingBack, R"({"done":true,"version":"1.8"})", 0, 0,
         {Doing::goingBack, "Went back to the earlier version.", true}, {before.backupAt, "/old", "1.8", "1.8"}},
        {"failed go-back still takes the version", Doing::goingBack, R"({"done":false,"version":"1.9.1"})", 0, 0,
         {Doing::goingBack, "That didn't finish. Nothing was changed that the repair check can't fix.", false},
         {before.backupAt, "/old", "1.9.1", "1.8"}},
        {"go-back that can't start", Doing::goingBack, "", 127, 0,
         {Doing::goingBack, std::string(SetupEnding::couldNotStart), false}, before},
    };
    for (const auto& c : cases) {
        KeptFilesRig rig;
        rig.answer("status", R"({"done":true,"backupAt":"2001-09-09T01:46:40Z","backupFolder":"/old","version":"1.9","previous":"1.8"})");
        rig.refresh();
        ASSERT_EQ(rig.kept->facts(), before);
        // The refresh after the run answers with nothing final, so the run's own facts stay in view.
        rig.answer("status", R"({"say":"x"})");
        const char* command = c.doing == Doing::backingUp ? "backup" : "go-back";
        rig.answer(command, c.out, c.status, c.sleep);
        // With the file gone the start itself fails, instead of a script running and returning
        // 127.
        if (c.status == 127) std::filesystem::remove(rig.tool);
        c.doing == Doing::backingUp ? rig.kept->backUp(rig.tool, false) : rig.kept->goBack(rig.tool, false);
        // The loop has not run since the call, so this shows that the state is set before backUp()
        // or goBack() returns.
        EXPECT_EQ(rig.kept->doing(), c.doing) << c.what;
        // A tool that can't start logs no call, so settle() would wait in vain for its count. This
        // branch waits for the run to end and then gives the loop 0.2 s for what follows.
        if (c.status == 127) {
            ASSERT_TRUE(rig.loop.runUntil([&] { return !rig.kept->doing(); }, 20s));
            rig.loop.runUntil([] { return false; }, 0.2s);
        } else {
            // Three calls: the status that filled the facts, the command itself, and the status
            // refresh that follows it.
            rig.settle(3);
        }
        // Read after the later refresh, so it also shows that the refresh leaves the outcome in
        // place.
        EXPECT_EQ(rig.kept->result(), c.outcome) << c.what;
        EXPECT_EQ(rig.kept->facts(), c.facts) << c.what;
        EXPECT_EQ(rig.kept->progress(), std::nullopt) << c.what;
        if (c.status != 127) {
            // The exact log shows that the command ran once and that one refresh followed it.
            EXPECT_EQ(rig.calls(), std::string("status\n") + command + "\nstatus\n") << c.what;
        }
    }
}

// A start is refused without a tool, when the second argument is true, or while another run is
// under way. A refused backup announces nothing, while a refused go-back still closes the
// confirmation.
TEST(ConnectKept, RefusedStartsChangeNothing) {
    KeptFilesRig rig;
    // The delay is below 1 s, so answer() leaves the limits at 20 s and the backup can finish.
    rig.answer("backup", R"({"done":true})", 0, 0.3);
    rig.answer("status", R"({"say":"x"})");
    rig.kept->backUp(std::nullopt, false);
    rig.kept->backUp(rig.tool, true);
    EXPECT_EQ(rig.kept->doing(), std::nullopt);
    // Checked before setAsking(), so that the count belongs to the two refused backups alone.
    EXPECT_EQ(rig.changes, 0);
    rig.kept->setAsking(true);
    rig.kept->goBack(std::nullopt, false);  // closes the confirmation, starts nothing
    EXPECT_FALSE(rig.kept->asking());
    EXPECT_EQ(rig.kept->doing(), std::nullopt);
    rig.kept->backUp(rig.tool, false);
    rig.kept->setAsking(true);
    rig.kept->goBack(rig.tool, false);  // a backup runs: only the confirmation closes
    EXPECT_FALSE(rig.kept->asking());
    EXPECT_EQ(rig.kept->doing(), Doing::backingUp);
    // Two calls, the backup and its refresh; the log compared next would hold a "go-back" if the
    // refused one had reached the tool.
    rig.settle(2);
    EXPECT_EQ(rig.calls(), "backup\nstatus\n");
    EXPECT_EQ(rig.kept->result()->what, Doing::backingUp);
}

TEST(ConnectKept, ProgressFollowsTheSayLines) {
    KeptFilesRig rig;
    rig.answer("status", R"({"say":"x"})");
    // This tool prints its first line at once and the final one 0.4 s later, which leaves time to
    // see the progress in between. For a status call it prints nothing and exits with 0.
    rig.dir.write("tool/velto-setup", R"SH(#!/bin/sh
case "$*" in *backup*) echo '{"say":"Copying chats"}'; sleep 0.4; echo '{"done":true}';; esac
)SH", true);
    rig.kept->backUp(rig.tool, false);
    // Waits for the progress itself and not for the end of the run, because the text is cleared
    // once the run is over.
    ASSERT_TRUE(rig.loop.runUntil([&] { return rig.kept->progress().has_value(); }, 20s));
    EXPECT_EQ(rig.kept->progress(), "Copying chats");
    ASSERT_TRUE(rig.loop.runUntil([&] { return !rig.kept->doing(); }, 20s));
    EXPECT_EQ(rig.kept->progress(), std::nullopt);
    EXPECT_TRUE(rig.kept->result()->ok);
}

// The run's output thread outlives the model and its loop: a line that comes after both are gone is
// dropped, never posted into the freed loop. The tool prints it only once the rig is gone, and the run is
// over once the runner has reaped the tool, which it does after the line and the answer.
TEST(ConnectKept, ALineAfterTheLoopIsGoneIsDropped) {
    // A folder apart from the rig's own, because the script still looks here for "go" after the
    // rig has been destroyed.
    test::TempDir gate;
    auto rig = std::make_unique<KeptFilesRig>();
    rig->dir.write("tool/velto-setup", R"SH(#!/bin/sh
echo $$ > ")SH" + (gate / "pid").string() + R"SH("
while [ ! -e ")SH" + (gate / "go").string() + R"SH(" ]; do sleep 0.01; done
echo '{"say":"Late"}'
)SH", true);
    const auto tool = rig->tool;
    rig->kept->backUp(tool, false);
    ASSERT_TRUE(rig->kept->doing());
    // The shell creates the file before echo fills it, so the wait is for content and not for
    // existence.
    ASSERT_TRUE(rig->loop.runUntil([&] { return !test::readWholeFile(gate / "pid").empty(); }, 20s));
    const pid_t pid = std::stoi(test::readWholeFile(gate / "pid"));
    // Destroys the model and then its loop while the tool is still waiting at the gate, so the
    // "Late" line can't be printed before both are gone.
    rig.reset();
    gate.write("go", "");
    // Signal 0 delivers nothing and just asks whether the process exists. An ended process that
    // has not been reaped still counts as existing, so the loop below ends on the reaping and not
    // on the mere exit.
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (::kill(pid, 0) == 0 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
    EXPECT_NE(::kill(pid, 0), 0) << "the tool was never reaped";
}

// Days are calendar days in the calendar's time zone, not spans of 24 hours. With now at 00:00:20,
// 61 s earlier is already yesterday at 23:59:19, while 24 hours and 30 s earlier is 23:59:50 two
// dates back and gets its date. A later time on the same day still reads "today".
TEST(ConnectKept, DayAndTimeWords) {
    icu::Locale us("en_US");
    // ICU does nothing when it is handed a status that already holds a failure, so this has to
    // start as U_ZERO_ERROR.
    UErrorCode status = U_ZERO_ERROR;
    // The calendar takes ownership of the time zone passed to it, which is why nothing here
    // deletes the zone.
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(icu::TimeZone::createTimeZone("America/New_York"), us, status));
    ASSERT_TRUE(U_SUCCESS(status));
    // 2026-03-02 00:00:20 in New York is 05:00:20Z.
    const Date now = Date::fromUnix(1772427620);
    struct Case {
        // Seconds before now; the negative value is 12 hours ahead, 12:00:20 on the same day.
        double before;
        std::string words;
    };
    const Case cases[] = {
        {10, "today at 12:00 AM"},
        {61, "yesterday at 11:59 PM"},
        {3600 * 13, "yesterday at 11:00 AM"},
        {3600 * 24 + 30, "Feb 28 at 11:59 PM"},
        {-3600 * 12, "today at 12:00 PM"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConnectKept::dayAndTime(now - platform::Duration(c.before), now, *calendar, us), c.words) << c.before;
}

// The home folder is replaced just where it ends at a path separator or at the end of the path:
// "/Users/anabel/x" begins with "/Users/ana" but lies outside it. A trailing slash on the home
// makes no difference.
TEST(ConnectKept, ShortPathWords) {
    struct Case {
        std::string path, home, shown;
    };
    const Case cases[] = {
        {"/Users/ana", "/Users/ana/", "~"},
        {"/Users/ana/notes", "/Users/ana", "~/notes"},
        {"/Users/ana/Velto Backups/x", "/Users/ana/", "~/Velto Backups/x"},
        {"/Users/anabel/x", "/Users/ana", "/Users/anabel/x"},
        {"/Volumes/Backup/velto", "/Users/ana", "/Volumes/Backup/velto"},
    };
    for (const auto& c : cases) EXPECT_EQ(ConnectKept::shortPath(c.path, c.home), c.shown) << c.path;
}

}  // namespace
}  // namespace velto::connect
