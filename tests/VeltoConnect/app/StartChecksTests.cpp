// What the model decides from the files it finds at start: a cut-off set-up and the first run's screen.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "Platform/foundation/AtomicFile.h"
#include "Platform/foundation/Date.h"
#include "VeltoConnect/app/StartChecks.h"
#include "tests/VeltoConnect/app/ConnectModelFixture.h"

namespace velto::connect {
namespace {

using platform::Date;
using platform::Duration;
using Stage = SetupProgress::Stage;

// Each row pairs a stage with a process id, and the mended record is compared whole, so a field
// that changes by accident fails too. Unfinished stages are mended when their process is gone or
// was never noted; done and failed stay as they are even with a dead process.
TEST(StartChecks, ASetUpUnderWayWhoseProcessIsGoneWasCutOff) {
    // This is 2025-03-04T10:00:00Z, an hour after the time in the records below, so the expected
    // 10:00 shows that mending stamps the record with now.
    const Date now = Date::fromUnix(1741082400);
    // A child that has exited and been waited for gives an id that really has no process. Without
    // the wait it would linger as a zombie, which still counts as existing.
    pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const pid_t self = 4242;
    struct Case {
        const char* name;
        Stage stage;
        int32_t pid;
        bool cutOff;
    };
    const Case cases[] = {
        {"installing, gone", Stage::installing, gone, true},
        {"starting, no pid", Stage::starting, 0, true},
        {"installing, alive", Stage::installing, static_cast<int32_t>(::getpid()), false},
        {"this process", Stage::starting, self, false},
        {"done", Stage::done, gone, false},
        {"failed", Stage::failed, gone, false},
    };
    for (const Case& c : cases) {
        auto mended = cutOffSetup(SetupProgress{c.stage, "start", "Installing…", std::nullopt, "2025-03-04T09:00:00.000Z", c.pid},
                                  self, now);
        ASSERT_EQ(mended.has_value(), c.cutOff) << c.name;
        if (mended) {
            // The choice "start" carries over, the progress text is cleared, and the pid becomes
            // the one passed as self.
            EXPECT_EQ(*mended, (SetupProgress{Stage::failed, "start", std::nullopt,
                                              "Setting up was cut off when Velto Connect quit. Open Velto to try again.",
                                              "2025-03-04T10:00:00.000Z", self}));
        }
    }
    EXPECT_FALSE(cutOffSetup(std::nullopt, self, now));
}

// The rows follow an order of precedence: a test word beats the notes, welcomed ends the matter,
// and a run that began earlier resumes at scan without beginning again, even when the agent is
// online. The reading and canSetUp decide just for fresh notes.
TEST(StartChecks, TheFirstRunFollowsTheNotesAndTheAgentsState) {
    const Date now = Date::fromUnix(1741082400);
    ConnectState online;
    // The state carries the same time that is passed as now, so its age is zero and it can't be
    // taken for stale.
    online.at = now;
    online.connection = "connected";
    AppNotes fresh, welcomed, began;
    welcomed.welcomed = true;
    began.firstRunBegan = true;
    struct Case {
        const char* name;
        std::optional<std::string> test;
        AppNotes notes;
        Reading reading;
        bool canSetUp;
        FirstRunStart start;
    };
    const auto scan = FirstRunStep::scan;
    const Case cases[] = {
        {"test: pair", "pair", welcomed, Reading::noFile(), false, {FirstRunStep::pair}},
        {"test: none", "none", fresh, Reading::noFile(), true, {}},
        {"test: a word", "later", fresh, Reading::noFile(), true, {scan, true}},
        {"welcomed", std::nullopt, welcomed, Reading::noFile(), true, {}},
        {"began before", std::nullopt, began, Reading::state(online), true, {scan}},
        {"nothing here to set up", std::nullopt, fresh, Reading::noFile(), false, {}},
        {"can set up", std::nullopt, fresh, Reading::unreadable(), true, {scan, true}},
        {"this computer works", std::nullopt, fresh, Reading::state(online), false, {std::nullopt, false, true}},
        {"state read, not online", std::nullopt, fresh, Reading::state(ConnectState{}), false, {scan, true}},
    };
    for (const Case& c : cases) {
        const auto got = firstRunAtStart(c.test, c.notes, c.reading, c.canSetUp, now);
        EXPECT_EQ(got.step, c.start.step) << c.name;
        EXPECT_EQ(got.begins, c.start.begins) << c.name;
        EXPECT_EQ(got.works, c.start.works) << c.name;
    }
}

struct StartingModelTest : test::ConnectModelFixture {};

TEST_F(StartingModelTest, ACutOffSetUpIsMendedAndACutOffSetupFileIsLeftAlone) {
    // The file has to be there before make(), because the model looks at it as it starts. Pid 0 on
    // an unfinished stage counts as cut off, and the unparsable time "x" doesn't prevent the
    // mending.
    temp.write("connect/setup.json", R"({"stage":"installing","choice":"start","text":null,"error":null,"at":"x","pid":0})");
    make();
    auto mended = SetupProgress::decode(temp.read("connect/setup.json"));
    ASSERT_TRUE(mended);
    EXPECT_EQ(mended->stage, Stage::failed);
    EXPECT_EQ(mended->error, "Setting up was cut off when Velto Connect quit. Open Velto to try again.");
    EXPECT_EQ(mended->pid, ::getpid());

    // The first model goes before the file is replaced, so the broken text is met by a model that
    // is just starting.
    model.reset();
    temp.write("connect/setup.json", R"({"stage":"installing","choi)");
    make();
    EXPECT_EQ(temp.read("connect/setup.json"), R"({"stage":"installing","choi)") << "a broken file isn't a record";
}

}  // namespace
}  // namespace velto::connect
