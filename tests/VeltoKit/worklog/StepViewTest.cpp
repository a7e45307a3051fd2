/*
 * Checks the line that is shown for a tool step. The JSON keys of a call become a ToolStep,
 * Steps::view turns that and a StepContext into a StepView, and shape() flattens the view into one
 * string that a table row can hold. Calls through the hub are changed by hand after parsing,
 * because their card and display are set on the step itself. The last tests cover the words
 * derived from a view, the cache that reuses lines, and the wording of schedules.
 */
#include "VeltoKit/worklog/StepView.h"

#include <gtest/gtest.h>

#include "tests/VeltoKit/worklog/WorklogTesting.h"

using namespace velto;
using namespace velto::kit;
using velto::test::worklog::facts;

namespace {

// The line of the call the JSON keys describe (after its id), done unless a status says otherwise.
StepView lineOf(const std::string& keys, const char* status = "completed") {
    // The raw string ends with the quote that opens the status value; the next piece closes it and
    // adds a comma. So keys must not be empty and must not end in a comma.
    const ToolStep step = facts(R"({"sessionUpdate":"tool_call","toolCallId":"c1","status":")" + std::string(status) + "\"," + keys + "}").step();
    // The context is empty, so the words have to come from the step alone.
    return Steps::view(step, StepContext{});
}

// The order is kind, icon, live, done, subject, tail, chips, pill, lock words, with "headline"
// slipped in before the last when set. A missing subject, tail or pill shows as "-", which keeps
// it apart from an empty one. Chips show their text but not their tone, so tones need a check of
// their own.
std::string shape(const StepView& v) {
    std::string chips;
    for (const auto& c : v.chips) chips += (chips.empty() ? "" : ",") + c.text;
    return rawValue(v.kind) + "|" + v.icon + "|" + v.live + "|" + v.done + "|" + v.subject.value_or("-") + "|" + v.tail.value_or("-") +
           "|" + chips + "|" + v.pill.value_or("-") + (v.headline ? "|headline" : "") + "|" + v.lockWords;
}

std::string results(int n) {
    std::string out;
    // The backslash is doubled so that the text holds the JSON escape for a line break; a real one
    // would not be valid inside a JSON string. The address in brackets at the end is what makes a
    // line count as a result.
    for (int i = 0; i < n; ++i) out += "- r" + std::to_string(i) + " (https://example.org/" + std::to_string(i) + ")\\n";
    return out;
}

std::string textContent(const std::string& t) {
    // The text is pasted in without escaping, so callers must pass it as it may stand inside a
    // JSON string.
    return R"("content":[{"type":"content","content":{"type":"text","text":")" + t + R"("}}])";
}

TEST(StepLines, Cases) {
    // Longer than a quoted query may be: the line keeps 79 characters and an ellipsis, 80 in
    // total.
    const std::string longQuery(100, 'q');
    // A few rows show one rule beating another. A connector call with an address among its
    // arguments is shown as a web page, not as a connector. A failed search shows no result count
    // although its content holds three. Routes are read once a call has finished: "tried: a:
    // blocked | b: ok" adds the chip "2nd route", the pill and the headline, while the same kind
    // of report in a running call changes nothing.
    const struct {
        const char* name;
        std::string keys;
        const char* status;
        std::string line;
    } cases[] = {
        {"read splits", R"("kind":"read","title":"Read","locations":[{"path":"/a/Notes.md"}])", "completed",
         "read|file|Reading|Read|Notes.md|-||-|Reading a file"},
        {"read files unsplit", R"("kind":"read","title":"Read")", "completed", "read|file|Reading files|Read files|-|-||-|Reading files"},
        {"edit splits", R"("kind":"edit","title":"Edit","locations":[{"path":"x.cpp"}])", "completed", "edit|edit|Editing|Edited|x.cpp|-||-|Editing a file"},
        {"search kind", R"("kind":"search","title":"grep")", "completed", "search|file|Searching files|Searched files|-|-||-|Searching files"},
        {"listing kind", R"("kind":"read","title":"List dir")", "completed", "search|file|Listing files|Listed files|-|-||-|Listing files"},
        {"run plain", R"("kind":"execute","title":"Reading x")", "completed", "run|run|Running a command|Ran a command|-|-||-|Running a command"},
        {"search query from title", R"("name":"WebSearch","title":"Search \"sunrise times\"")" + std::string(",") + textContent(results(12)), "completed",
         "web|web|Searching the web for|Searched the web for|\u201Csunrise times\u201D|-|12 results|Web|Searching the web"},
        {"search one result", R"("name":"WebSearch","title":"x","rawInput":{"query":"q"},)" + textContent(results(1)), "completed",
         "web|web|Searching the web for|Searched the web for|\u201Cq\u201D|-|1 result|Web|Searching the web"},
        {"failed search", R"("name":"WebSearch","title":"x","rawInput":{"query":")" + longQuery + R"("},)" + textContent(results(3)), "failed",
         "web|web|Searching the web for|Searched the web for|\u201C" + std::string(79, 'q') + "\u2026\u201D|-||Web|Searching the web"},
        {"connector", R"("name":"mcp__github__list_issues","title":"x")", "completed",
         "connector|connector|Using connector|Used connector|github|-|List issues|Connector|headline|Using a tool"},
        {"connector with an address", R"("name":"mcp__github__list_issues","title":"x","rawInput":{"url":"https://www.GitHub.com/x"})", "completed",
         "web|web|Reading|Read|github.com|-||Web|Reading a page"},
        {"page without address", R"("kind":"fetch","title":"get it")", "completed", "web|web|Reading a page|Read a page|-|-||Web|Reading a page"},
        {"page by title", R"("kind":"fetch","title":"Fetch https://docs.example.org/a")", "failed", "web|web|Reading|Couldn't read|docs.example.org|-||Web|Reading a page"},
        {"helper", R"j("name":"Task","title":"Fix the tests (high effort)")j", "completed",
         "helper|helper|Helper:|Helper finished:|Fix the tests|-||Helper|Running a helper"},
        {"helper without words", R"("name":"Task","title":"Task")", "completed", "helper|helper|Starting a helper|Ran a helper|-|-||Helper|Starting a helper"},
        {"skill", R"("name":"Skill","rawInput":{"skill":"me:pdf"})", "completed", "skill|skill|Using skill|Used skill|pdf|-||Skill|Using a skill"},
        {"tool with routes", R"("kind":"execute","title":"fetch",)" + textContent("tried: a: blocked | b: ok"), "completed",
         "run|run|Running a command|Ran a command|-|-|2nd route|Tool|headline|Running a command"},
        {"running tool ignores routes", R"("kind":"execute","title":"fetch",)" + textContent("tried: a: ok"), "in_progress",
         "run|run|Running a command|Ran a command|-|-||-|Running a command"},
    };
    for (const auto& c : cases) EXPECT_EQ(shape(lineOf(c.keys, c.status)), c.line) << c.name;
}

TEST(StepLines, HubToolLines) {
    // A hub tool without wording of its own shows its name as words, the same for live and done:
    // frob_widget becomes "Frob widget". Its lock words then fall back to the general "Asking
    // Velto to make a change".
    const struct {
        const char* name;
        std::string keys;
        const char* status;
        std::string line;
    } cases[] = {
        {"plain result waiting for a yes", R"("name":"mcp__velto__velto_do","rawInput":{},)" +
             textContent("It needs the user's yes first (approval 0123abcd-ef)") ,
         "completed", "velto|other|Asking Velto to make a change|Asked Velto to make a change|-|-||Velto|Asking Velto to make a change"},
        {"lead with colon and no name", R"("name":"mcp__velto__frob_widget")", "completed", "velto|other|Frob widget|Frob widget|-|-||Velto|Asking Velto to make a change"},
        {"ask kind", R"("name":"mcp__velto__ask_approval")", "failed", "ask|approval|Asking for your OK|Couldn't ask for your OK|-|-||Velto|Asking for your OK"},
    };
    for (const auto& c : cases) EXPECT_EQ(shape(lineOf(c.keys, c.status)), c.line) << c.name;

    // A connector action through the hub's tool, with its card action and a route report.
    ToolStep step = facts(R"({"sessionUpdate":"tool_call","toolCallId":"c1","status":"completed","name":"mcp__velto__velto_do",)" +
                          textContent("tried: a: ok") + "}").step();
    // The card's action outranks the tool that carried it: the call was velto_do, but
    // "github__create_issue" makes it a connector line with the subject github and the chip
    // "Create issue". The route chip follows that one.
    step.card = AcpToolCard{.action = "github__create_issue"};
    const StepView connector = Steps::view(step, StepContext{});
    EXPECT_EQ(shape(connector), "connector|connector|Using connector|Used connector|github|-|Create issue,1st route|Connector|headline|Using a connector");
    ASSERT_TRUE(connector.attempts);
    // A connector action that has gone through carries no card; the same step gets one below while
    // it waits for a yes.
    EXPECT_FALSE(connector.card);
    // The new content replaces the route report, so the route chip goes too. The bracketed
    // approval id marks the step as waiting, which moves it to the velto kind and changes the verb
    // to asking.
    step.contents = {AcpToolContent::text("It needs the user's yes (approval 0123abcd). More words.")};
    const StepView waiting = Steps::view(step, StepContext{});
    EXPECT_EQ(shape(waiting), "velto|connector|Asking to use connector|Asked to use connector|github|-|Create issue|Velto|Using a connector");
    EXPECT_EQ(waiting.approvalId, "0123abcd");
    ASSERT_TRUE(waiting.card);
    EXPECT_EQ(waiting.card->kind, "connector.used");
    // Failure wins over waiting, though the text still names an approval: the id is dropped so
    // that nobody is asked to approve a dead call. The first sentence of the text becomes the note
    // and "More words." is left out.
    step.failed = true;
    const StepView failed = Steps::view(step, StepContext{});
    EXPECT_EQ(failed.kind, StepKind::connector);
    EXPECT_EQ(failed.done, "Couldn't use connector");
    EXPECT_EQ(failed.approvalId, std::nullopt);
    EXPECT_EQ(failed.note, "It needs the user's yes (approval 0123abcd).");

    // A hub card with six chips, one empty: four shown, the card mirrors them after the tail.
    ToolStep carded{.id = "c2", .icon = "task", .running = "r", .finished = "f"};
    // The door is enough to make this a hub line, even with no hub tool set.
    carded.veltoDoor = "velto_do";
    carded.display = VeltoCard{.kind = "routine.saved", .icon = "routine", .title = "Saved:", .subject = "Nightly",
                               .chips = std::vector<VeltoCard::Chip>{{"a", {}}, {"", {}}, {"b", {}}, {"c", {}}, {"d", {}}, {"e", {}}},
                               .href = "#/routines"};
    // The empty chip is dropped before the limit of four applies, so a, b, c and d remain and e is
    // lost.
    const StepView hub = Steps::view(carded, StepContext{});
    EXPECT_EQ(shape(hub), "velto|routine|Saved:|Saved:|Nightly|-|a,b,c,d|Velto|Asking Velto to make a change");
    ASSERT_TRUE(hub.card);
    // The card loses the colon that the line keeps, since the line runs on into the subject:
    // "Saved: Nightly".
    EXPECT_EQ(hub.card->title, "Saved");
    EXPECT_EQ(hub.card->kind, "routine.saved");
    EXPECT_EQ(hub.card->chips->size(), 4u);
    EXPECT_EQ(hub.line(), "Saved: Nightly");
    // Without a subject the colon would lead nowhere, so the line drops it as well.
    carded.display->subject.reset();
    EXPECT_EQ(Steps::view(carded, StepContext{}).done, "Saved");
}

TEST(StepLines, DerivedWords) {
    // The tail is set but empty and must not leave a trailing space in the line.
    StepView v{.id = "s", .live = "Reading", .done = "Read", .subject = "a.md", .tail = "", .running = true};
    EXPECT_EQ(v.line(), "Reading a.md");
    v.running = false;
    v.chips = {{"2nd route", CardTone::ok}};
    EXPECT_EQ(v.pillWords(), "a.md");
    // The chip joins the pill words once the view has attempts, and an empty list is enough.
    // Before that, "2nd route" is taken for an ordinary chip and left out.
    v.attempts = std::vector<Attempt>{};
    EXPECT_EQ(v.pillWords(), "a.md · 2nd route");
    v.subject.reset();
    EXPECT_EQ(v.line(), "Read");
}

TEST(StepViewCache, ReusesALineWhileItsStepIsUnchanged) {
    StepViewCache cache;
    int asked = 0;
    StepContext counting;
    // Counts how often a line is really built: the role action below names a bot, so building it
    // asks for that name once.
    counting.botName = [&](const std::string& b) {
        ++asked;
        return b;
    };
    ToolStep step{.id = "c1", .icon = "other", .running = "r", .finished = "f"};
    step.veltoDoor = "velto_do";
    step.card = AcpToolCard{.action = "bot.role.set", .args = std::map<std::string, AcpToolCard::Value>{{"bot", AcpToolCard::Value{std::string("b")}}}};
    const StepView first = cache.view(step, counting);
    EXPECT_EQ(asked, 1);
    // The cache compares the step and not the context. A bot that gets a new name therefore
    // doesn't refresh a held line by itself.
    EXPECT_EQ(cache.view(step, StepContext{}), first);  // another context, the held line
    EXPECT_EQ(asked, 1);
    // The id is the same, but the output differs, and that must be enough to build the line again.
    step.output = "more";
    cache.view(step, counting);
    EXPECT_EQ(asked, 2);
}

}  // namespace

namespace {

TEST(StepContextScheduleWords, TriggersAndOtherObjects) {
    using Value = AcpToolCard::Value;
    // Days 1 to 5 together are worded as "Every weekday" instead of being listed, and the 24-hour
    // "09:30" becomes "9:30 AM". Day numbers are doubles, as the loose JSON value holds them.
    const StepContext::Trigger days = {{"kind", Value{std::string("days")}},
                                       {"days", Value{Value::Array{Value{1.0}, Value{2.0}, Value{3.0}, Value{4.0}, Value{5.0}}}},
                                       {"at", Value{std::string("09:30")}}};
    EXPECT_EQ(StepContext::scheduleWords(days), "Every weekday at 9:30 AM");
    // A project path is shortened to its last folder, here "site".
    const StepContext::Trigger event = {{"kind", Value{std::string("event")}}, {"event", Value{std::string("task.added")}},
                                        {"project", Value{std::string("/Users/me/src/site")}}};
    EXPECT_EQ(StepContext::scheduleWords(event), "When a task is added in site");
    // A trigger without a kind still gets a sentence, so the caller needs no special case for it.
    EXPECT_EQ(StepContext::scheduleWords({{"name", Value{std::string("x")}}}), "On a trigger this app doesn't know yet");
}

}  // namespace
