/*
 * Checks how a tool call gets its icon and its running and finished titles. The JSON of a call
 * goes through facts() into a ToolFacts, and step() derives a ToolStep from what is known so far.
 * The big table covers calls known from their first message; the tests after it merge a later
 * update and feed in overlong names. Since the titles are worked out from name, title, kind,
 * arguments and content together, a change to one rule can move rows that seem unrelated.
 */
#include "VeltoKit/worklog/StepTitles.h"

#include <gtest/gtest.h>

#include "VeltoKit/worklog/ToolStep.h"
#include "tests/VeltoKit/worklog/WorklogTesting.h"

using namespace velto::kit;
using velto::test::worklog::facts;

namespace {

// One call and the step it must give. The name is printed on failure, so it should tell the row
// apart from its neighbours.
struct TitleCase {
    const char* name;
    const char* call;  // the keys of a "tool_call" after its id
    const char* icon;
    const char* running;
    const char* finished;
    // Null means that the step must have no hub tool, not that the field goes unchecked.
    const char* veltoTool = nullptr;
    // Set when the call came through the hub's own server, even for a tool the table doesn't know:
    // "brand_new" has a door but no tool. A bare "Notify" is the reverse, with a tool but no door.
    const char* veltoDoor = nullptr;
};

// Known tool names win over the kind: BashOutput of kind execute reads "Checking on background
// work", not "Running a command". Where neither name nor kind settles it, the words come from the
// name, or from the title up to its colon: "fetch_logs: today" gives "Using fetch logs". For
// another server's tool the server is named, as in "Using github", and a call with nothing to go
// by is "Using a tool".
TEST(StepTitles, Cases) {
    // The raw strings need the j delimiter because some titles contain a bracket followed by a
    // quote, which would end a plain one. For skills, the folder above SKILL.md gives the name,
    // and a numbered folder is passed over when there is one above it: "skills/pdf/2/SKILL.md" is
    // pdf, but "2/SKILL.md" is 2. Reading by cat counts as using the skill's file; sed -i, a
    // redirect into it and grep stay plain commands.
    const TitleCase cases[] = {
        {"hub tool by its MCP name", R"j("name":"mcp__velto__task_add")j", "task", "Adding a task", "Added a task", "task_add", "task_add"},
        {"dotted MCP name", R"j("name":"mcp.velto-hub.chat_send")j", "chat", "Messaging a chat", "Messaged a chat", "chat_send", "chat_send"},
        {"unknown hub tool falls through", R"j("name":"mcp__velto__brand_new")j", "other", "Using velto", "Used velto", nullptr, "brand_new"},
        {"hub tool by title", R"j("title":"Velto: plan_read")j", "plan", "Reading the board", "Read the board", "plan_read", "plan_read"},
        {"hub tool by bare name, any case", R"j("name":"Notify")j", "notice", "Telling you", "Told you", "notify", nullptr},
        {"table name before a colon", R"j("title":"routine_run: nightly")j", "routine", "Running a routine", "Ran a routine", "routine_run", nullptr},
        {"skill file of the hub", R"j("name":"mcp__velto__skill_file","rawInput":{"skill":"me:pdf"})j", "skill", "Reading a file in skill pdf", "Read a file in skill pdf", "skill_file", "skill_file"},
        {"helper with effort", R"j("name":"Task","title":"Fix the tests (high effort)")j", "helper", "Helper: Fix the tests", "Helper finished: Fix the tests"},
        {"helper launched", R"j("name":"Agent","title":"Fix the tests","content":[{"type":"content","content":{"type":"text","text":"Async agent launched: 1"}}])j", "helper", "Helper: Fix the tests", "Helper started: Fix the tests"},
        {"helper without words", R"j("name":"Task","title":"Task")j", "helper", "Starting a helper", "Ran a helper"},
        {"check-in", R"j("name":"ScheduleWakeup")j", "other", "Scheduling a check-in", "Scheduled a check-in"},
        {"background output", R"j("name":"BashOutput","kind":"execute")j", "run", "Checking on background work", "Checked on background work"},
        {"background stop", R"j("name":"KillShell")j", "run", "Stopping background work", "Stopped background work"},
        {"monitor", R"j("name":"Monitor")j", "run", "Watching for a change", "Watched for a change"},
        {"message a helper", R"j("name":"SendMessage")j", "helper", "Messaging a helper", "Messaged a helper"},
        {"report back", R"j("name":"SubagentHandback")j", "helper", "Reporting back", "Reported back"},
        {"read a file", R"j("kind":"read","title":"Read","locations":[{"path":"/Users/me/src/app/main.c"}])j", "file", "Reading main.c", "Read main.c"},
        {"read no file", R"j("kind":"read","title":"Read")j", "file", "Reading files", "Read files"},
        {"read a titled file", "\"kind\":\"read\",\"title\":\"read_file: docs/a.md\\nmore\"", "file", "Reading a.md", "Read a.md"},
        {"skill by cat", R"j("kind":"execute","title":"x","rawInput":{"command":"cat ~/.skills/pdf/SKILL.md"})j", "skill", "Reading skill pdf", "Read skill pdf"},
        {"skill file read", R"j("kind":"read","title":"x","locations":[{"path":"/home/me/skills/pdf/2/SKILL.md"}])j", "skill", "Reading skill pdf", "Read skill pdf"},
        {"numbered folder at the top", R"j("kind":"read","title":"x","locations":[{"path":"2/SKILL.md"}])j", "skill", "Reading skill 2", "Read skill 2"},
        {"skill edited by sed", R"j("kind":"execute","title":"x","rawInput":{"command":"sed -i 's/a/b/' s/pdf/SKILL.md"})j", "run", "Running a command", "Ran a command"},
        {"skill written", R"j("kind":"execute","title":"x","rawInput":{"command":"echo x > s/pdf/SKILL.md"})j", "run", "Running a command", "Ran a command"},
        {"skill read by grep", R"j("kind":"execute","title":"x","rawInput":{"command":"grep a s/pdf/SKILL.md"})j", "run", "Running a command", "Ran a command"},
        {"Skill tool", R"j("name":"Skill","rawInput":{"skill":"plugin:pdf"})j", "skill", "Using skill pdf", "Used skill pdf"},
        {"Skill tool without skill", R"j("name":"Skill")j", "skill", "Using a skill", "Used a skill"},
        {"web search by name", R"j("name":"WebSearch","kind":"fetch")j", "web", "Searching the web", "Searched the web"},
        {"web search by title", R"j("title":"Web Search for x")j", "web", "Searching the web", "Searched the web"},
        {"fetch", R"j("kind":"fetch","title":"get")j", "web", "Reading a page", "Read a page"},
        {"listing", R"j("kind":"read","title":"List /tmp")j", "file", "Listing files", "Listed files"},
        {"search", R"j("kind":"search","title":"grep")j", "file", "Searching files", "Searched files"},
        {"edit", R"j("kind":"edit","title":"Edit","locations":[{"path":"src/x.cpp"}])j", "edit", "Editing x.cpp", "Edited x.cpp"},
        {"move", R"j("kind":"move","title":"mv")j", "edit", "Changing files", "Changed files"},
        {"execute", R"j("kind":"execute","title":"npm test")j", "run", "Running a command", "Ran a command"},
        {"mode", R"j("kind":"switch_mode","title":"plan")j", "other", "Changing mode", "Changed mode"},
        {"todo without kind", R"j("name":"TodoWrite")j", "plan", "Updating the plan", "Updated the plan"},
        {"todo of kind other", R"j("name":"todo_update","kind":"other")j", "plan", "Updating the plan", "Updated the plan"},
        {"tool search", R"j("name":"ToolSearch")j", "other", "Looking up tools", "Looked up tools"},
        {"plain name", R"j("name":"do_the_thing")j", "other", "Using do the thing", "Used do the thing"},
        {"other server", R"j("name":"mcp__github__create_issue")j", "other", "Using github", "Used github"},
        {"name from the title", R"j("title":"fetch_logs: today")j", "other", "Using fetch logs", "Used fetch logs"},
        {"nothing at all", R"j("kind":"other")j", "other", "Using a tool", "Used a tool"},
    };
    for (const auto& c : cases) {
        // The prefix ends in a comma and the closing brace is added here, so a row's call must
        // hold at least one key and no outer braces.
        const ToolFacts f = facts(std::string(R"j({"sessionUpdate":"tool_call","toolCallId":"c1",)j") + c.call + "}");
        const ToolStep s = f.step();
        EXPECT_EQ(s.icon, c.icon) << c.name;
        EXPECT_EQ(s.running, c.running) << c.name;
        // The finished title is not just the past tense of the running one. A helper whose content
        // says "Async agent launched" is still at work when its call ends, so it reads "Helper
        // started" instead of "Helper finished".
        EXPECT_EQ(s.finished, c.finished) << c.name;
        // The pointer is tested before a string is built from it, as a null one can't be turned
        // into a std::string.
        EXPECT_EQ(s.veltoTool, c.veltoTool ? std::optional<std::string>(c.veltoTool) : std::nullopt) << c.name;
        EXPECT_EQ(s.veltoDoor, c.veltoDoor ? std::optional<std::string>(c.veltoDoor) : std::nullopt) << c.name;
    }
}

TEST(StepTitles, TitlesChangeAsTheCallBecomesKnown) {
    // With no name or kind yet, the title stands in for the tool's name, hence the odd "Using
    // Working".
    auto f = facts(R"j({"sessionUpdate":"tool_call","toolCallId":"c1","title":"Working"})j");
    EXPECT_EQ(f.step().running, "Using Working");
    // The update brings just the kind, yet that outranks the title. Titles must therefore be read
    // from step() again after a merge, not kept from before.
    f.merge(velto::test::worklog::update(R"j({"sessionUpdate":"tool_call_update","toolCallId":"c1","kind":"execute"})j"));
    EXPECT_EQ(f.step().running, "Running a command");
}

TEST(StepTitles, LongWordsAreCutAtCharacters) {
    // The name is 61 characters long and is cut to 48, with no ellipsis added.
    std::string longSkill(60, 'x');
    longSkill += "\xC3\xA9";
    const auto f = facts(R"j({"sessionUpdate":"tool_call","toolCallId":"c1","name":"Skill","rawInput":{"skill":")j" + longSkill + R"j("}})j");
    EXPECT_EQ(f.step().running, "Using skill " + std::string(48, 'x'));

    std::string description;
    for (int i = 0; i < 90; ++i) description += "e\xCC\x81";  // one character each
    const auto h = facts(R"j({"sessionUpdate":"tool_call","toolCallId":"c1","name":"Task","title":")j" + description + R"j("})j");
    // The limit is 80 characters, and each one here takes 3 bytes, so 240 of the 270 bytes remain.
    // Counting bytes or code points would cut sooner and could part a letter from its accent.
    EXPECT_EQ(h.step().running, "Helper: " + description.substr(0, 80 * 3));
}

}  // namespace
