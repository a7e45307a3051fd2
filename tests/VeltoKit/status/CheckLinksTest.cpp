/*
 * Checks how checks that depend on each other are laid out as an indented tree, and what stops
 * when one of them does. Small graphs are built by name, given to the view with a set of matching
 * names, and the rows are compared in a readable form. Rows that are only there for context are
 * faded. Loops, needs that don't exist, shared names and very wide graphs are covered because
 * following the links naively would repeat or never end.
 */
#include <gtest/gtest.h>

#include "VeltoKit/status/CheckLinks.h"

namespace velto::kit::status {
namespace {

Check linked(std::string name, std::vector<std::string> needs = {}, HubState state = HubState::ok) {
    Check c;
    c.name = std::move(name);
    c.dependsOn = std::move(needs);
    c.state = state;
    return c;
}

// The part of a row the tests compare; the check itself is left out to keep expected lists short.
struct Shown {
    std::string id;
    int depth;
    bool faded;
    bool operator==(const Shown&) const = default;
};
// Found by GoogleTest through the argument's namespace, so a failed comparison prints "A>B/1f" in
// place of raw bytes.
std::ostream& operator<<(std::ostream& o, const Shown& s) { return o << s.id << "/" << s.depth << (s.faded ? "f" : ""); }

// A row id is the path of names from the top, joined by the control character 0x1F. It is shown as
// ">" here so that expected values can be read.
std::vector<Shown> shown(const std::vector<ConnectionRow>& rows) {
    std::vector<Shown> out;
    for (const auto& r : rows) {
        std::string id = r.id;
        for (auto& ch : id)
            if (ch == '\x1F') ch = '>';
        out.push_back({id, r.depth, r.faded});
        // The part after the last separator must be the row's own check. A top has no separator,
        // so its whole id is taken.
        EXPECT_EQ(r.id.substr(r.id.rfind('\x1F') == std::string::npos ? 0 : r.id.rfind('\x1F') + 1), r.check.name);
    }
    return out;
}

std::vector<std::string> namesOf(const std::vector<Check>& checks) {
    std::vector<std::string> out;
    for (const auto& c : checks) out.push_back(c.name);
    return out;
}

const std::vector<Check> chain{linked("A"), linked("B", {"A"}), linked("C", {"B"})};

TEST(CheckLinks, AChainShownUnderItsTopWithWhatMatches) {
    // Only C matches; A and B are there, faded, to show the way down to it.
    const auto rows = connections(chain, {"C"});
    EXPECT_EQ(shown(rows), (std::vector<Shown>{{"A", 0, true}, {"A>B", 1, true}, {"A>B>C", 2, false}}));
    ASSERT_EQ(rows.size(), 3u);
    // The literal is split because a hex escape takes every hex digit that follows: "\x1FB" would
    // be read as one escape, not as the separator and a B.
    EXPECT_EQ(rows[2].id, "A\x1F" "B\x1F" "C");
    EXPECT_EQ(rows[2].check, chain[2]);
    EXPECT_TRUE(connections(chain, {}).empty());
    // A match at the top brings along everything that needs it, faded.
    EXPECT_EQ(shown(connections(chain, {"A"})), (std::vector<Shown>{{"A", 0, false}, {"A>B", 1, true}, {"A>B>C", 2, true}}));
    // Both names match, but neither check has a link, so there is no connection to show.
    EXPECT_TRUE(connections({linked("A"), linked("D")}, {"A", "D"}).empty());
}

TEST(CheckLinks, TopsAndNeedersProblemsFirst) {
    // "broken" comes before "fine" because it is down, and under "fine" the down "zeta" comes
    // before "usesFine", against the alphabet. "zeta" is shown although it doesn't match, since it
    // hangs from a top that is shown.
    const std::vector<Check> checks{linked("fine"), linked("usesFine", {"fine"}), linked("broken", {}, HubState::down),
                                    linked("usesBroken", {"broken"}), linked("zeta", {"fine"}, HubState::down)};
    EXPECT_EQ(shown(connections(checks, {"usesFine", "usesBroken"}, "en_US")),
              (std::vector<Shown>{{"broken", 0, true},
                                  {"broken>usesBroken", 1, false},
                                  {"fine", 0, true},
                                  {"fine>zeta", 1, true},
                                  {"fine>usesFine", 1, false}}));
}

TEST(CheckLinks, LoopsAreShownOnceAroundAndSelfNeedsOnceMore) {
    // B needs A and itself: B shows under A, once more under that B, and stops.
    const std::vector<Check> selfNeed{linked("A"), linked("B", {"A", "B"})};
    EXPECT_EQ(shown(connections(selfNeed, {"A"})), (std::vector<Shown>{{"A", 0, false}, {"A>B", 1, true}, {"A>B>B", 2, true}}));
    // A check needing itself alone is never a top.
    EXPECT_TRUE(connections({linked("S", {"S"})}, {"S"}).empty());
    // X and Y need each other and nothing else: no top.
    EXPECT_TRUE(connections({linked("X", {"Y"}), linked("Y", {"X"})}, {"X", "Y"}).empty());
    // A loop below a top is walked once around.
    const std::vector<Check> loop{linked("T"), linked("P", {"T", "Q"}), linked("Q", {"P"})};
    EXPECT_EQ(shown(connections(loop, {"Q"})),
              (std::vector<Shown>{{"T", 0, true}, {"T>P", 1, true}, {"T>P>Q", 2, false}}));
}

TEST(CheckLinks, StopsWithAndStandingAlone) {
    const CheckLinks links(chain);
    // C needs A only through B, yet it stops as well: the answer follows links all the way.
    EXPECT_EQ(namesOf(links.stopsWith("A")), (std::vector<std::string>{"B", "C"}));
    EXPECT_TRUE(links.stopsWith("C").empty());
    EXPECT_TRUE(links.stopsWith("nothing").empty());
    // Following the loop leads back to X, which is not counted as stopping with itself, so only Y
    // is left.
    EXPECT_TRUE(CheckLinks({linked("X", {"Y"}), linked("Y", {"X"})}).stopsWith("X").size() == 1);

    EXPECT_EQ(standingAlone(chain), 0);
    auto more = chain;
    more.push_back(linked("D"));
    EXPECT_EQ(standingAlone(more), 1);
    // A need that matches no check still counts as a need, so E isn't standing alone and the
    // number stays at 1.
    more.push_back(linked("E", {"missing"}));
    EXPECT_EQ(standingAlone(more), 1);
}

TEST(CheckLinks, SharedNamesKeepTheLastAndListEveryNeeder) {
    // Two checks share a name but need different things. Looking up by name gives the later one,
    // while the lists of needers keep both apart.
    Check first = linked("dup", {"A"}), second = linked("dup", {"B"});
    second.kind = "job";
    const CheckLinks links({first, second, linked("A"), linked("B")});
    EXPECT_EQ(links.byName.at("dup"), second);
    EXPECT_EQ(links.neededBy.at("A"), std::vector<Check>{first});
    EXPECT_EQ(links.neededBy.at("B"), std::vector<Check>{second});
    // The same need written twice is listed twice; duplicates are not merged.
    const CheckLinks twice({linked("T", {"A", "A"})});
    EXPECT_EQ(twice.neededBy.at("A").size(), 2u);
}

// Each level has two checks needing both of the level above, 2^40 ways down: with nothing matching,
// the view must say so without walking them (walking them would never end).
TEST(CheckLinks, ADeepLatticeWithNothingMatchingAnswersAtOnce) {
    std::vector<Check> checks{linked("top")};
    std::vector<std::string> above{"top"};
    for (int level = 0; level < 40; ++level) {
        std::vector<std::string> here;
        for (const char* side : {"l", "r"}) {
            here.push_back(std::string(side) + std::to_string(level));
            checks.push_back(linked(here.back(), above));
        }
        // The next level needs both checks of this one, which doubles the ways down each time.
        above = here;
    }
    EXPECT_TRUE(connections(checks, {}).empty());
    EXPECT_TRUE(connections(checks, {"unrelated"}).empty());
    // 40 levels of two checks are 80, each counted once however many ways lead to it.
    EXPECT_EQ(CheckLinks(checks).stopsWith("top").size(), 80u);
    EXPECT_EQ(standingAlone(checks), 0);
}

}  // namespace
}  // namespace velto::kit::status
