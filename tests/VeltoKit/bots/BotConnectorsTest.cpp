/*
 * Checks the rules that turn a home's connectors into what a person reads: a standing, a state
 * line, the bots that reach a connector, its tools grouped by risk, and a short summary of names.
 * Connectors and tools are built by the two helpers, then wrapped in BotConnector for one
 * connector or BotConnectors for the whole library, mostly with a fixed locale so the joined lists
 * come out the same on every machine. Several cases set two conditions at once to pin which one
 * wins.
 */
#include "VeltoKit/bots/BotConnectors.h"

#include <gtest/gtest.h>

namespace velto::kit {
namespace {

// The defaults describe a tool that asks first and has no title or description, so a test spells
// out just what it is about.
ConnectorTool tool(std::string name, std::string risk, bool canAllow, BotToolLevel level = BotToolLevel::ask(),
                   std::string title = "", std::string description = "") {
    ConnectorTool t;
    t.name = std::move(name);
    t.title = std::move(title);
    t.description = std::move(description);
    t.risk = std::move(risk);
    t.level = std::move(level);
    t.canAllow = canAllow;
    return t;
}

HomeConnector connector(std::string name, ConnectorKind kind = ConnectorKind::remote, Reach reach = {}) {
    HomeConnector c;
    // The id is copied before name is moved from on the next line; swapped, the id would be taken
    // from a moved-from string.
    c.id = name;
    c.name = std::move(name);
    c.kind = kind;
    c.reach = std::move(reach);
    return c;
}

TEST(BotConnector, StandingAndStateLine) {
    const std::vector<std::string> two = {"Quill", "Ivy"};
    struct Case {
        HomeConnector connector;
        ConnectorStanding standing;
        std::string line;
    };
    auto signIn = [](SignedIn s, std::vector<ConnectorTool> tools = {}) {
        HomeConnector c = connector("Mail", ConnectorKind::remoteSignIn);
        c.signedIn = s;
        c.tools = std::move(tools);
        return c;
    };
    // Sets the holder and its live state apart, because a holder with no name is judged
    // differently from a named one that is off.
    auto local = [](std::string holder, bool live) {
        HomeConnector c = connector("Files", ConnectorKind::local);
        c.holder = std::move(holder);
        c.holderLive = live;
        return c;
    };
    HomeConnector allOff = connector("Off");
    allOff.tools = {tool("a", "change", true, BotToolLevel::off()), tool("b", "risky", false, BotToolLevel::off())};
    HomeConnector noTools = connector("Empty");
    // Being signed out beats having every tool off, so the first case asks for a sign-in. A named
    // holder that isn't live makes the connector off, but with an empty holder the live flag has
    // no effect and the text says "a computer". An empty tool list must not count as every tool
    // being off, though a plain all-of test would say so. The unknown kind reads as "Remote".
    const Case cases[] = {
        {signIn(SignedIn::signedOut, {tool("a", "change", true, BotToolLevel::off())}), ConnectorStanding::needsSignIn,
         "Remote, sign-in \u00b7 Bots that can use it: Quill and Ivy"},
        {signIn(SignedIn::unknown), ConnectorStanding::unknown, "Remote, sign-in \u00b7 Bots that can use it: Quill and Ivy"},
        {signIn(SignedIn::signedIn), ConnectorStanding::connected, "Remote, sign-in \u00b7 Bots that can use it: Quill and Ivy"},
        {local("mini", false), ConnectorStanding::off, "Runs on mini \u00b7 mini is off \u00b7 Bots that can use it: Quill and Ivy"},
        {local("", false), ConnectorStanding::connected, "Runs on a computer \u00b7 Bots that can use it: Quill and Ivy"},
        {connector("Nobody", ConnectorKind::unknown, Reach{false, {}, {}, true, {}}), ConnectorStanding::off,
         "Remote \u00b7 No bot has it \u00b7 Bots that can use it: Quill and Ivy"},
        {allOff, ConnectorStanding::off, "Remote \u00b7 Every tool is off \u00b7 Bots that can use it: Quill and Ivy"},
        {noTools, ConnectorStanding::connected, "Remote \u00b7 Bots that can use it: Quill and Ivy"},
    };
    for (const auto& c : cases) {
        BotConnector rules{c.connector, "en_US"};
        EXPECT_EQ(rules.standing(), c.standing) << c.line;
        // The names come from the caller and not from the connector's reach, which is why the "No
        // bot has it" line can still end with Quill and Ivy.
        EXPECT_EQ(rules.stateLine(two), c.line);
    }
    EXPECT_EQ((BotConnector{noTools, "en_US"}.stateLine({})), "Remote \u00b7 No bot can use it");
    // The en_US joining puts a comma before "and" from three names on, but not with two.
    EXPECT_EQ((BotConnector{noTools, "en_US"}.stateLine({"A", "B", "C"})), "Remote \u00b7 Bots that can use it: A, B, and C");
    EXPECT_EQ(word(ConnectorStanding::unknown), "Not checked");
    EXPECT_EQ(connectorStanding("needsSignIn"), ConnectorStanding::needsSignIn);
    // Raw words must match in case; an unknown one gives nullopt, not a default standing.
    EXPECT_EQ(connectorStanding("Off"), std::nullopt);
}

TEST(BotConnector, BotNamesAndToolGroups) {
    // Open to everyone with ivy listed as an exception, so the other shelves remain, in shelf
    // order.
    HomeConnector c = connector("GitHub", ConnectorKind::remote, Reach{true, {}, {"ivy"}, true, {}});
    const std::vector<BotShelf> shelves = {{"quill", "Quill", {}, {}, {}, true}, {"ivy", "Ivy", {}, {}, {}, true},
                                           {"cy", "Cy", {}, {}, {}, true}};
    EXPECT_EQ((BotConnector{c}.botNames(shelves)), (std::vector<std::string>{"Quill", "Cy"}));

    // A tool goes under "Can't be undone" if its risk is "risky" or if it can't be allowed:
    // delete_repo gets there by the second rule, force_push by the first. Of the rest, exactly
    // "change" means it makes changes. An empty risk, "read" and the capitalised "Change" land
    // under "Only reads".
    c.tools = {tool("github/delete_repo", "change", false), tool("github/create_issue", "change", true),
               tool("github/list_issues", "", true), tool("github/search", "read", true, BotToolLevel::allow(), "Search code"),
               tool("github/force_push", "risky", true), tool("github/read_file", "Change", true, BotToolLevel::ask(), "", "Reads a file")};
    // Flattens each group to one line so order can be compared too. Cutting 7 characters takes off
    // "github/", so every tool name in this test needs that prefix.
    auto titles = [&](std::string_view search) {
        std::vector<std::string> out;
        for (const auto& g : BotConnector{c}.toolGroups(search)) {
            std::string line = g.title + ":";
            for (const auto& t : g.tools) line += " " + t.name.substr(7);
            out.push_back(line);
        }
        return out;
    };
    EXPECT_EQ(titles(""), (std::vector<std::string>{"Can't be undone: delete_repo force_push", "Makes changes: create_issue",
                                                    "Only reads: list_issues search read_file"}));
    // The search is trimmed and ignores case, and a group with no match is left out altogether.
    EXPECT_EQ(titles(" ISSUE "), (std::vector<std::string>{"Makes changes: create_issue", "Only reads: list_issues"}));
    EXPECT_TRUE(titles("github").empty()) << "the server's name alone finds nothing";
    // Found through the title "Search code", as the tool's name doesn't contain the word; the next
    // check does the same with a description.
    EXPECT_EQ(titles("code"), std::vector<std::string>{"Only reads: search"});
    EXPECT_EQ(titles("a file"), std::vector<std::string>{"Only reads: read_file"});
}

TEST(BotConnectors, CountsNamesAndList) {
    HomeConnectors library;
    for (const char* name : {"slack", "Figma", "beta", "Alpha", "alpha"}) library.connectors.push_back(connector(name));
    // Shut to quill alone, so quill counts five connectors and ivy six.
    library.connectors.push_back(connector("Hidden", ConnectorKind::remote, Reach{true, {}, {"quill"}, true, {}}));
    // The rules read the library in place: tools added further down change the answer of this same
    // object. The library therefore has to outlive it.
    BotConnectors rules{library, "en_US"};
    EXPECT_EQ(rules.count("quill"), 5u);
    EXPECT_EQ(rules.count("ivy"), 6u);

    library.connectors.pop_back();
    struct Case {
        std::size_t limit;
        std::string names;
    };
    // Names sort without regard to case, so beta comes before Figma. At limit 3 the other two
    // become "2 more"; once the limit reaches the five names, they are all listed. A limit of 0
    // acts like 1, so the line has at least one name to show.
    const Case cases[] = {
        {3, "Like Alpha, alpha, beta and 2 more"},
        {5, "Like Alpha, alpha, beta, Figma, and slack"},
        {9, "Like Alpha, alpha, beta, Figma, and slack"},
        {1, "Like Alpha and 4 more"},
        {0, "Like Alpha and 4 more"},
    };
    for (const auto& c : cases) EXPECT_EQ(rules.names("quill", c.limit), c.names) << c.limit;
    EXPECT_EQ((BotConnectors{HomeConnectors{}, "en_US"}.names("quill", 3)), "");
    HomeConnectors two;
    two.connectors = {connector("b"), connector("a")};
    EXPECT_EQ((BotConnectors{two, "en_US"}.names("quill", 3)), "Like a and b");

    EXPECT_FALSE(rules.prefersList());
    // Eight tools still don't ask for a list, and the ninth does. The tools share one name, so the
    // count is of entries, not of distinct names.
    library.connectors[0].tools.assign(8, tool("t", "change", true));
    EXPECT_FALSE(rules.prefersList());
    library.connectors[0].tools.push_back(tool("t", "change", true));
    EXPECT_TRUE(rules.prefersList());
}

}  // namespace
}  // namespace velto::kit
