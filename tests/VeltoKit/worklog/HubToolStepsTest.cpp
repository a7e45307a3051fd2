/*
 * Builds finished calls of the hub's tool by hand, turns each into a draft row with Steps::draft
 * and compares the row, flattened to one line of text, with the expected line. A call carries up
 * to three sources: a door, a card with action and args, and a result that is JSON or plain words.
 * The two tables check which source wins for each part of a row and which calls get no row. Bot
 * names and trigger words come from a fixed StepContext, so a row depends on the call alone.
 */
#include "VeltoKit/worklog/HubToolSteps.h"

#include <gtest/gtest.h>

#include "tests/VeltoKit/worklog/WorklogTesting.h"

using namespace velto;
using namespace velto::kit;

namespace {

// A finished call of the hub's tool through `door`, with its card (JSON, may be empty) and result text.
ToolStep call(const char* door, const char* cardJson, const char* result, bool failed = false) {
    // No expected row shows r or f, so a draft's words have to come from the door, card and result
    // and not from the step's own two texts.
    ToolStep s{.id = "s", .icon = "other", .running = "r", .finished = "f"};
    s.veltoDoor = door;
    s.failed = failed;
    // An empty string leaves the card unset, which is a different case from a card without args:
    // the "plain" rows below rely on it.
    if (*cardJson) {
        auto card = platform::json::decodeWith<AcpToolCard>(cardJson, [](const platform::json::Obj& o) { return AcpToolCard::read(o); });
        // An EXPECT and not an ASSERT, since gtest's ASSERT macros return without a value and
        // can't be used in a function that returns one. The check after it keeps a card that
        // failed to read from being used.
        EXPECT_TRUE(card.ok()) << cardJson;
        if (card) s.card = card.value();
    }
    if (*result) s.contents = {AcpToolContent::text(result)};
    return s;
}

// Flattens a draft to icon, lead, name, tail, chips, href, note and kind with bars between them. A
// part that is absent shows as "-", while no chips at all leave an empty place, so
// "Nightly|-||#/routines" has a name, no tail, no chips and a link.
std::string shape(const std::optional<Steps::Draft>& d) {
    if (!d) return "none";
    std::string chips;
    // Chips are joined by commas with the tone in brackets when there is one: a bad "a" and a
    // toneless "b" give "a(bad),b".
    for (const auto& c : d->chips) chips += (chips.empty() ? "" : ",") + c.text + (c.tone ? "(" + rawValue(*c.tone) + ")" : "");
    return d->icon + "|" + d->lead + "|" + d->name.value_or("-") + "|" + d->tail.value_or("-") + "|" + chips + "|" +
           d->href.value_or("-") + "|" + d->note.value_or("-") + "|" + d->kind.value_or("-");
}

// Stands in for what the app knows about bots and times. The answers are built from the input, so
// an expected row shows which id or trigger was passed on: b1 becomes "Bot b1".
StepContext context() {
    StepContext c;
    c.botName = [](const std::string& id) { return "Bot " + id; };
    c.when = [](const StepContext::Trigger& t) -> std::optional<std::string> {
        auto kind = t.find("kind");
        // A trigger of kind days gives "every days". The text is read without a check, so a kind
        // used in these tables has to be text.
        return kind != t.end() ? std::optional<std::string>("every " + *kind->second.text()) : std::nullopt;
    };
    return c;
}

// One call and the line that shape has to give for its draft; "none" stands for no draft. The name
// is printed when the comparison fails.
struct DraftCase {
    const char* name;
    ToolStep step;
    const char* draft;
};

TEST(HubToolSteps, ActionRows) {
    // The result outranks the args where both name a thing: task add links to t9 and not to "arg",
    // and bot create shows Scout. A toggle needs a real boolean, so the text "true" in enabled
    // gives the neutral "Switched", even with a true "on" beside it. The informational flag of a
    // question does count as text. Changed bot fields become chips in alphabetical order, three at
    // most, so zeta is left out. An empty bot list for a skill means every bot, and four bots are
    // worded as two names and "2 more".
    const DraftCase cases[] = {
        {"toggle by card action", call("velto_do", R"({"action":"routine_toggle","args":{"id":"r 1","enabled":false}})", R"({"name":"Nightly"})"),
         "routine|Turned off a routine|Nightly|-||#/routines?routine=r%201|-|routine.toggled"},
        {"toggle by door", call("routine_toggle", R"({"args":{"routineId":"r1","on":true}})", ""),
         "routine|Turned on a routine|-|-||#/routines?routine=r1|-|routine.toggled"},
        {"toggle with a string flag", call("velto_do", R"({"action":"routine.toggle","args":{"enabled":"true","on":true}})", ""),
         "routine|Switched a routine|-|-||#/routines|-|routine.toggled"},
        {"remove", call("routine_remove", "", R"({"name":"Old"})"), "routine|Removed a routine|Old|-||#/routines|-|routine.removed"},
        {"chat stop", call("chat_stop", R"({"args":{"chatId":"c/1"}})", ""), "chat|Stopped a reply in a chat|-|-||#/chat/c%2F1|-|chat.stopped"},
        {"task add", call("task_add", R"({"args":{"title":"Fix","due":"Friday","project":"/src/my-app","id":"arg"}})", R"({"id":"t9"})"),
         "task|Added a task|Fix|-|Due Friday,My App|#/tasks?task=t9|-|task.added"},
        {"task update", call("task_update", R"({"args":{"task_id":"t1"}})", R"({"title":"Later"})"),
         "task|Updated a task|Later|-||#/tasks?task=t1|-|task.updated"},
        {"ask told", call("ask_user", R"({"args":{"informational":"true","question":"Q","what_happened":"It broke"}})", ""),
         "ask|Told you|Q|-||#/inbox|It broke|ask.told"},
        {"ask asked", call("ask_user", R"({"args":{"informational":false,"question":"Q","what_happened":"x"}})", ""),
         "ask|Asked you|Q|-||#/inbox|-|ask.asked"},
        {"approval", call("ask_approval", R"({"args":{"what":"Deploy"}})", ""), "approval|Asked for your OK:|Deploy|-||#/inbox|-|ask.approval"},
        {"merge", call("velto_do", R"({"action":"plan_merge"})", "  Merged 3 items\nmore"), "board|Merged board items|Merged 3 items|-||-|-|plan.merged"},
        {"link chat", call("velto_do", R"({"action":"plan_link_chat"})", ""), "board|Linked this chat to a board item|-|-||-|-|plan.linked"},
        {"notice", call("notice_post", R"({"args":{"text":"Heads up"}})", ""), "idea|Posted a notice|Heads up|-||-|-|notice.posted"},
        {"machine job", call("machine_job", R"({"args":{"computer":"mini"}})", ""), "computer|Ran a job on|mini|-||-|-|machine.job"},
        {"machine power", call("machine_power", R"({"args":{"machine":"mini"}})", ""), "computer|Changed the power of|mini|-||-|-|machine.power"},
        {"bot create", call("velto_do", R"({"action":"bot.create","args":{"name":"arg"}})", R"({"bot":{"name":"Scout","provider":"openai","model":"big","id":"b1"}})"),
         "bot|Made bot|Scout|-|Openai,Big|#/bots?bot=b1|-|bot.made"},
        {"bot update", call("velto_do", R"({"action":"bot.update","args":{"bot":"b2","zeta":1,"alpha":2,"model_name":3,"beta":4}})", ""),
         "bot|Changed bot|Bot b2|-|Alpha,Beta,Model name|#/bots?bot=b2|-|bot.changed"},
        {"bot role", call("velto_do", R"({"action":"bot.role.set","args":{"bot":"b1","role":"reviewer"}})", ""),
         "bot|Set|Bot b1|as the reviewer bot||#/bots?bot=b1|-|bot.role"},
        {"bot role without role", call("velto_do", R"({"action":"bot.role.set","args":{"bot":"b1"}})", ""),
         "bot|Set|Bot b1|a role||#/bots?bot=b1|-|bot.role"},
        {"bot hello", call("velto_do", R"({"action":"bot.hello","args":{"bot":"b1"}})", R"({"computers":[{"test":{"status":"pass"}}],"sentence":"All good"})"),
         "bot|Checked|Bot b1|-|Passed(ok)|#/bots?bot=b1|All good|bot.hello"},
        {"bot test failing", call("velto_do", R"({"action":"bot.test","args":{"bot":"b1"}})", R"({"computers":[{"test":{"status":"fail"}}]})"),
         "bot|Tested|Bot b1|-|Failed(warn)|#/bots?bot=b1|-|bot.test"},
        {"bot test worded", call("velto_do", R"({"action":"bot.test"})", R"({"outcome":"works","word":"Fine"})"),
         "bot|Tested|-|-|Fine(ok)|-|-|bot.test"},
        {"skill add", call("velto_do", R"({"action":"skill_add","args":{"source":"pdf tools"}})", ""),
         "skill|Added skill|pdf tools|to the library||#/library?section=skills&skill=pdf%20tools|-|skill.added"},
        {"skill import without name", call("velto_do", R"({"action":"skill.import"})", ""),
         "skill|Brought in skill|-|to the library||#/library?section=skills|-|skill.added"},
        {"skill reach", call("velto_do", R"({"action":"skill.reach","args":{"skill":"pdf","bots":["a","b","c","d"]}})", ""),
         "skill|Gave skill|pdf|to Bot a, Bot b and 2 more||#/library?section=skills&skill=pdf|-|skill.given"},
        {"skill reach everyone", call("velto_do", R"({"action":"skill.reach","args":{"bots":[]}})", R"({"skill":{"name":"x"}})"),
         "skill|Gave skill|x|to every bot||#/library?section=skills&skill=x|-|skill.given"},
        {"skill native off", call("velto_do", R"({"action":"skill.native","args":{"skill":"pdf","on":false,"bot":"b1"}})", ""),
         "skill|Took skill|pdf|out of Bot b1's own app||#/library?section=skills&skill=pdf|-|skill.native"},
        {"skill native on", call("velto_do", R"({"action":"skill.native","args":{}})", ""),
         "skill|Put skill|-|in the bot's own app||-|-|skill.native"},
        {"tool give", call("velto_do", R"({"action":"tool.give","args":{"server":"github","bot":"b1"}})", R"([{"detail":"Needs a sign-in"}])"),
         "connector|Gave tool|github|to Bot b1||#/library?section=connectors|Needs a sign-in|tool.given"},
        {"tool add", call("velto_do", R"({"action":"tool_add"})", R"({"name":"linear"})"),
         "connector|Added tool|linear|to the library||#/library?section=connectors|-|tool.added"},
        {"setting true", call("velto_do", R"({"action":"settings.set","args":{"key":"updates.everyHours","value":true}})", ""),
         "setting|Changed setting|Every hours|-|On|#/settings|-|setting.changed"},
        {"setting number", call("velto_do", R"({"action":"settings.set","args":{"key":"k","value":2.5}})", ""),
         "setting|Changed setting|K|-|2.5|#/settings|-|setting.changed"},
        {"setting long text", call("velto_do", R"({"action":"settings.set","args":{"value":"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"}})", ""),
         "setting|Changed setting|-|-|xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx…|#/settings|-|setting.changed"},
        {"idea", call("velto_do", R"({"action":"idea.post","args":{"text":"Try it"}})", ""), "idea|Sent you an idea:|Try it|-||-|-|idea.sent"},
    };
    const StepContext c = context();
    // The draft is compared as text, so a mismatch prints both rows in full and the differing part
    // can be read off.
    for (const auto& k : cases) EXPECT_EQ(shape(Steps::draft(k.step, c)), k.draft) << k.name;
}

// Covers where a row comes from when there is a choice: a card on the step, a card inside the
// result, the action, the door, or nothing but the shape of the result. It also holds the calls
// that are to give no row.
TEST(HubToolSteps, SectionsAndSources) {
    // Without a card this door gives "Added a task", so the expected row proves that the step's
    // own display is taken first.
    ToolStep carded = call("task_add", "", "");
    // The icon rocket and the outside link are there to be turned away: the row falls back to the
    // icon "other" and has no link, while title, subject and the toned chip pass through.
    carded.display = VeltoCard{.kind = "custom", .icon = "rocket", .title = "Launched", .subject = "v2",
                               .chips = std::vector<VeltoCard::Chip>{{"fast", CardTone::ok}}, .href = "https://x"};
    // A card whose kind is a plan's gives no row at all, although the door alone would have given
    // one.
    ToolStep planCard = call("task_add", "", "");
    planCard.display = VeltoCard{.kind = "plan.merged", .icon = "board", .title = "Merged"};
    // Reading calls and plan doors give no row, whatever their card or result says. A card in the
    // result beats the action but needs a title; without one the action is used. Of its chips, one
    // without text is dropped and one with the tone "BAD" loses the tone. A routineId in the args
    // makes a save a change, its absence an addition. With no card on the call, the result's shape
    // decides: name, trigger and instruction make a routine, but a null trigger does not.
    const DraftCase cases[] = {
        {"hub card, odd icon and outside link", carded, "other|Launched|v2|-|fast(ok)|-|-|custom"},
        {"hub card of a plan kind", planCard, "none"},
        {"reading door", call("approval_check", R"({"action":"routine.toggle"})", ""), "none"},
        {"reading action", call("velto_do", R"({"action":"chats_list"})", ""), "none"},
        {"plan door", call("plan_add", "", R"({"display":{"title":"x"}})"), "none"},
        {"reading word", call("weather_check", "", ""), "none"},
        {"unknown door", call("weather_forecast", R"({"args":{"city":"Oslo"}})", ""), "other|Weather forecast|-|-||-|-|weather.forecast"},
        {"result card wins over the action", call("velto_do", R"({"action":"routine.remove"})",
                                                   R"({"card":{"title":"Gone","icon":"routine","href":"#/routines","kind":"k","chips":[{"text":"a","tone":"bad"},{"text":"b","tone":"BAD"},{"x":1}]}})"),
         "routine|Gone|-|-|a(bad),b|#/routines|-|k"},
        {"result card without title", call("velto_do", R"({"action":"routine.remove"})", R"({"display":{"icon":"x"},"name":"Old"})"),
         "routine|Removed a routine|Old|-||#/routines|-|routine.removed"},
        {"connector action", call("velto_do", R"({"action":"github__create_issue"})", ""),
         "connector|Used connector|github|-|Create issue|#/library?section=connectors|-|connector.used"},
        {"no verb, with subject", call("velto_do", R"({"action":"frobnicate_widget","args":{"title":"Big","bot":"b1","project":"/p/web"}})", R"({"detail":"d"})"),
         "other|Frobnicate widget:|Big|-|Web,Bot b1|-|d|frobnicate.widget"},
        {"done title", call("velto_do", R"({"action":"secret_run","args":{"bot":"b1"}})", ""), "other|Ran a command with a saved secret:|Bot b1|-||-|-|secret.run"},
        {"verb action", call("velto_do", R"({"action":"skill.remove","args":{"skill":"pdf"}})", ""), "skill|Removed skill:|pdf|-||-|-|skill.remove"},
        // 4.1 to 4.4
        {"routine save new", call("routine_save", R"({"args":{"name":"N","trigger":{"kind":"days"},"bot":"b1","project":"/p/app"}})", R"({"id":"r9"})"),
         "routine|Added routine|N|-|every days,Bot b1,App|#/routines?routine=r9|-|routine.saved"},
        {"routine save change", call("routine_save", R"({"args":{"routineId":"r1"}})", R"({"name":"From result","project":null})"),
         "routine|Changed routine|From result|-||#/routines?routine=r1|-|routine.saved"},
        {"routine run", call("routine_run", R"({"args":{"id":"r2"}})", R"({"outcome":"failed"})"),
         "routine|Ran a routine now|-|-|Failed(bad)|#/routines?routine=r2|-|routine.ran"},
        {"chat start by bot", call("chat_start", R"({"args":{"bot":"b1","text":"  Hello there\nmore"}})", "Started a chat with Ann. (id 0123abcd-0123-4567-89ab-0123456789ab)"),
         "chat|Started a chat with|Bot b1|-||#/chat/0123abcd-0123-4567-89ab-0123456789ab|Hello there|chat.started"},
        {"chat start by text", call("chat_start", R"({"args":{}})", "Started a chat with Ann. Done"), "chat|Started a chat with|Ann|-||-|-|chat.started"},
        {"chat send read", call("chat_send", R"({"args":{"chatId":"c1","message":"Hi"}})", "Sent. Ann reads it soon"), "chat|Messaged|Ann|-||#/chat/c1|Hi|chat.sent"},
        {"chat send", call("chat_send", R"({"args":{"bot":"b1"}})", "ok"), "chat|Sent a message|Bot b1|-||-|-|chat.sent"},
        // 6
        {"plain routine", call("velto_do", "", R"({"name":"Nightly","trigger":{"kind":"days"},"instruction":"x","id":"r3","bot":"b1"})"),
         "routine|Saved routine|Nightly|-|every days,Bot b1|#/routines?routine=r3|-|routine.saved"},
        {"plain routine with a null trigger", call("velto_do", "", R"({"name":"Nightly","trigger":null,"instruction":"x"})"), "none"},
        {"plain run", call("velto_do", "", R"({"routineId":"r4","outcome":"running"})"), "routine|Ran a routine now|-|-|Running|#/routines?routine=r4|-|routine.ran"},
        {"plain bot", call("velto_do", "", R"({"bot":{"name":"Scout","id":"b7"}})"), "bot|Saved bot|Scout|-||#/bots?bot=b7|-|bot.saved"},
        {"plain chat send", call("velto_do", "", "Sent. Ann reads it"), "chat|Messaged|Ann|-||-|-|chat.sent"},
        {"plain chat start", call("velto_do", "", "Started a chat with Bo."), "chat|Started a chat with|Bo|-||-|-|chat.started"},
        {"plain failed", call("velto_do", "", "whatever", true), "other|Asked Velto to make a change|-|-||-|-|-"},
        {"plain waiting for a yes", call("velto_do", "", "This NEEDS the user's yes first (approval 0123abcd)"), "other|Asked Velto to make a change|-|-||-|-|-"},
        {"plain nothing", call("velto_do", "", "whatever"), "none"},
        {"plain card", call("velto_do", "", R"({"display":{"title":"Done it","icon":"memory"}})"), "memory|Done it|-|-||-|-|-"},
    };
    // The same context as in the first table, so trigger chips read "every days" and bot ids "Bot
    // b1" here too.
    const StepContext c = context();
    // Where the result is plain words, names and ids are cut out of the sentence: "Sent. Ann reads
    // it soon" gives Ann, and the id in brackets after "Started a chat with" gives the link. A bot
    // in the args comes before the name in the sentence. A failed call, or one that still needs
    // the user's yes in any case of letters, gets the general row without a kind.
    for (const auto& k : cases) EXPECT_EQ(shape(Steps::draft(k.step, c)), k.draft) << k.name;

    // No door is set, so this is not a call of the hub's tool and has no draft, not even the
    // general row.
    ToolStep other{.id = "s", .icon = "run", .running = "r", .finished = "f"};
    EXPECT_EQ(Steps::draft(other, c), std::nullopt);
}

}  // namespace
