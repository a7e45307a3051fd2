/*
 * Turns one tool step of a bot into a Draft, a worded row with icon, lead, name, chips and link,
 * or into nothing when the step is one that gets no row. The draft function tries its sources in
 * order: the step's own display card, a card inside the result, then wording built from the action
 * and its arguments. When no action is known, the shape of the result alone decides. The builders
 * share Inputs, which brings arguments, parsed result and context together. Lookups accept null
 * objects, so a missing piece leaves a field empty instead of stopping the row.
 */
#include "VeltoKit/worklog/HubToolSteps.h"

#include <algorithm>
#include <unordered_set>

#include "Platform/foundation/Utf8.h"
#include "VeltoKit/worklog/HubToolWords.h"
#include "VeltoKit/worklog/StepAttempts.h"
#include "VeltoKit/worklog/StepText.h"
#include "VeltoKit/worklog/WorkRegex.h"

namespace velto::kit::Steps {
namespace {

using Object = JsonValue::Object;
using Array = JsonValue::Array;
using Names = std::unordered_set<std::string_view>;

// The icon words a card may bring along; kindWord replaces others.
const Names& kindWords() {
    static const Names n = {"routine", "task",    "ask",  "approval", "chat",     "bot",    "skill", "connector",
                            "setting", "idea",    "computer", "board", "notify", "memory", "other"};
    return n;
}

// Names that draft drops without a row. They are checked against the door and again against the
// action sent through velto_do, so one entry covers both routes. The match is exact: an underscore
// spelling doesn't cover a dotted one.
const Names& readingDoors() {
    static const Names n = {"project_plan", "project_parts", "velto_find", "velto_read",    "velto_tools",  "chats_list",
                            "chat_read",    "tasks_list",    "task_read",  "approvals_list", "approval_check", "asked",
                            "machines_read", "skills_list",  "skill_read", "skill_file",    "plan_read",    "routine_list",
                            "memory_recall", "ask_check",    "computer_controls"};
    return n;
}

// Dropped by draft in the same two places. "task_add" is not in the list, which leaves it to the
// "task.add" branch of actionWording.
const Names& planAndTaskDoors() {
    static const Names n = {"plan_add", "plan_update", "task_start", "task_handback"};
    return n;
}

// The counterpart for steps with a display card, which are judged by the card's kind and not by a
// door name.
const Names& planAndTaskKinds() {
    static const Names n = {"plan.added", "plan.updated", "plan.merged", "task.started", "task.handedback"};
    return n;
}

// A missing or unknown icon becomes "other", so a Draft made from a card carries only words from
// the set above.
std::string kindWord(const std::optional<std::string>& icon) {
    return icon && kindWords().contains(*icon) ? *icon : "other";
}

// A null object and a missing key both give null, which lets callers chain lookups without
// checking each level. The pointer leads into the object and is good only while that object lives
// unchanged.
const JsonValue* member(const Object* o, const char* key) {
    if (!o) return nullptr;
    auto it = o->find(key);
    return it == o->end() ? nullptr : &it->second;
}

std::optional<std::string> text(const Object* o, const char* key) { return stringValue(member(o, key)); }

// Null also when the key holds something other than an object.
const Object* objectAt(const Object* o, const char* key) {
    const JsonValue* v = member(o, key);
    return v ? std::get_if<Object>(&v->value) : nullptr;
}

// The first option that is set, in the order written: none, "b", "c" gives "b". The arguments are
// all evaluated before the fold runs, so later lookups happen even when an earlier one has a
// value. An empty string counts as set.
template <class... T>
std::optional<std::string> firstOf(std::optional<T>... options) {
    std::optional<std::string> out;
    ((out = out ? out : options), ...);
    return out;
}

// What a call gave back: its text, and that text read as an object or a list.
struct Result {
    std::string text;
    std::optional<JsonValue> json;
    // This and list return pointers into json, so they must not outlive the Result. At most one of
    // them is non-null, and both are null for plain prose.
    const Object* object() const { return json ? std::get_if<Object>(&json->value) : nullptr; }
    const Array* list() const { return json ? std::get_if<Array>(&json->value) : nullptr; }
};

Result resultOf(const ToolStep& step) {
    Result r;
    std::string joined;
    // A line break is added only once there is text before it, so empty leading parts leave no
    // blank lines: "", "a", "b" becomes "a" and "b" on two lines.
    for (const auto& t : step.texts()) joined += (joined.empty() ? "" : "\n") + t;
    r.text = std::string(platform::trimWhitespace(joined));
    r.json = jsonOf(r.text);
    return r;
}

// Reads a card that the result itself carries. "card" is tried only when "display" is not an
// object; a display object without a title ends the search. With no card returned, the caller goes
// on to its own wording.
std::optional<Draft> resultCard(const Result& result) {
    const Object* card = objectAt(result.object(), "display");
    if (!card) card = objectAt(result.object(), "card");
    if (!card) return std::nullopt;
    auto title = text(card, "title");
    if (!title) return std::nullopt;
    Draft d{.icon = kindWord(text(card, "icon")), .lead = *title, .name = text(card, "subject")};
    // Only links starting with "#/" are kept. Any other href is left out while the rest of the
    // card stays.
    if (auto href = text(card, "href"); href && href->starts_with("#/")) d.href = href;
    d.kind = text(card, "kind");
    if (const JsonValue* chips = member(card, "chips"))
        if (const auto* list = std::get_if<Array>(&chips->value))
            for (const auto& e : *list) {
                const auto* o = std::get_if<Object>(&e.value);
                // An element that isn't an object arrives here as null and is skipped like a chip
                // without text.
                auto t = text(o, "text");
                if (!t) continue;
                // Stays unset when the tone is missing or not a string; the chip is still added.
                std::optional<CardTone> tone;
                if (const JsonValue* tv = member(o, "tone"))
                    if (const auto* s = std::get_if<std::string>(&tv->value)) tone = cardToneFromRaw(*s);
                d.chips.push_back({*t, tone});
            }
    return d;
}

// Folds two cases into one empty answer: no match at all, and a match whose group took no part.
std::optional<std::string> capture(const worklog::Regex& r, std::string_view text) {
    auto m = r.find(text);
    if (!m || !m->groups[0]) return std::nullopt;
    return m->groups[0];
}

// Finds a chat id in prose such as "(id 0a1b…)": exactly 36 lowercase hex digits or hyphens right
// after "(id ". The closing bracket isn't required.
const worklog::Regex& chatIdPattern() {
    static const worklog::Regex r(R"(\(id ([0-9a-f-]{36}))");
    return r;
}

// What the wording builders read from. It holds a pointer and references, so the arguments, result
// and context must outlive it; it is made for one call and not kept.
struct Inputs {
    const Object* args;  // null when read from a plain result
    const Result& result;
    const StepContext& context;
    // The name for the "bot" argument, worked out once in draft; unset when the call named no bot.
    std::optional<std::string> botName;

    std::optional<std::string> arg(const char* key) const { return text(args, key); }
    const JsonValue* argValue(const char* key) const { return member(args, key); }
    // Without a lookup in the context the bot's own value is shown as it is.
    std::string displayName(const std::string& bot) const { return context.botName ? context.botName(bot) : bot; }
};

// Takes each value from the result first and from the arguments second, except for whether the
// routine is new. That rests on the arguments alone: a call without "id" or "routineId" adds one,
// even though the result may then carry the new id.
Draft routineSave(const Inputs& in) {
    const Object* r = in.result.object();
    const auto id = firstOf(text(r, "id"), in.arg("id"), in.arg("routineId"));
    const bool isNew = !in.arg("id") && !in.arg("routineId");
    const auto bot = firstOf(text(r, "bot"), in.arg("bot"));
    const Object* trigger = objectAt(r, "trigger");
    if (!trigger) trigger = objectAt(in.args, "trigger");
    Draft d{.icon = "routine"};
    if (trigger)
        if (auto w = triggerWords(*trigger, in.context)) d.chips.push_back({*w, std::nullopt});
    if (bot) d.chips.push_back({in.displayName(*bot), std::nullopt});
    // Tests for the key and not for a value: a project key in the result wins even when it holds
    // null, so the argument can't bring back a project the result has cleared.
    if (auto p = projectChip(r && r->contains("project") ? member(r, "project") : in.argValue("project"))) d.chips.push_back(*p);
    // Null arguments mean nothing tells adding from changing, so the lead says neither.
    d.lead = in.args ? (isNew ? "Added routine" : "Changed routine") : "Saved routine";
    d.kind = "routine.saved";
    d.name = firstOf(text(r, "name"), in.arg("name"));
    d.href = routineLink(id);
    return d;
}

// Works from the result alone as well, as plainResult needs: the result's "routineId" is preferred
// for the link, and the arguments only fill in.
Draft routineRun(const Inputs& in) {
    const Object* r = in.result.object();
    Draft d{.icon = "routine", .lead = "Ran a routine now"};
    if (auto outcome = text(r, "outcome")) d.chips.push_back(outcomeChip(*outcome));
    d.kind = "routine.ran";
    d.href = routineLink(firstOf(text(r, "routineId"), in.arg("routineId"), in.arg("id")));
    return d;
}

Draft chatStart(const Inputs& in) {
    // The name runs to the first full stop: "Started a chat with Scout. …" gives "Scout". A name
    // that contains a full stop is cut there.
    static const worklog::Regex started(R"(^Started a chat with ([^.]+)\.)");
    Draft d{.icon = "chat", .lead = "Started a chat with"};
    // The bot argument wins; the sentence is read only when there was none, as when the call comes
    // from plainResult.
    d.name = in.botName ? in.botName : capture(started, in.result.text);
    if (auto id = capture(chatIdPattern(), in.result.text)) d.href = chatLink(*id);
    d.note = cut(firstLine(in.arg("text")), 120);
    d.kind = "chat.started";
    return d;
}

Draft chatSend(const Inputs& in) {
    // The group is lazy but may hold full stops, so "Sent. Bot 2.5 reads it" gives "Bot 2.5".
    static const worklog::Regex sent(R"(^Sent\. (.+?) reads it)");
    Draft d{.icon = "chat"};
    // The lead and the name change together: "Messaged" needs a reader to follow it, while "Sent a
    // message" still reads well when botName is unset.
    if (auto reader = capture(sent, in.result.text)) {
        d.lead = "Messaged";
        d.name = reader;
    } else {
        d.lead = "Sent a message";
        d.name = in.botName;
    }
    if (auto id = firstOf(in.arg("chat_id"), in.arg("chatId"), capture(chatIdPattern(), in.result.text))) d.href = chatLink(*id);
    d.note = cut(firstLine(firstOf(in.arg("text"), in.arg("message"))), 120);
    d.kind = "chat.sent";
    return d;
}

// Adds the chip, note and link that bot.hello and bot.test share. The result's own "outcome" comes
// first. Otherwise it is derived from the test status, where "pass" gives "works" and any other
// status gives "no". A status such as "skipped" without a "word" therefore has an outcome but no
// word, and gets no chip.
void botCheck(Draft& d, const Inputs& in) {
    const Object* r = in.result.object();
    std::optional<std::string> status;
    // Only the first computer's test is looked at. A missing or differently shaped value at any
    // level just leaves status unset.
    if (const JsonValue* computers = member(r, "computers"))
        if (const auto* list = std::get_if<Array>(&computers->value); list && !list->empty())
            if (const auto* first = std::get_if<Object>(&list->front().value))
                if (const JsonValue* s = member(objectAt(first, "test"), "status"))
                    if (const auto* st = std::get_if<std::string>(&s->value)) status = *st;
    std::optional<std::string> outcome;
    if (const JsonValue* o = member(r, "outcome"); o && std::holds_alternative<std::string>(o->value))
        outcome = std::get<std::string>(o->value);
    else if (status)
        outcome = *status == "pass" ? "works" : "no";
    std::optional<std::string> word = text(r, "word");
    if (!word) {
        // "Passed" needs a passing test status; an outcome of "works" reported without one reads
        // "Works".
        if (outcome == "works") word = status == "pass" ? "Passed" : "Works";
        else if (status == "fail") word = "Failed";
    }
    if (word) d.chips.push_back(checkChip(*word, outcome));
    d.note = text(r, "sentence");
    d.href = botLink(in.argValue("bot"));
}

// Splits the name at double underscores: "mail__send_now" gives "mail" as the connector and
// "send_now" for the chip. Single underscores stay inside their part, and a name with nothing to
// split gets no chip.
Draft connectorTool(std::string_view raw) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = raw.find("__", from);
        parts.emplace_back(raw.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        // The last piece is pushed before the loop ends, so parts has at least one entry and
        // parts[0] exists.
        if (at == std::string_view::npos) break;
        from = at + 2;
    }
    Draft d{.icon = "connector", .lead = "Used connector", .name = parts[0]};
    d.href = "#/library?section=connectors";
    d.kind = "connector.used";
    if (parts.size() >= 2) d.chips.push_back({toolWords(joinWords(parts, 1)), std::nullopt});
    return d;
}

// The wording for an action without a branch of its own. It needs both spellings: raw for the
// double underscore, the title table and the icon, normal for the kind.
Draft otherAction(const Inputs& in, const std::string& raw, const std::string& normal) {
    if (raw.find("__") != std::string::npos) return connectorTool(raw);
    const Object* r = in.result.object();
    // Arguments that name the thing come before the result's name, then longer texts, and the
    // bot's name last.
    const auto subject = firstOf(in.arg("name"), in.arg("title"), in.arg("skill"), in.arg("server"), text(r, "name"),
                                 in.arg("text"), in.arg("question"), in.botName);
    Draft d;
    auto done = doneTitles().find(raw);
    d.lead = done != doneTitles().end() ? done->second : actionWords(raw);
    if (subject) d.lead += ":";
    d.name = cut(subject, 80);
    // Goes by the start of the raw name, so "skill_pin" and "skills.sync" both get the skill icon.
    d.icon = raw.starts_with("skill")                                 ? "skill"
             : raw.starts_with("tool") || raw.starts_with("connector") ? "connector"
             : raw.starts_with("bot")                                 ? "bot"
             : raw.starts_with("routine")                             ? "routine"
             : raw.starts_with("chat")                                ? "chat"
                                                                      : "other";
    if (auto p = projectChip(in.argValue("project"))) d.chips.push_back(*p);
    // When the bot's name already serves as the subject, a chip would show it twice.
    if (in.botName && in.botName != subject) d.chips.push_back({*in.botName, std::nullopt});
    d.note = cut(text(r, "detail"), 160);
    d.kind = normal;
    return d;
}

// Branches are tested on the name with underscores turned into dots, so "task_add" and "task.add"
// take the same one. A double underscore turns into two dots, matches no branch and reaches
// otherAction, which splits the raw name.
Draft actionWording(const Inputs& in, const std::string& raw) {
    std::string normal = raw;
    std::replace(normal.begin(), normal.end(), '_', '.');
    const Object* r = in.result.object();
    auto simple = [&](const char* lead, const char* icon, const char* kind, std::optional<std::string> name) {
        return Draft{.icon = icon, .lead = lead, .name = std::move(name), .kind = std::string(kind)};
    };
    if (normal == "routine.save") return routineSave(in);
    if (normal == "routine.run") return routineRun(in);
    if (normal == "routine.toggle") {
        // "enabled" wins whenever the key is present, whatever it holds; "on" is read only when it
        // is absent.
        const JsonValue* flag = in.args && in.args->contains("enabled") ? in.argValue("enabled") : in.argValue("on");
        const auto on = boolValue(flag);
        // Three cases, not two: an unreadable or missing flag gives "Switched", so the row doesn't
        // claim a direction it can't know.
        Draft d = simple(!on ? "Switched a routine" : *on ? "Turned on a routine" : "Turned off a routine", "routine",
                         "routine.toggled", text(r, "name"));
        d.href = routineLink(firstOf(in.arg("id"), in.arg("routineId")));
        return d;
    }
    if (normal == "routine.remove") {
        Draft d = simple("Removed a routine", "routine", "routine.removed", text(r, "name"));
        // Leads to the list of routines, not to the one just removed.
        d.href = "#/routines";
        return d;
    }
    if (normal == "chat.start") return chatStart(in);
    if (normal == "chat.send") return chatSend(in);
    if (normal == "chat.stop") {
        Draft d = simple("Stopped a reply in a chat", "chat", "chat.stopped", std::nullopt);
        if (auto id = firstOf(in.arg("chat_id"), in.arg("chatId"))) d.href = chatLink(*id);
        return d;
    }
    if (normal == "task.add") {
        Draft d = simple("Added a task", "task", "task.added", firstOf(in.arg("title"), text(r, "title")));
        if (auto due = in.arg("due")) d.chips.push_back({"Due " + *due, std::nullopt});
        if (auto p = projectChip(in.argValue("project"))) d.chips.push_back(*p);
        // The id of a new task can come only from the result; task.update takes it from the
        // "task_id" argument.
        d.href = taskLink(text(r, "id"));
        return d;
    }
    if (normal == "task.update") {
        Draft d = simple("Updated a task", "task", "task.updated", firstOf(in.arg("title"), text(r, "title")));
        d.href = taskLink(in.arg("task_id"));
        return d;
    }
    if (normal == "ask.user") {
        const JsonValue* info = in.argValue("informational");
        // Accepts the text "true" beside the boolean. Comparing the optional with true makes an
        // unset flag count as asking.
        const bool told = boolValue(info) == true || (info && std::get_if<std::string>(&info->value) &&
                                                      std::get<std::string>(info->value) == "true");
        Draft d = simple(told ? "Told you" : "Asked you", "ask", told ? "ask.told" : "ask.asked", cut(in.arg("question"), 120));
        d.href = "#/inbox";
        if (told) d.note = cut(in.arg("what_happened"), 160);
        return d;
    }
    if (normal == "ask.approval") {
        Draft d = simple("Asked for your OK:", "approval", "ask.approval", cut(in.arg("what"), 110));
        d.href = "#/inbox";
        return d;
    }
    if (normal == "plan.merge") return simple("Merged board items", "board", "plan.merged", cut(firstLine(in.result.text), 100));
    if (normal == "plan.link.chat") return simple("Linked this chat to a board item", "board", "plan.linked", std::nullopt);
    if (normal == "notice.post") return simple("Posted a notice", "idea", "notice.posted", cut(firstOf(in.arg("title"), in.arg("text")), 100));
    if (normal == "machine.job") return simple("Ran a job on", "computer", "machine.job", firstOf(in.arg("machine"), in.arg("computer")));
    if (normal == "machine.power")
        return simple("Changed the power of", "computer", "machine.power", firstOf(in.arg("machine"), in.arg("computer")));
    if (normal == "bot.create") {
        const Object* bot = objectAt(r, "bot");
        Draft d = simple("Made bot", "bot", "bot.made", firstOf(text(bot, "name"), in.arg("name")));
        std::vector<std::string> names;
        // Provider before model. One that is missing is left out, so names holds none, one or two
        // entries.
        for (const char* k : {"provider", "model"})
            if (auto t = text(bot, k)) names.push_back(*t);
        d.chips = nameChips(names);
        d.href = botLink(member(bot, "id"));
        return d;
    }
    if (normal == "bot.update") {
        const Object* bot = objectAt(r, "bot");
        Draft d = simple("Changed bot", "bot", "bot.changed", firstOf(text(bot, "name"), in.botName));
        auto keys = in.args ? keysBesidesBot(*in.args) : std::vector<std::string>{};
        // Sorting before the cut makes the three kept keys independent of the arguments' order:
        // "voice", "name", "model", "avatar" leaves "avatar", "model", "name".
        std::sort(keys.begin(), keys.end());
        if (keys.size() > 3) keys.resize(3);
        d.chips = toolChips(keys);
        // The bot argument is used only when the result's bot has no "id" key.
        d.href = bot && bot->contains("id") ? botLink(member(bot, "id")) : botLink(in.argValue("bot"));
        return d;
    }
    if (normal == "bot.role.set") {
        Draft d = simple("Set", "bot", "bot.role", in.botName);
        auto role = in.arg("role");
        // The tail completes the sentence: "Set Scout as the writer bot", or "Set Scout a role"
        // when no role was given.
        d.tail = role ? "as the " + *role + " bot" : "a role";
        d.href = botLink(in.argValue("bot"));
        return d;
    }
    if (normal == "bot.hello" || normal == "bot.test") {
        Draft d = normal == "bot.hello" ? simple("Checked", "bot", "bot.hello", in.botName) : simple("Tested", "bot", "bot.test", in.botName);
        botCheck(d, in);
        return d;
    }
    if (normal == "skill.add" || normal == "skill.import") {
        Draft d = simple(normal == "skill.add" ? "Added skill" : "Brought in skill", "skill", "skill.added",
                         firstOf(in.arg("name"), in.arg("source"), in.arg("skill")));
        d.tail = "to the library";
        // The name may really be the source or skill argument, and the link is then built from
        // that same text. Without any of them it leads to the skills section.
        d.href = d.name ? skillLink(*d.name) : "#/library?section=skills";
        return d;
    }
    if (normal == "skill.reach") {
        Draft d = simple("Gave skill", "skill", "skill.given", firstOf(in.arg("skill"), text(objectAt(r, "skill"), "name")));
        std::vector<std::string> names;
        for (const auto& b : botList(in.argValue("bots"))) names.push_back(in.displayName(b));
        // An empty list of names is worded as a skill for every bot.
        d.tail = names.empty() ? "to every bot" : "to " + namesWords(names);
        if (d.name) d.href = skillLink(*d.name);
        return d;
    }
    if (normal == "skill.native") {
        // Only a flag that reads as false counts as taking the skill out; an unset one is worded
        // as putting it in.
        const bool took = boolValue(in.argValue("on")) == false;
        Draft d = simple(took ? "Took skill" : "Put skill", "skill", "skill.native", in.arg("skill"));
        d.tail = std::string(took ? "out of " : "in ") + (in.botName ? *in.botName + "'s own app" : "the bot's own app");
        if (auto s = in.arg("skill")) d.href = skillLink(*s);
        return d;
    }
    if (normal == "tool.give" || normal == "tool.add") {
        const bool give = normal == "tool.give";
        Draft d = simple(give ? "Gave tool" : "Added tool", "connector", give ? "tool.given" : "tool.added",
                         firstOf(in.arg("server"), text(r, "name")));
        // A tool given without a known bot name gets no tail, whereas an added one has a fixed
        // tail.
        if (give) {
            if (in.botName) d.tail = "to " + *in.botName;
        } else {
            d.tail = "to the library";
        }
        d.href = "#/library?section=connectors";
        // The detail is read only from a result that is a list. The name fallback above needs an
        // object, so a single result can't supply both.
        if (const Array* list = in.result.list(); list && !list->empty())
            if (const auto* first = std::get_if<Object>(&list->front().value)) d.note = text(first, "detail");
        return d;
    }
    if (normal == "settings.set") {
        const auto key = in.arg("key");
        // Without a key the name stays unset and the lead stands alone.
        Draft d = simple("Changed setting", "setting", "setting.changed", key ? std::optional(settingWords(*key)) : std::nullopt);
        if (auto v = valueWords(in.argValue("value"))) d.chips.push_back({*v, std::nullopt});
        d.href = "#/settings";
        return d;
    }
    if (normal == "idea.post") return simple("Sent you an idea:", "idea", "idea.sent", cut(in.arg("text"), 120));
    return otherAction(in, raw, normal);
}

// Works out what a step did from its result alone, for a velto_do step whose action isn't known.
// The tests run in order and the first that fits words the row; when none fits there is no row.
std::optional<Draft> plainResult(const ToolStep& step, const Result& result, const StepContext& context) {
    static const Object none;
    const Object* r = result.object();
    // Only routineSave tells these two apart: null arguments read "Saved routine", while an empty
    // object would read "Added routine".
    const Inputs noArgs{nullptr, result, context, std::nullopt};
    const Inputs emptyArgs{&none, result, context, std::nullopt};
    auto isString = [&](const char* k) {
        const JsonValue* v = member(r, k);
        return v && std::holds_alternative<std::string>(v->value);
    };
    // All three parts are needed to take an object for a routine. A trigger of JSON null doesn't
    // count, and such a result goes on to the tests below.
    if (const JsonValue* trigger = member(r, "trigger");
        isString("name") && trigger && !std::holds_alternative<std::nullptr_t>(trigger->value) && isString("instruction"))
        return routineSave(noArgs);
    if (isString("routineId") && isString("outcome")) return routineRun(emptyArgs);
    if (const Object* bot = objectAt(r, "bot")) {
        if (const JsonValue* n = member(bot, "name"); n && std::holds_alternative<std::string>(n->value)) {
            Draft d{.icon = "bot", .lead = "Saved bot", .name = std::get<std::string>(n->value)};
            d.kind = "bot.saved";
            d.href = botLink(member(bot, "id"));
            return d;
        }
    }
    // This prefix and the next ask for less than the builders' patterns, so a sentence that
    // continues differently still gets its row, only without a name.
    if (result.text.starts_with("Started a chat with ")) return chatStart(emptyArgs);
    if (result.text.starts_with("Sent. ")) return chatSend(emptyArgs);
    // Matches "Needs the user's yes … (approval 1a2b3c4d)" in any letter case, with no other
    // opening bracket in between and an id of at least eight characters. Only the match matters;
    // the id isn't used.
    static const worklog::Regex needsYes(R"((?i)needs the user's yes[^(]*\(approval ([0-9a-f-]{8,})\))");
    // The words stay neutral because nothing tells which change was asked for.
    if (step.failed || needsYes.search(result.text)) return Draft{.icon = "other", .lead = "Asked Velto to make a change"};
    return std::nullopt;
}

}  // namespace

// Looked up by the raw action name without turning underscores into dots, so a spelling is found
// only if it is listed. Names not found are worded by actionWords.
const std::map<std::string, std::string, std::less<>>& doneTitles() {
    static const std::map<std::string, std::string, std::less<>> titles = {
        {"jobsearch_search_save", "Saved a job search"},
        {"jobsearch_leads_add", "Saved job leads"},
        {"bring_in_apply", "Brought in copies of your setup"},
        {"bring.apply", "Brought in copies of your setup"},
        {"bot.import.apply", "Copied into a bot's own setup"},
        {"approval_use", "Used your yes"},
        {"approval.use", "Used your yes"},
        {"project_add", "Added a project"},
        {"project.add", "Added a project"},
        {"secret_ask", "Asked you for a secret"},
        {"secret.ask", "Asked you for a secret"},
        {"secret_run", "Ran a command with a saved secret"},
        {"secret.run", "Ran a command with a saved secret"},
        {"plan.file.load", "Loaded the plan file"},
        {"plan.file.undo", "Undid the plan file load"},
    };
    return titles;
}

std::optional<Draft> draft(const ToolStep& step, const StepContext& context) {
    if (step.display) {
        const VeltoCard& card = *step.display;
        // A step with a display card never reaches the door checks below, so only the card's kind
        // can silence it here.
        if (planAndTaskKinds().contains(card.kind)) return std::nullopt;
        Draft d{.icon = kindWord(card.icon), .lead = card.title, .name = card.subject};
        d.chips = card.chips.value_or(std::vector<VeltoCard::Chip>{});
        if (card.href && card.href->starts_with("#/")) d.href = card.href;
        d.kind = card.kind;
        return d;
    }
    if (!step.veltoDoor) return std::nullopt;
    const std::string& door = *step.veltoDoor;
    if (readingDoors().contains(door) || planAndTaskDoors().contains(door)) return std::nullopt;
    // Joining and parsing the texts waits until the door has passed the filter.
    const Result result = resultOf(step);
    std::optional<std::string> action;
    // With velto_do the real action sits on the step's card; any other door is the action itself.
    if (door == "velto_do") {
        if (step.card) action = step.card->action;
    } else {
        action = door;
    }
    if (!action) {
        if (auto card = resultCard(result)) return card;
        return plainResult(step, result, context);
    }
    // Repeats the name checks because velto_do kept the action out of sight of the first ones. For
    // other doors only readsOnly adds something new.
    if (readingDoors().contains(*action) || planAndTaskDoors().contains(*action) || readsOnly(*action)) return std::nullopt;
    if (auto card = resultCard(result)) return card;
    // Stands in when the card has no arguments, so args is not null on this route and routineSave
    // can tell adding from changing. It is static because Inputs keeps just a pointer.
    static const Object noArgs;
    const Object* args = step.card && step.card->args ? &*step.card->args : &noArgs;
    std::optional<std::string> botName;
    if (auto bot = text(args, "bot")) botName = context.botName ? context.botName(*bot) : *bot;
    return actionWording(Inputs{args, result, context, botName}, *action);
}

}  // namespace velto::kit::Steps
