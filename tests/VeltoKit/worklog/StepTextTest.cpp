/*
 * Pins the small text rules that turn raw step data into words: JSON forms of verdicts and
 * attempts, verb forms made from a finished title, the reading of "route: verdict (reason, time)"
 * pieces, names and hosts taken out of longer strings, and cuts to a length. The functions are
 * called directly with literal input and share no state, so a failing row points at one rule. Most
 * rows print their input on failure, which makes it easy to add a case next to a similar one.
 */
#include "VeltoKit/worklog/StepText.h"

#include <gtest/gtest.h>

#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/worklog/StepRecords.h"
#include "tests/VeltoKit/worklog/WorklogTesting.h"

using namespace velto;
using namespace velto::kit;

namespace {

// Lets the tables use nullptr for "no value"; building a std::string from a null pointer would be
// undefined. An empty string stays a value.
std::optional<std::string> opt(const char* s) { return s ? std::optional<std::string>(s) : std::nullopt; }

TEST(StepRecords, WireForms) {
    auto verdict = [](std::string_view json) {
        return platform::json::decode<AttemptVerdict>(json);
    };
    // Wire names are matched with their case: "Worked" is refused where "untried" is read.
    EXPECT_FALSE(verdict(R"("Worked")"));
    ASSERT_TRUE(verdict(R"("untried")"));
    EXPECT_EQ(words(*verdict(R"("untried")")), "Not tried");
    EXPECT_FALSE(platform::json::decode<StepKind>(R"("Tool")"));
    EXPECT_EQ(*platform::json::decode<StepKind>(R"("connector")"), StepKind::connector);

    // An unset reason or time leaves its key out of the JSON instead of writing null.
    const Attempt bare{"cache", AttemptVerdict::worked, std::nullopt, std::nullopt};
    EXPECT_EQ(platform::json::text(bare.toJson()), R"({"route":"cache","verdict":"worked"})");
    // The last field is the time in milliseconds. Going out and back in must lose nothing, so a
    // field added to Attempt has to be handled in both toJson and read.
    const Attempt full{"api", AttemptVerdict::blocked, "rate limit", 350};
    auto back = platform::json::decodeWith<Attempt>(platform::json::text(full.toJson()), [](const platform::json::Obj& o) { return Attempt::read(o); });
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, full);
    // A verdict is required; without it the whole attempt fails to decode rather than getting a
    // default.
    EXPECT_FALSE(platform::json::decodeWith<Attempt>(R"({"route":"x"})", [](const platform::json::Obj& o) { return Attempt::read(o); }));
}

TEST(StepVerbs, FormsOfAFinishedTitle) {
    // A title whose opening verb isn't known keeps its live form unchanged, and its failure form
    // becomes "Couldn't finish: " plus the title with a small first letter. Verbs are matched with
    // their capital, so "saved lower case" counts as unknown. The plain verb can't be worked out
    // from the live one: "Switched mode" gives "Switching mode" but "Couldn't toggle mode".
    const struct {
        const char* finished;
        const char* live;
        const char* couldnt;
    } cases[] = {
        {"Saved routine", "Saving routine", "Couldn't save routine"},
        {"Brought in 3 files", "Bringing in 3 files", "Couldn't bring in 3 files"},
        {"Brought 3 files", "Bringing 3 files", "Couldn't bring 3 files"},
        {"Switched mode", "Switching mode", "Couldn't toggle mode"},
        {"Made a plan", "Making a plan", "Couldn't make a plan"},
        {"Looked up skills", "Looked up skills", "Couldn't finish: looked up skills"},
        {"Ran", "Running", "Couldn't run"},
        {"saved lower case", "saved lower case", "Couldn't finish: saved lower case"},
        {"", "", "Couldn't finish: "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Steps::liveWords(c.finished), c.live) << c.finished;
        EXPECT_EQ(Steps::couldntWords(c.finished), c.couldnt) << c.finished;
    }
}

TEST(StepVerbs, LockPhrase) {
    // The phrase adds an article where the object is a bare singular: "Saved routine" becomes
    // "Saving a routine" and "Added idea" becomes "Adding an idea", but "notes" and "it" get none.
    // A dangling "to" is dropped, so "Added task to" still works, while "Linked to" has no object
    // left and takes the fallback, as do verbs that aren't known.
    const struct {
        const char* finished;
        const char* phrase;
    } cases[] = {
        {"Saved routine", "Saving a routine"},   {"Added task to", "Adding a task"},
        {"Added idea", "Adding an idea"},        {"Saved notes", "Saving notes"},
        {"Linked to", "fallback"},               {"Looked up tools", "fallback"},
        {"Linked a chat to the plan", "Linking a chat to the plan"},
        {"Brought in files", "Bringing in files"}, {"Updated:", "fallback"},
        {"Opened it", "Opening it"},             {"Opened inbox", "Opening an inbox"},
    };
    for (const auto& c : cases) EXPECT_EQ(Steps::lockPhrase(c.finished, "fallback"), c.phrase) << c.finished;
}

TEST(StepVerbs, LockWordsOfSteps) {
    auto step = [](const char* running, std::optional<std::string> toolName = {}, std::optional<std::string> tool = {}) {
        ToolStep s{.id = "s", .icon = "other", .running = running, .finished = "x"};
        s.toolName = std::move(toolName);
        s.veltoTool = std::move(tool);
        return s;
    };
    // Lock words leave out what the step worked on: "Reading main.c" becomes "Reading a file". The
    // kind picks the rule, and a tool name can overrule the running words: "Running a command" is
    // kept for a plain tool step but turns into "Using a tool" when the name is mcp__github__list.
    const struct {
        const char* name;
        ToolStep step;
        StepKind kind;
        const char* words;
    } cases[] = {
        {"hub tool row", step("x", {}, "plan_read"), StepKind::velto, "Reading the board"},
        {"hub skill", step("x", {}, "skill_file"), StepKind::velto, "Reading a skill"},
        {"hub change goes by kind", step("Asking Velto", {}, "velto_do"), StepKind::velto, "Asking Velto"},
        {"web search by tool name", step("Reading a page", "WebSEARCH"), StepKind::web, "Searching the web"},
        {"web page", step("Fetching"), StepKind::web, "Reading a page"},
        {"read one file", step("Reading main.c"), StepKind::read, "Reading a file"},
        {"read files", step("Reading files"), StepKind::read, "Reading files"},
        {"edit one file", step("Editing x.cpp"), StepKind::edit, "Editing a file"},
        {"helper", step("Helper: fix it"), StepKind::helper, "Running a helper"},
        {"kept phrase", step("Running a command"), StepKind::tool, "Running a command"},
        {"connector tool", step("Running a command", "mcp__github__list"), StepKind::tool, "Using a tool"},
        {"other tool", step("Using do thing"), StepKind::tool, "Using a tool"},
        {"skill read", step("Reading skill pdf"), StepKind::skill, "Reading a skill"},
        {"skill used", step("Using skill pdf"), StepKind::skill, "Using a skill"},
        {"run", step("Running a command"), StepKind::run, "Running a command"},
    };
    for (const auto& c : cases) EXPECT_EQ(Steps::lockWordsOf(c.step, c.kind), c.words) << c.name;
}

TEST(StepAttempts, PiecesOfATriedLine) {
    // Brackets hold the reason and then the time, so "(rate limit, 350ms)" splits into "rate
    // limit" and 350, and 1.2s becomes 1200. A time outside brackets is just a reason, as in
    // "worked 5s". An unknown verdict reads as empty and keeps its words, joined to the bracketed
    // ones by a middle dot. A time too large for the number is dropped while the attempt itself
    // stays.
    const struct {
        const char* piece;
        std::optional<Attempt> attempt;
    } cases[] = {
        {"cache: worked (1.2s)", Attempt{"cache", AttemptVerdict::worked, std::nullopt, 1200}},
        {"api: blocked (rate limit, 350ms)", Attempt{"api", AttemptVerdict::blocked, "rate limit", 350}},
        {"mirror: failed timeout", Attempt{"mirror", AttemptVerdict::blocked, "timeout", std::nullopt}},
        {"backup: no results", Attempt{"backup", AttemptVerdict::empty, "no results", std::nullopt}},
        {"search: empty", Attempt{"search", AttemptVerdict::empty, std::nullopt, std::nullopt}},
        {"web: odd answer (slow)", Attempt{"web", AttemptVerdict::empty, "odd answer · slow", std::nullopt}},
        {" disk : skipped", Attempt{"disk", AttemptVerdict::skipped, std::nullopt, std::nullopt}},
        {"x: worked 5s", Attempt{"x", AttemptVerdict::worked, "5s", std::nullopt}},
        {"no colon here", std::nullopt},
        {"a route name that runs on for far more than sixty characters here: worked", std::nullopt},
        {"x: worked (123456789012345678901234567890ms)", Attempt{"x", AttemptVerdict::worked, std::nullopt, std::nullopt}},
        {"x: worked (99999999999999999999s)", Attempt{"x", AttemptVerdict::worked, std::nullopt, std::nullopt}},
    };
    for (const auto& c : cases) EXPECT_EQ(Steps::attemptOf(c.piece), c.attempt) << c.piece;

    // The reason is cut to 120 characters with the ellipsis counted: 4 for "odd ", 115 r's and 1
    // for the mark.
    const auto longer = Steps::attemptOf("x: odd " + std::string(130, 'r'));
    ASSERT_TRUE(longer && longer->reason);
    EXPECT_EQ(*longer->reason, "odd " + std::string(115, 'r') + "…");
}

TEST(StepAttempts, RouteChip) {
    using V = AttemptVerdict;
    auto tried = [](std::initializer_list<V> vs) {
        std::vector<Attempt> out;
        for (V v : vs) out.push_back({"r", v, std::nullopt, std::nullopt});
        return out;
    };
    // Skipped routes don't count, so skipped, blocked, worked is the 2nd route. A first route that
    // worked gets no tone. With nothing but skipped and untried routes there is no chip at all,
    // since nothing was tried and failed.
    EXPECT_EQ(Steps::routeChip(tried({V::worked})), (VeltoCard::Chip{"1st route", std::nullopt}));
    EXPECT_EQ(Steps::routeChip(tried({V::skipped, V::blocked, V::worked})), (VeltoCard::Chip{"2nd route", CardTone::ok}));
    EXPECT_EQ(Steps::routeChip(tried({V::skipped, V::blocked})), (VeltoCard::Chip{"No route worked", CardTone::bad}));
    EXPECT_EQ(Steps::routeChip(tried({V::skipped, V::untried})), std::nullopt);

    // The last two digits decide before the last one: 21 is "21st", but 11, 12 and 112 take "th".
    const struct {
        int64_t n;
        const char* text;
    } ordinals[] = {{1, "1st"}, {2, "2nd"}, {3, "3rd"}, {4, "4th"}, {11, "11th"}, {12, "12th"}, {21, "21st"}, {112, "112th"}, {0, "0th"}};
    for (const auto& o : ordinals) EXPECT_EQ(Steps::ordinal(o.n), o.text);
}

TEST(StepNames, Cases) {
    const struct {
        const char* address;
        const char* host;
    } hosts[] = {{"https://me:pw@Docs.Example.org:8443/a", "docs.example.org"}, {" http://www.example.com/x", "example.com"},
                 {"example.com/x", nullptr}, {"mailto:x@y", nullptr}};
    for (const auto& h : hosts) EXPECT_EQ(Steps::hostOf(std::string(h.address)), opt(h.host)) << h.address;
    EXPECT_EQ(Steps::hostOf(std::nullopt), std::nullopt);

    // The reading word must stand on its own after a single dot or underscore: "inbox_read"
    // passes, but "unread", "a__list" and the capitalised "plan.List" don't.
    const struct {
        const char* action;
        bool reads;
    } actions[] = {{"plan.list", true},   {"inbox_read", true},          {"plan.hygiene.report", false}, {"tv.guide", true},
                   {"a__list", false},    {"task.add", false},           {"plan.List", false},           {"bot.providers", true},
                   {"chat.messages", true}, {"unread", false}};
    for (const auto& a : actions) EXPECT_EQ(Steps::readsOnly(a.action), a.reads) << a.action;

    const struct {
        const char* name;
        const char* words;
    } tools[] = {{"list_issues", "List issues"}, {"getPullRequest", "Get pull request"}, {"repo..list__all", "Repo list all"}, {"_x_", "X"}};
    for (const auto& t : tools) EXPECT_EQ(Steps::toolWords(t.name), t.words) << t.name;

    ToolStep s{.id = "s", .icon = "other", .running = "r", .finished = "f"};
    s.toolName = "mcp__github__list_issues";
    EXPECT_EQ(Steps::connectorParts(s), (std::pair<std::string, std::string>{"github", "list_issues"}));
    // With the tool name cleared, the parts have to come from the first line of the title. Its
    // prefix may be in capitals and use dots, and the server name keeps its case.
    s.toolName.reset();
    s.title = "MCP.Linear.get_issue\nmore";
    EXPECT_EQ(Steps::connectorParts(s), (std::pair<std::string, std::string>{"Linear", "get_issue"}));
    s.title = "mcp___x__y";
    EXPECT_EQ(Steps::connectorParts(s), std::nullopt);

    EXPECT_EQ(Steps::skillName(std::string("plugin: pdf ")), "pdf");
    EXPECT_EQ(Steps::skillName(std::string("plugin:")), std::nullopt);
    // The effort note and later lines are not part of the name. A bare "Agent" is the tool's own
    // name, so it yields nothing.
    EXPECT_EQ(Steps::helperName(std::string("Fix the tests (high effort)\nmore")), "Fix the tests");
    EXPECT_EQ(Steps::helperName(std::string("Agent")), std::nullopt);
    // A result is a line that ends in a bracketed address, trailing spaces aside. The third line
    // has no brackets, which leaves 3 of 4.
    EXPECT_EQ(Steps::resultCount("a (https://x.y/1)\n b (http://z) \nc https://x\n(https://q)"), 3);
}

TEST(StepTextCuts, Cases) {
    EXPECT_EQ(Steps::cut(std::string("abcde"), 5), "abcde");
    EXPECT_EQ(Steps::cut(std::string("abcdef"), 5), "abcd…");
    // Four characters are kept to leave room for the ellipsis, and the space among them is
    // trimmed, so the result is shorter than the limit.
    EXPECT_EQ(Steps::cut(std::string("abc   def"), 5), "abc…");
    // Length is counted in characters as a reader sees them: three accented letters are 9 bytes
    // and 6 code points, yet fit a limit of 3.
    EXPECT_EQ(Steps::cut(std::string("e\xCC\x81" "e\xCC\x81" "e\xCC\x81"), 3), "e\xCC\x81" "e\xCC\x81" "e\xCC\x81");
    EXPECT_EQ(Steps::cut(std::nullopt, 5), std::nullopt);

    // A full stop ends the sentence when a space or the end of the text follows, so ".hidden file"
    // stays whole. An opening code fence is skipped, but an empty first line gives nothing, even
    // with text after it.
    const struct {
        const char* text;
        const char* sentence;
    } sentences[] = {{"Done. Next steps follow.", "Done."}, {".hidden file", ".hidden file"},
                     {"```swift\nlet x = 1. y\n```", "let x = 1."}, {"  one line \nsecond", "one line"},
                     {"\nlater", nullptr}, {"end.", "end."}};
    for (const auto& s : sentences) EXPECT_EQ(Steps::firstSentence(std::string(s.text)), opt(s.sentence)) << s.text;

    EXPECT_EQ(Steps::pieces(" a,b(c: d\te "), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(Steps::nameParts("plan..link_chat"), (std::vector<std::string>{"plan", "link", "chat"}));
    // The verdict is read from the start of the text, whatever its case or leading spaces; no text
    // counts as empty.
    EXPECT_EQ(Steps::verdictOf("  OK, fine"), AttemptVerdict::worked);
    EXPECT_EQ(Steps::verdictOf("Timeout(3s)"), AttemptVerdict::blocked);
    EXPECT_EQ(Steps::verdictOf(""), AttemptVerdict::empty);
}

TEST(StepTextValues, LooseJson) {
    using Value = AcpToolCard::Value;
    // Values are not converted between types: true is no number and 2.5 is no string. A blank
    // string counts as missing, and a null pointer is accepted as "no value".
    const Value text{std::string("  hi ")}, blank{std::string(" ")}, yes{true}, number{2.5};
    EXPECT_EQ(Steps::stringValue(&text), "hi");
    EXPECT_EQ(Steps::stringValue(&blank), std::nullopt);
    EXPECT_EQ(Steps::stringValue(&number), std::nullopt);
    EXPECT_EQ(Steps::boolValue(&yes), true);
    EXPECT_EQ(Steps::boolValue(&number), std::nullopt);
    EXPECT_EQ(Steps::doubleValue(&number), 2.5);
    EXPECT_EQ(Steps::doubleValue(&yes), std::nullopt);
    EXPECT_EQ(Steps::doubleValue(nullptr), std::nullopt);
    auto keys = Steps::keysBesidesBot({{"bot", text}, {"b", text}, {"a", yes}});
    // Sorted so that the check doesn't rest on the order in which the keys come back.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
