// The run history: reading runs, their words and notes, filters and options, the hub call, and rows
// grouped by day.

#include "Platform/foundation/Date.h"
#include "VeltoKit/worklog/ActivityRun.h"

#include <memory>

#include <gtest/gtest.h>
#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "VeltoKit/worklog/DayGroup.h"
#include "VeltoKit/worklog/HistoryCalls.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"
#include "tests/fakes/RecordingHub.h"
#include "tests/support/RunOnLoop.h"

namespace velto::kit {
namespace {

// A fixed zone and locale keep day borders and titles the same on any machine. The calendar adopts
// the new time zone, so nothing here deletes it.
std::unique_ptr<icu::Calendar> runCalendar() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> cal(icu::Calendar::createInstance(
        icu::TimeZone::createTimeZone("America/New_York"), icu::Locale("en_US"), status));
    return cal;
}

platform::Date unix(double seconds) { return platform::Date::fromUnix(seconds); }

ActivityRun runOf(std::string json) { return velto::test::mustRead<ActivityRun>(json); }

// The extra text must be empty or begin with a comma, since it lands straight after the last
// member.
std::string runJson(const std::string& extra) {
    return R"({"id":"r1","chatId":"c1","bot":"claude","status":"done","queuedAt":"2026-12-01T10:00:00Z")" + extra + "}";
}

TEST(ActivityRuns, OutcomesDurationsAndReadingFailures) {
    const platform::Date queued = *platform::iso8601::withoutFraction("2026-12-01T10:00:00Z");
    struct Case {
        const char* extra;
        RunOutcome outcome;
        std::optional<std::string> duration;
    };
    // Without a start time, a working run is timed from when it was queued: 90 seconds give "1m",
    // rounded down. A stopped run that has an end but no start gets no duration. From 10:00:00 to
    // 11:02:05 is "1h 2m", the seconds being dropped once there are hours. An end before the start
    // is held at "0s" instead of going negative.
    const Case cases[] = {
        {R"(,"status":"running")", RunOutcome::working, "1m"},
        {R"(,"status":"waiting")", RunOutcome::working, "1m"},
        {R"(,"status":"stopped","endedAt":"2026-12-01T10:00:30Z")", RunOutcome::stopped, std::nullopt},
        {R"(,"startedAt":"2026-12-01T10:00:00Z","endedAt":"2026-12-01T11:02:05Z")", RunOutcome::done, "1h 2m"},
        {R"(,"status":"failed","startedAt":"2026-12-01T10:05:00Z","endedAt":"2026-12-01T10:00:00Z")", RunOutcome::failed,
         "0s"},
    };
    for (const auto& c : cases) {
        // The later "status" key wins in the reader; a case's own goes last.
        std::string json = R"({"id":"r1","chatId":"c1","bot":"claude","queuedAt":"2026-12-01T10:00:00Z")";
        // Done is filled in just for the fourth case, the one that names no status.
        json += std::string(c.extra).find("status") == std::string::npos ? R"(,"status":"done")" : "";
        json += std::string(c.extra) + "}";
        const ActivityRun r = runOf(json);
        EXPECT_EQ(r.outcome, c.outcome) << c.extra;
        // The clock is set 90 seconds after queueing, which matters to the working runs. The run
        // that lasted over an hour shows that a finished one is measured to its own end instead.
        EXPECT_EQ(r.durationWords(queued + platform::Duration(90)), c.duration) << c.extra;
    }
    EXPECT_EQ(word(RunOutcome::working), "Working");
    // Optional fields are read leniently: a title of the wrong type becomes empty and a null
    // project becomes unset, without losing the run.
    const ActivityRun plain = runOf(runJson(R"(,"chatTitle":5,"project":null,"machine":"Studio")"));
    EXPECT_EQ(plain.chatTitle, "");
    EXPECT_EQ(plain.project, std::nullopt);
    EXPECT_EQ(plain.machine, "Studio");
    // With neither a start nor an end, the run's time is the moment it was queued.
    EXPECT_EQ(plain.at(), queued);

    struct Bad {
        std::string json;
        const char* message;
    };
    // Status and queue time are strict, unlike the optional fields above: an unknown status or a
    // time that doesn't parse refuses the whole run.
    const Bad bad[] = {
        {R"({"id":"r1","chatId":"c1","bot":"claude","status":"paused","queuedAt":"2026-12-01T10:00:00Z"})",
         "A run can't be paused."},
        {R"({"id":"r1","chatId":"c1","bot":"claude","status":"done","queuedAt":"yesterday"})",
         "A run has to say when it was queued."},
    };
    for (const auto& b : bad) {
        auto read = velto::test::read<ActivityRun>(b.json);
        ASSERT_FALSE(read);
        // The message is searched for inside the error's text, so words around it don't matter.
        EXPECT_NE(read.error().message().find(b.message), std::string::npos) << read.error().message();
    }
}

TEST(ActivityRuns, NotesByOutcomeAndReason) {
    struct Case {
        std::string extra;
        std::optional<RunLine> note;
    };
    // A failed run uses its detail first, then the words for its reason, then a general sentence;
    // an empty detail counts as none and an unknown reason gets the general one. The detail is
    // fitted into the line, so "The disk is full." loses its capital and its full stop. Commands
    // of the last run are told for a done run but not while one is running. The flag is true on
    // the failures and false on the plain count.
    const Case cases[] = {
        {R"(,"status":"failed","detail":"","reason":"silent")", RunLine{"Failed: it went quiet for too long", true}},
        {R"(,"status":"failed")", RunLine{"Failed: it stopped before finishing", true}},
        {R"(,"status":"failed","reason":"helper-too-old")", RunLine{"Failed: Velto on this computer needs updating", true}},
        {R"(,"status":"failed","reason":"start-timeout")", RunLine{"Failed: it didn't start in time", true}},
        {R"(,"status":"failed","reason":"odd")", RunLine{"Failed: it stopped before finishing", true}},
        {R"(,"status":"failed","reason":"silent","detail":"The disk is full.")", RunLine{"Failed: the disk is full", true}},
        {R"(,"status":"done")", std::nullopt},
        {R"(,"status":"done","lastRun":{"runId":"x","status":"done","commands":3})", RunLine{"Ran 3 commands", false}},
        {R"(,"status":"running","lastRun":{"runId":"x","status":"done","commands":3})", std::nullopt},
        {R"(,"status":"stopped")", std::nullopt},
    };
    for (const auto& c : cases) {
        std::string json = R"({"id":"r1","chatId":"c1","bot":"claude","queuedAt":"2026-12-01T10:00:00Z")" + c.extra + "}";
        EXPECT_EQ(runOf(json).note(), c.note) << c.extra;
    }
    // The name comes from the last part of the path, with dashes as spaces and "tv" written in
    // capitals.
    EXPECT_EQ(runOf(runJson(R"(,"project":"/Users/ana/tv-guide")")).projectName(), "TV Guide");
    EXPECT_EQ(runOf(runJson("")).projectName(), std::nullopt);
}

// Builds a run directly, without the reader, and leaves the other fields at their defaults, so the
// filters see just bot, outcome and time.
ActivityRun run(std::string id, BotID bot, RunOutcome outcome, double at) {
    ActivityRun r;
    r.id = std::move(id);
    r.bot = std::move(bot);
    r.outcome = outcome;
    r.queuedAt = platform::Date{at};
    return r;
}

// Keeps the order of the runs, so comparing ids checks the sequence as well as the choice.
std::vector<std::string> ids(const std::vector<ActivityRun>& runs) {
    std::vector<std::string> out;
    for (const auto& r : runs) out.push_back(r.id);
    return out;
}

TEST(ActivityRuns, FiltersOrderAndOptions) {
    // Runs b and d share the time 30 on purpose, to show how a tie is ordered.
    const std::vector<ActivityRun> runs{run("a", BotID::claude(), RunOutcome::done, 10),
                                        run("b", BotID::claude(), RunOutcome::failed, 30),
                                        run("c", BotID::codex(), RunOutcome::done, 20),
                                        run("d", BotID::unknown("outside:X"), RunOutcome::failed, 30)};
    // Filtering leaves the given order alone; a and c stay ahead of later runs until newestFirst
    // is asked.
    EXPECT_EQ(ids(matching(runs, ActivityFilter::all())), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(ids(matching(runs, ActivityFilter::failed())), (std::vector<std::string>{"b", "d"}));
    EXPECT_EQ(ids(matching(runs, ActivityFilter::bot(BotID::claude()))), (std::vector<std::string>{"a", "b"}));
    // The tie at 30 keeps its input order, b before d, so the sort has to be stable.
    EXPECT_EQ(ids(newestFirst(runs)), (std::vector<std::string>{"b", "d", "c", "a"}));

    const std::vector<ActivityRun> three{run("a", BotID::claude(), RunOutcome::done, 1),
                                         run("b", BotID::claude(), RunOutcome::failed, 2),
                                         run("c", BotID::codex(), RunOutcome::done, 3),
                                         run("d", BotID::unknown("x"), RunOutcome::done, 3)};
    // hermes has no runs but is listed with 0 because it is the current pick; without that the
    // pick would vanish from its own list. Bots follow the order of the list passed in, not that
    // of the runs. The count for claude is 2 because it takes in the failed run as well as the
    // done one.
    const auto options = ActivityBotOption::options(three, {BotID::hermes(), BotID::claude(), BotID::codex()},
                                                    ActivityFilter::bot(BotID::hermes()));
    EXPECT_EQ(options, (std::vector<ActivityBotOption>{{ActivityFilter::all(), std::nullopt},
                                                       {ActivityFilter::failed(), 1},
                                                       {ActivityFilter::bot(BotID::hermes()), 0},
                                                       {ActivityFilter::bot(BotID::claude()), 2},
                                                       {ActivityFilter::bot(BotID::codex()), 1}}));
    // With claude left out of the bots its runs get no option, yet its failed run b still counts
    // under failed.
    const auto unpicked = ActivityBotOption::options(three, {BotID::hermes(), BotID::codex()}, ActivityFilter::all());
    // hermes has no runs and isn't picked; the outside bot isn't among the bots.
    EXPECT_EQ(unpicked, (std::vector<ActivityBotOption>{{ActivityFilter::all(), std::nullopt},
                                                        {ActivityFilter::failed(), 1},
                                                        {ActivityFilter::bot(BotID::codex()), 1}}));
}

TEST(ActivityRuns, TheHubCallDropsWhatDoesNotRead) {
    platform::MainLoop loop;
    velto::test::RecordingHub hub;
    // Four elements go in: a good run, one with an unknown status, a bare number, and another good
    // run. Each is read by itself, so the two bad ones drop out and the rest keep the reply's
    // order.
    hub.reply("runs.list", "[" + runJson("") + R"(,{"id":"r2","chatId":"c","bot":"claude","status":"paused",)"
                               R"("queuedAt":"2026-12-01T10:00:00Z"},7,)" +
                               R"({"id":"r3","chatId":"c","bot":"codex","status":"failed","queuedAt":"2026-12-01T09:00:00Z"}])");
    auto read = velto::test::runOnLoop(loop, runs(hub, 7));
    ASSERT_TRUE(read);
    EXPECT_EQ(ids(*read), (std::vector<std::string>{"r1", "r3"}));
    EXPECT_EQ(hub.calls.at(0).input.dump(), R"({"days":7})");
    // Dropping applies to elements of a list. An object, a page of HTML or an empty reply isn't a
    // list, and must come back as a decode error, not as an empty history.
    const char* bad[] = {R"({"runs":[]})", "<html>Bad gateway</html>", ""};
    for (const char* text : bad) {
        hub.reply("runs.list", text);
        auto failed = velto::test::runOnLoop(loop, runs(hub, 1));
        ASSERT_FALSE(failed) << text;
        EXPECT_TRUE(std::holds_alternative<platform::json::DecodeError>(failed.error()));
    }
    // A failed call keeps its own error type, so a caller can tell an unreachable hub from a reply
    // that doesn't read.
    hub.fail("runs.list", HubError::unreachable());
    auto unreachable = velto::test::runOnLoop(loop, runs(hub, 1));
    ASSERT_FALSE(unreachable);
    EXPECT_TRUE(std::holds_alternative<HubError>(unreachable.error()));
}

// The smallest row that can be grouped: a name to recognise it by and a time that may be missing.
struct Dated {
    std::string name;
    std::optional<platform::Date> at;
    bool operator==(const Dated&) const = default;
};

// Gives pairs in a list and not a map, because order matters and the same title may come twice, as
// in the unsorted case.
std::vector<std::pair<std::string, std::vector<std::string>>> titles(const std::vector<DayGroup<Dated>>& groups) {
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    for (const auto& g : groups) {
        std::vector<std::string> names;
        for (const auto& r : g.rows) names.push_back(r.name);
        out.emplace_back(g.title, names);
    }
    return out;
}

TEST(DayGroups, TodayYesterdayShortDaysAndEarlier) {
    auto cal = runCalendar();
    using Groups = std::vector<std::pair<std::string, std::vector<std::string>>>;
    struct Case {
        const char* label;
        double now;
        std::vector<Dated> rows;
        Groups groups;
    };
    const double tuesday = 1797365040;  // Tue Dec 15 2026, 3:04 PM in New York
    // Rows from a later day join Today, and a row without a time goes under Earlier. In the March
    // case, 24 hours before Monday 0:30 AM is Saturday 11:30 PM, since Sunday lasted 23 hours;
    // counting in steps of 86400 seconds would wrongly call that row Yesterday. Just neighbouring
    // rows are joined, so today, yesterday, today makes three groups, and a caller who wants one
    // group a day must sort first.
    const Case cases[] = {
        {"a plain week",
         tuesday,
         {{"tomorrow", unix(tuesday + 86400)}, {"today", unix(1797310800)}, {"yesterday", unix(1797256800)},
          {"three days ago", unix(1797105840)}, {"none", std::nullopt}},
         {{"Today", {"tomorrow", "today"}}, {"Yesterday", {"yesterday"}}, {"Sat, Dec 12", {"three days ago"}},
          {"Earlier", {"none"}}}},
        {"across the March clock change",
         1773030600,  // Mon Mar 9 2026, 0:30 AM, a day of 23 hours after Sunday
         {{"late sunday", unix(1773027000)}, {"early sunday", unix(1772947800)}, {"late saturday", unix(1772944200)}},
         {{"Yesterday", {"late sunday", "early sunday"}}, {"Sat, Mar 7", {"late saturday"}}}},
        {"an unsorted list",
         tuesday,
         {{"a", unix(tuesday)}, {"b", unix(1797256800)}, {"c", unix(tuesday - 60)}},
         {{"Today", {"a"}}, {"Yesterday", {"b"}}, {"Today", {"c"}}}},
        {"nothing", tuesday, {}, {}},
    };
    for (const auto& c : cases) {
        // The time of each row comes from the function passed in, and both the clock and the
        // calendar are arguments, so the result doesn't hang on when or where the test runs.
        const auto groups = DayGroup<Dated>::grouping(c.rows, [](const Dated& d) { return d.at; }, unix(c.now), *cal);
        EXPECT_EQ(titles(groups), c.groups) << c.label;
    }
}

}  // namespace
}  // namespace velto::kit
