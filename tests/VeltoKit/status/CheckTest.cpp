/*
 * Pins the exact wording a Check gives for its label, note and checking line, and the order a list
 * of checks is sorted into. Cases start from a named check, change the fields that matter and
 * compare the finished string. Time and name order are passed in as arguments, so the results
 * don't depend on the clock or locale of the computer running them.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "tests/VeltoKit/foundation/RecordTesting.h"
#include "VeltoKit/status/Check.h"

namespace velto::kit::status {
namespace {

using platform::Date;
using platform::Duration;

// 2026-03-01T10:00:00Z. Cases subtract from it to set an age, so Duration(7200) must read as 2 hr
// ago.
const Date checkNow = Date::fromUnix(1772359200);

Check named(std::string name, HubState state = HubState::ok) {
    Check c;
    c.name = std::move(name);
    c.state = state;
    return c;
}

TEST(Check, StatusLabelShownNameAndKinds) {
    Check c = named("db", HubState::off);
    c.presence = Presence::gone;
    c.stateLabel = "Stopped";
    // While the check is gone its stateLabel is held back: off still reads Off, but down gives no
    // label. The same down check shows Stopped once its presence is here.
    EXPECT_EQ(c.statusLabel(), "Off");
    c.state = HubState::down;
    EXPECT_EQ(c.statusLabel(), std::nullopt);
    c.presence = Presence::here;
    EXPECT_EQ(c.statusLabel(), "Stopped");
    EXPECT_EQ(named("web").statusLabel(), std::nullopt);
    EXPECT_EQ(c.shownName(), "db");
    c.title = "Database";
    EXPECT_EQ(c.shownName(), "Database");

    EXPECT_EQ(Check::kindLabel("mcp"), "Connected tools");
    EXPECT_EQ(Check::kindLabel("printer"), "printer");
    const std::vector<std::string> known{"service", "job", "mcp", "port", "tool", "config"};
    EXPECT_EQ(Check::kinds({}), known);
    std::vector<Check> checks;
    // Known kinds come first in a fixed order, used or not. Others follow once each in the order
    // first met, so the second printer adds nothing and the empty kind still gets an entry.
    for (const char* kind : {"tool", "printer", "job", "printer", ""}) {
        checks.push_back(named("x"));
        checks.back().kind = kind;
    }
    auto withOthers = known;
    withOthers.insert(withOthers.end(), {"printer", ""});
    EXPECT_EQ(Check::kinds(checks), withOthers);
}

TEST(Check, RowNoteTakesTheFirstRuleThatApplies) {
    struct Case {
        const char* what;
        std::function<void(Check&)> shape;
        std::optional<std::string> machine;
        const char* note;
    };
    // Gone is tested before down: the first row is both and still reads Last seen. Down in turn
    // wins over the machine name. Otherwise the parts are joined with a middle dot; port 0 is left
    // out, and kind port doesn't repeat its number. An empty machine name counts as none, which
    // lets the path show.
    const Case cases[] = {
        {"gone, never seen", [](Check& c) { c.presence = Presence::gone; c.state = HubState::down; }, "Studio",
         "Last seen never"},
        {"gone, seen", [](Check& c) { c.presence = Presence::gone; c.lastSeen = checkNow - Duration(7200); }, "Studio",
         "Last seen 2 hr ago"},
        {"down, nothing said", [](Check& c) { c.state = HubState::down; }, "Studio", "Not answering, for never"},
        {"down, refused", [](Check& c) { c.state = HubState::down; c.detail = "refused"; c.since = checkNow - Duration(180); },
         "Studio", "refused, for 3 min"},
        {"down, just now", [](Check& c) { c.state = HubState::down; c.since = checkNow - Duration(20); }, std::nullopt,
         "Not answering, for under a minute"},
        {"port kind", [](Check& c) { c.kind = "port"; c.port = 8080; }, "Studio", "Studio"},
        {"service with a port", [](Check& c) { c.kind = "service"; c.port = 8080; }, "Studio", "Studio \u00B7 port 8080"},
        {"service with needs", [](Check& c) { c.kind = "service"; c.port = 8080; c.dependsOn = {"db", "cache"}; }, "Studio",
         "Studio \u00B7 port 8080 \u00B7 needs db, cache"},
        {"port 0", [](Check& c) { c.kind = "service"; c.port = 0; }, "Studio", "Studio"},
        {"needs alone", [](Check& c) { c.dependsOn = {"db"}; }, std::nullopt, "needs db"},
        {"empty label", [](Check& c) { c.path = "/opt/x"; }, "", "/opt/x"},
        {"home path", [](Check& c) { c.path = "/Users/ana/Library/x"; }, std::nullopt, "~/Library/x"},
        {"home itself", [](Check& c) { c.path = "/Users/ana"; }, std::nullopt, "~"},
        {"other path", [](Check& c) { c.path = "/opt/x"; }, std::nullopt, "/opt/x"},
        {"no path", [](Check&) {}, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        Check check = named("web");
        c.shape(check);
        EXPECT_EQ(check.rowNote(c.machine, checkNow), c.note) << c.what;
    }
}

TEST(Check, CheckedByFourRoads) {
    Check c = named("web");
    // The two times differ so the text shows which was used: a found check counts from lastSeen, 3
    // hours, although its source is live. The later ones count from checkedAt, 2 minutes.
    c.checkedAt = checkNow - Duration(120);
    c.lastSeen = checkNow - Duration(3 * 3600);
    c.found = true;
    c.source = "live";
    EXPECT_EQ(c.checkedBy("Studio", checkNow), "From Studio's own list, last 3 hr ago");
    c.found = false;
    EXPECT_EQ(c.checkedBy("Studio", checkNow), "By Velto every minute, last 2 min ago");
    c.source = "report";
    EXPECT_EQ(c.checkedBy("Studio", checkNow), "By Studio itself, last 2 min ago");
    c.checkedAt.reset();
    EXPECT_EQ(c.checkedBy("Studio", checkNow), "By Studio itself, last never");
    c.source = "none";
    EXPECT_EQ(c.checkedBy("Studio", checkNow), "Nothing checks this from here yet");
    // Source is matched by exact case, so Live gets the same text as none.
    c.source = "Live";
    EXPECT_EQ(c.checkedBy("Studio", checkNow), "Nothing checks this from here yet");
}

TEST(Check, ProblemsFirstThenNamesInTheLocale) {
    const NameOrder english("en_US");
    // The ranks run down, resting, unknown, then ok and off together. That is why the off row b
    // lands between the ok rows a and B by name alone.
    std::vector<Check> checks{named("b", HubState::off),   named("a", HubState::ok),      named("z", HubState::unknown),
                              named("y", HubState::resting), named("x", HubState::down), named("B", HubState::ok),
                              named("ébène", HubState::ok)};
    sortByProblems(checks, english);
    std::vector<std::string> names;
    for (const auto& c : checks) names.push_back(c.name);
    // Lower case before upper in English; an accented letter sorts by its base letter.
    EXPECT_EQ(names, (std::vector<std::string>{"x", "y", "z", "a", "b", "B", "ébène"}));
    EXPECT_TRUE(Check::byProblems(named("x", HubState::down), named("a", HubState::unknown), english));
    // The reverse must be false too: standard sorts need a strict ordering.
    EXPECT_FALSE(Check::byProblems(named("a", HubState::unknown), named("x", HubState::down), english));
    // Equal rank and name: neither first, so a stable sort keeps their order.
    Check first = named("same", HubState::ok), second = named("same", HubState::off);
    second.kind = "job";
    EXPECT_FALSE(Check::byProblems(first, second, english));
    EXPECT_FALSE(Check::byProblems(second, first, english));
    // The job goes in first, so finding it first afterwards shows that ties keep their incoming
    // order.
    std::vector<Check> pair{second, first};
    sortByProblems(pair, english);
    EXPECT_EQ(pair[0].kind, "job");
}

}  // namespace
}  // namespace velto::kit::status
