// The background jobs on the user's computers: reading, words, looks, summary, computers, filters and
// sections.

#include "VeltoKit/routines/AutomaticJobs.h"

#include <gtest/gtest.h>

#include "tests/VeltoKit/foundation/RecordTesting.h"
#include "tests/fakes/RecordingHub.h"
#include "tests/support/RunOnLoop.h"

namespace velto::kit {
namespace {

using test::mustRead;

// Builds a job with one part for each state given, numbered p1, p2 and so on; a state of none
// stands for a part whose state isn't known. The group goes through fromRaw, so a test can pass an
// unknown name and get the "other" group.
AutomaticJob jobOf(std::string group, std::vector<std::optional<JobPartState>> states, std::string machine = "m",
                   std::string name = "j") {
    AutomaticJob j;
    j.name = std::move(name);
    j.machine = std::move(machine);
    j.group = JobGroup::fromRaw(group);
    int n = 0;
    for (auto s : states) {
        JobPart p;
        p.id = "p" + std::to_string(++n);
        p.state = s;
        j.parts.push_back(p);
    }
    return j;
}

// Reading is lenient inside the list: an entry that can't be read is dropped and the rest stay. Of
// the three jobs here, the one without a name and the bare text go, and Backup remains.
TEST(AutomaticJobs, ReadingLeavesOutWhatCantRead) {
    auto jobs = mustRead<AutomaticJobs>(R"({"updated":"now","receivedAt":"2026-03-01T10:00:00Z",
        "jobs":[{"machine":"m"},
                {"name":"Backup","machine":"studio","group":"schedule","when":"Nightly","does":"Copies","canDo":"Stop it",
                 "parts":[{"name":"x"},{"id":"a","kind":"launchd","state":"Running","checks":true,"seenAt":"2026-03-01T09:00:00Z"},
                          {"id":"b","state":"idle","seenAt":"2026-03-01T09:30:00Z"}]},
                "nonsense"],
        "stopping":["a",1],"notListed":["x"]})");
    ASSERT_EQ(jobs.jobs.size(), 1u) << "a job without a name is left out";
    EXPECT_EQ(jobs.updated, "now");
    EXPECT_TRUE(jobs.receivedAt);
    // One wrong item empties the whole list of names: "a" is not kept when a number stands beside
    // it.
    EXPECT_TRUE(jobs.stopping.empty());
    EXPECT_EQ(jobs.notListed, std::vector<std::string>{"x"});
    const AutomaticJob& backup = jobs.jobs[0];
    ASSERT_EQ(backup.parts.size(), 2u) << "a part without an id is left out";
    // "Running" with a capital costs the part its state but not its place in the job.
    EXPECT_EQ(backup.parts[0].state, std::nullopt) << "states are exact";
    // A part without a name takes its id as the name.
    EXPECT_EQ(backup.parts[0].name, "a");
    EXPECT_EQ(backup.parts[1].state, JobPartState::idle);
    // The job's time is that of the part seen at 09:30, the later of the two.
    EXPECT_EQ(backup.seenAt(), backup.parts[1].seenAt);
    EXPECT_EQ(backup.group, JobGroup(JobGroup::Case::schedule));

    // A name is enough for a job. The missing group becomes "other" with empty raw text, hence the
    // trailing space in its id, and a job without parts has neither a look nor a time.
    auto bare = mustRead<AutomaticJobs>(R"({"jobs":[{"name":"n"}]})");
    EXPECT_EQ(bare.jobs[0].group.id(), "other ");
    EXPECT_EQ(bare.jobs[0].look(), std::nullopt);
    EXPECT_EQ(bare.jobs[0].seenAt(), std::nullopt);
    // Leniency ends at the top: anything but an object fails the read, so an error page is not
    // taken for an empty list.
    for (const char* bad : {"[]", "<html>nope</html>"}) EXPECT_FALSE(test::read<AutomaticJobs>(bad)) << bad;
}

// A kind matches by exact case, and an unknown one is shown as it came, or as "Other" when empty.
// So "Docker" keeps its own spelling and gets the general "Loaded and running", while "docker" has
// shorter words for a container. With no state, the checks flag picks the words: true means not
// checked lately, false means Velto can't see that kind.
TEST(AutomaticJobs, KindAndStateWords) {
    struct Case {
        std::string kind;
        std::optional<JobPartState> state;
        bool checks;
        std::string kindWords, stateWords;
        std::optional<StatusWord> status;
    };
    const std::vector<Case> cases{
        {"docker", JobPartState::running, false, "Container", "Running", StatusWord::online},
        {"launchd", JobPartState::running, false, "Launch job", "Loaded and running", StatusWord::online},
        {"cron", JobPartState::idle, false, "Scheduled job", "Loaded, waiting for its next run", StatusWord::online},
        {"codex-automation", JobPartState::failed, false, "Codex automation", "Loaded, but its last run failed", StatusWord::failed},
        {"claude-hook", JobPartState::off, false, "Claude hook", "Installed, but not loaded", StatusWord::unknown},
        {"codex-hook", JobPartState::stopped, false, "Codex hook", "Stopped", StatusWord::unknown},
        {"claude-schedule", JobPartState::missing, false, "Claude schedule", "Not found in the studio list", StatusWord::gone},
        {"hermes-cron", std::nullopt, true, "Hermes scheduled job", "Not checked lately", std::nullopt},
        {"nightly-sync", std::nullopt, false, "nightly-sync", "Velto can't see this kind of job", std::nullopt},
        {"", std::nullopt, false, "Other", "Velto can't see this kind of job", std::nullopt},
        {"Docker", JobPartState::running, false, "Docker", "Loaded and running", StatusWord::online},
    };
    for (const auto& c : cases) {
        // Filled by position. The machine is "studio" because the words for a missing part name
        // it, as in "Not found in the studio list".
        JobPart p{"id", "studio", c.kind, "n", c.checks, c.state, std::nullopt};
        EXPECT_EQ(p.kindWords(), c.kindWords) << c.kind;
        EXPECT_EQ(p.stateWords(), c.stateWords) << c.kind;
        EXPECT_EQ(p.status(), c.status) << c.kind;
    }
}

// The "off" group turns the meaning round: there a running, idle or failed part counts as on and
// is the thing to report, so idle, failed and missing give "2 of 3 on". In the other groups failed
// comes before missing, and missing before off or stopped. Parts without a state leave the total,
// so missing, none, missing gives "2 of 2 not found". A job with a single part drops the count.
TEST(AutomaticJobs, Looks) {
    using S = JobPartState;
    struct Case {
        AutomaticJob job;
        std::optional<JobLook> look;
    };
    const std::vector<Case> cases{
        {jobOf("always", {std::nullopt}), std::nullopt},
        {jobOf("off", {S::running, S::off}), JobLook{StatusWord::gone, "1 of 2 on"}},
        {jobOf("off", {S::off, S::off}), JobLook{StatusWord::unknown, "Off"}},
        {jobOf("off", {S::failed}), JobLook{StatusWord::gone, "On"}},
        {jobOf("off", {S::idle, S::failed, S::missing}), JobLook{StatusWord::gone, "2 of 3 on"}},
        {jobOf("always", {S::failed, S::missing, S::running}), JobLook{StatusWord::failed, "1 of 3 failed"}},
        {jobOf("always", {S::missing, std::nullopt, S::missing}), JobLook{StatusWord::gone, "2 of 2 not found"}},
        {jobOf("login", {S::missing}), JobLook{StatusWord::gone, "Not found"}},
        {jobOf("login", {S::stopped, S::off}), JobLook{StatusWord::unknown, "1 of 2 off"}},
        {jobOf("schedule", {S::stopped}), JobLook{StatusWord::unknown, "Stopped"}},
        {jobOf("schedule", {S::running, S::idle}), JobLook{StatusWord::online, std::nullopt}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(cases[i].job.look(), cases[i].look) << i;
    // The extra parentheses keep the macro from splitting its argument at the comma inside the
    // braces. A look of unknown is no problem, which is why a job that is off on purpose isn't
    // flagged.
    EXPECT_FALSE((JobLook{StatusWord::online, std::nullopt}.isProblem()));
    EXPECT_FALSE((JobLook{StatusWord::unknown, std::nullopt}.isProblem()));
    EXPECT_TRUE((JobLook{StatusWord::offline, std::nullopt}.isProblem()));
}

TEST(AutomaticJobs, GroupsAndSummary) {
    // An unknown group shares the title "Other" but keeps its raw text in the id, so two different
    // unknown groups stay apart.
    const JobGroup odd = JobGroup::fromRaw("Schedule");
    EXPECT_EQ(odd.kind(), JobGroup::Case::other);
    EXPECT_EQ(odd.title(), "Other");
    EXPECT_EQ(odd.id(), "other Schedule");
    EXPECT_EQ(JobGroup::fromRaw("every-reply").title(), "Runs after every bot reply");
    EXPECT_EQ(JobGroup::known().size(), 5u);

    using S = JobPartState;
    AutomaticJobs list;
    list.jobs = {jobOf("schedule", {S::idle}), jobOf("always", {S::running}), jobOf("off", {S::off})};
    // Without a time of receipt the jobs are not counted, even though the list already holds
    // three.
    EXPECT_EQ(list.summary(), "Velto hasn't received this list yet.");
    list.receivedAt = platform::Date{1};
    EXPECT_EQ(list.summary(), "2 active, 1 off on purpose");
    // Still counted as off on purpose, because the group decides that and not the state. Its
    // running part makes it one of the two to look at; the failed login job is the other. That
    // gives 3 active and 2 off, and the closing words appear just when there is something to look
    // at.
    list.jobs.push_back(jobOf("off", {S::running, S::off}));
    list.jobs.push_back(jobOf("login", {S::failed}));
    EXPECT_EQ(list.summary(), "3 active, 2 off on purpose \u00B7 2 to look at");
    EXPECT_EQ(list.active().size(), 3u);
}

// Jobs that differ by case, by a missing machine name or by nothing but a part show how the lists
// are ordered, merged and filtered.
TEST(AutomaticJobs, MachinesSectionsAndFilters) {
    using S = JobPartState;
    AutomaticJobs list;
    list.jobs = {
        jobOf("Schedule", {S::idle}, "b", "z"), jobOf("off", {S::off}, "a", "y"),   jobOf("schedule", {S::failed}, "b", "x"),
        jobOf("schedule", {S::idle}, "B", "x"), jobOf("schedule", {S::idle}, "", "w"), jobOf("always", {S::missing}, "b", "x"),
        jobOf("custom", {S::idle}, "a", "v"),   jobOf("schedule", {S::idle}, "b", "x"),
    };
    // Sets this job apart from the failed one with the same group, machine and name, so the output
    // shows which is which.
    list.jobs.back().parts[0].id = "second";
    // Machine names come out once, in byte order with capitals first, and the empty name is left
    // out. "B" and "b" are different machines.
    EXPECT_EQ(list.machines(), (std::vector<std::string>{"B", "a", "b"}));

    // Flattens a section to one line of machine, name and first part id, so order and content are
    // compared together. It reads parts[0], so the jobs passed in need at least one part.
    auto shape = [](const std::vector<JobSection>& sections) {
        std::vector<std::string> out;
        for (const auto& s : sections) {
            std::string line = s.id() + ":";
            for (const auto& j : s.jobs) line += " " + j.machine + "/" + j.name + "/" + j.parts[0].id;
            out.push_back(line);
        }
        return out;
    };
    // Known groups come first in their own order, so "always" stands before "off" although the
    // list has them the other way round; unknown groups follow, one section for each raw name.
    // Within "schedule", the machines given as b, B, empty, b come out as empty, B, b, b.
    EXPECT_EQ(shape(sections(list.jobs, JobFilter::Case::all)),
              (std::vector<std::string>{"schedule: /w/p1 B/x/p1 b/x/p1 b/x/second", "always: b/x/p1", "off: a/y/p1",
                                        "other Schedule: b/z/p1", "other custom: a/v/p1"}));
    // Keeps the failed job and the missing one. The job that is off on purpose drops out, and
    // groups left with no jobs give no section.
    EXPECT_EQ(shape(sections(list.jobs, JobFilter::Case::problems)),
              (std::vector<std::string>{"schedule: b/x/p1", "always: b/x/p1"}));
    EXPECT_EQ(shape(sections(list.jobs, JobFilter::machine("a"))),
              (std::vector<std::string>{"off: a/y/p1", "other custom: a/v/p1"}));
    // The machine filter is exact too: "A" finds nothing although "a" has two jobs.
    EXPECT_TRUE(sections(list.jobs, JobFilter::machine("A")).empty());
    EXPECT_TRUE(sections({jobOf("schedule", {S::idle})}, JobFilter::Case::problems).empty());
    EXPECT_TRUE(sections({}, JobFilter::Case::all).empty());
}

// The id joins machine, name and first part id with a NUL between them, so two jobs of the same
// name on one machine differ by their part.
TEST(AutomaticJobs, IdsHoldANulAndTheFirstPart) {
    AutomaticJob first = jobOf("schedule", {JobPartState::idle}, "studio", "Backup");
    AutomaticJob second = first;
    second.parts[0].id = "other";
    // The length is given because a string built from a plain literal would stop at the first NUL:
    // 6 + 1 + 6 + 1 + 2 makes 16.
    EXPECT_EQ(first.id(), std::string("studio\0Backup\0p1", 16));
    EXPECT_NE(first.id(), second.id());
    first.parts.clear();
    // Without parts the second NUL stays at the end, which makes 14 characters.
    EXPECT_EQ(first.id(), std::string("studio\0Backup\0", 14));
}

TEST(AutomaticJobs, TheCallSendsAnEmptyObject) {
    platform::MainLoop loop;
    test::RecordingHub hub;
    // The reply is set before the call runs, so the hub has an answer ready for that name.
    hub.reply("jobs.read", R"({"jobs":[{"name":"a"}]})");
    auto read = test::runOnLoop(loop, automaticJobs(hub));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->jobs.size(), 1u);
    ASSERT_EQ(hub.calls.size(), 1u);
    EXPECT_EQ(hub.calls[0].name, "jobs.read");
    // The input must be an empty object and not null, which would dump as "null".
    EXPECT_EQ(hub.calls[0].input.dump(), "{}");
    EXPECT_EQ(hub.calls[0].timeout, std::nullopt);
}

}  // namespace
}  // namespace velto::kit
