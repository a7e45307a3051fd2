/*
 * Builds the view of a step: its words split into verb, subject and tail, with chips, pill, lock
 * words and, for hub steps, a card. Steps::view derives a kind from the icon and title, makes a
 * base view, then refines it along one branch: hub draft, skill, web search, helper, connector or
 * web page. Many branches recognise a step by its exact title and cut the subject off the end, so
 * they rely on the wording set in StepTitles.cpp. StepViewCache keeps each result by step id and
 * builds it again when the step has changed.
 */
#include "VeltoKit/worklog/StepView.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/routines/RoutineTrigger.h"
#include "VeltoKit/worklog/HubToolSteps.h"
#include "VeltoKit/worklog/StepAttempts.h"
#include "VeltoKit/worklog/StepText.h"
#include "VeltoKit/worklog/StepTitles.h"
#include "VeltoKit/worklog/WorkRegex.h"

namespace velto::kit {

// Joins words, subject and tail with single blanks. Missing and empty parts are skipped, so no
// double or trailing blank comes from them.
std::string StepView::line() const {
    std::string out;
    for (const std::string* part : {&words(), subject ? &*subject : nullptr, tail ? &*tail : nullptr}) {
        if (!part || part->empty()) continue;
        if (!out.empty()) out += ' ';
        out += *part;
    }
    return out;
}

// The first chip is added only for a step with attempts; on other steps the chips stay out of the
// pill.
std::string StepView::pillWords() const {
    std::string out = subject ? *subject : done;
    if (attempts && !chips.empty()) out += " · " + chips.front().text;
    return out;
}

// Writes the trigger out as JSON and reads it back as a RoutineTrigger, so the wording comes from
// that type's own plainWords. A trigger that can't be read that way gives none.
std::optional<std::string> StepContext::scheduleWords(const Trigger& trigger) {
    platform::json::Ordered object = platform::json::Ordered::object();
    for (const auto& [key, value] : trigger) object[key] = value.toJson();
    auto read = platform::json::decodeWith<RoutineTrigger>(platform::json::text(object),
                                                           [](const platform::json::Obj& o) { return RoutineTrigger::read(o); });
    if (!read) return std::nullopt;
    return read->plainWords([](const std::string& project) { return RoutineTrigger::shortProjectName(project); });
}

// The reference points into the cache entry. When the same id comes back with a changed step, that
// entry is overwritten, so copy the view if the old one is still needed.
const StepView& StepViewCache::view(const ToolStep& step, const StepContext& context) {
    auto it = held_.find(step.id);
    if (it != held_.end() && it->second.step == step) return it->second.view;
    StepView v = Steps::view(step, context);
    if (it != held_.end()) {
        it->second = Held{step, std::move(v)};
        return it->second.view;
    }
    return held_.emplace(step.id, Held{step, std::move(v)}).first->second.view;
}

namespace Steps {
namespace {

// Counts graphemes, not bytes. Every length handed to dropLast and dropFirst must be counted this
// way, or names beyond plain ASCII would be cut at the wrong place.
std::size_t chars(std::string_view s) { return platform::graphemeCount(s); }

// The text without its last `count` characters; empty when it is shorter.
std::string dropLast(std::string_view text, std::size_t count) {
    const std::size_t n = chars(text);
    if (count >= n) return {};
    return std::string(platform::graphemePrefix(text, n - count));
}

std::string dropFirst(std::string_view text, std::size_t count) {
    return std::string(text.substr(platform::graphemePrefix(text, count).size()));
}

// Kinds without a pill here may still get one in view, which sets "Connector" and "Tool" itself.
std::optional<std::string> pillOf(StepKind kind) {
    switch (kind) {
    case StepKind::skill: return "Skill";
    case StepKind::velto:
    case StepKind::ask: return "Velto";
    case StepKind::web: return "Web";
    case StepKind::helper: return "Helper";
    default: return std::nullopt;
    }
}

std::string joinedTexts(const ToolStep& step) {
    std::string out;
    for (const auto& t : step.texts()) out += (out.empty() ? "" : "\n") + t;
    return out;
}

void addRouteChip(std::vector<VeltoCard::Chip>& chips, const std::optional<std::vector<Attempt>>& attempts) {
    if (!attempts) return;
    if (auto chip = routeChip(*attempts)) chips.push_back(*chip);
}

// Words a hub step from its draft. A connector call that went through gets the connector look and
// returns early; everything else, including a connector call still waiting for approval, gets the
// hub look and a card.
StepView hubLine(const ToolStep& step, StepView p, const Draft& d, const std::string& texts) {
    // Captures the approval's id from the output: "Needs the user's yes first (approval 1a2b3c4d)"
    // gives "1a2b3c4d". The id must have at least eight hex digits or dashes.
    static const worklog::Regex needsYes(R"((?i)needs the user's yes[^(]*\(approval ([0-9a-f-]{8,})\))");
    std::optional<std::string> approval;
    if (!step.failed)
        if (auto m = needsYes.find(texts)) approval = m->groups[0];
    // A failed step explains itself with the first sentence of its output, which takes the place
    // of the draft's note.
    const std::optional<std::string> note = step.failed ? cut(firstSentence(texts), 160) : d.note;
    const StepTitles* doRow = hubToolRow("velto_do");
    const std::string fallback = doRow ? doRow->running : "";
    const bool connector = d.kind == "connector.used";
    if (connector && !approval) {
        p.kind = StepKind::connector;
        p.icon = "connector";
        p.live = "Using connector";
        p.done = step.failed ? "Couldn't use connector" : "Used connector";
        p.subject = d.name;
        p.attempts = step.isDone ? attemptsOf(texts) : std::nullopt;
        p.chips = d.chips;
        addRouteChip(p.chips, p.attempts);
        p.href = d.href;
        p.note = note;
        p.lockWords = lockPhrase(d.lead, fallback);
        p.headline = true;
        p.pill = "Connector";
        return p;
    }
    std::string lead = connector ? "Asked to use connector" : d.lead;
    // The colon leads into a name, so without one it is dropped before the live and failed forms
    // are made from the lead.
    if (lead.ends_with(':') && !d.name) lead.pop_back();
    p.kind = d.icon == "ask" || d.icon == "approval" ? StepKind::ask : StepKind::velto;
    p.icon = d.icon;
    p.live = liveWords(lead);
    p.done = step.failed ? couldntWords(lead) : lead;
    p.subject = d.name;
    p.tail = d.tail;
    p.chips.clear();
    // Keeps the first four chips that have text.
    for (const auto& c : d.chips)
        if (!c.text.empty() && p.chips.size() < 4) p.chips.push_back(c);
    p.href = d.href;
    p.note = note;
    p.lockWords = lockPhrase(d.lead, fallback);
    p.pill = pillOf(p.kind);
    p.approvalId = approval;
    p.headline = false;
    p.attempts.reset();
    VeltoCard card;
    // Takes the most particular kind there is: the draft's, then the card's action, then the hub
    // tool's name, and "velto" when all are missing.
    card.kind = d.kind ? *d.kind : step.card && step.card->action ? *step.card->action : step.veltoDoor ? *step.veltoDoor : "velto";
    card.icon = d.icon;
    card.title = p.done.ends_with(':') ? p.done.substr(0, p.done.size() - 1) : p.done;
    card.subject = d.name;
    card.href = d.href;
    std::vector<VeltoCard::Chip> chips;
    // The card has no tail of its own here, so the tail becomes its first chip and the card can
    // hold five.
    if (d.tail) chips.push_back({*d.tail, std::nullopt});
    chips.insert(chips.end(), p.chips.begin(), p.chips.end());
    if (!chips.empty()) card.chips = std::move(chips);
    p.card = std::move(card);
    return p;
}

}  // namespace

// Reads the icon word first and the finished title only to tell searching or listing from reading,
// both of which use "file". It does not return connector; view and hubLine set that later.
StepKind kindOf(const ToolStep& step) {
    const std::string& icon = step.icon;
    if (icon == "file") return step.finished.starts_with("Search") || step.finished.starts_with("List") ? StepKind::search : StepKind::read;
    if (icon == "edit") return StepKind::edit;
    if (icon == "run") return StepKind::run;
    if (icon == "web") return StepKind::web;
    if (icon == "skill") return StepKind::skill;
    if (icon == "helper") return StepKind::helper;
    if (icon == "thinking") return StepKind::think;
    if (icon == "approval") return StepKind::ask;
    return step.veltoDoor ? StepKind::velto : StepKind::tool;
}

// Splits a file title into verb and subject: "Reading main.cpp" and "Read main.cpp" give the
// subject "main.cpp", live "Reading" and done "Read". This needs both titles to end in the same
// name.
StepView baseView(const ToolStep& step, StepKind kind) {
    StepView v{.id = step.id, .kind = kind, .icon = step.icon, .live = step.running, .done = step.finished};
    v.lockWords = lockWordsOf(step, kind);
    v.failed = step.failed;
    v.running = !step.isDone;
    v.parent = step.parent;
    for (std::string_view verb : {"Reading", "Read", "Editing", "Edited"}) {
        const std::string lead = std::string(verb) + " ";
        // The blank in the lead keeps "Read" from matching "Reading".
        if (!step.running.starts_with(lead)) continue;
        if (step.running == lead + "files") continue;
        if (kind == StepKind::read || kind == StepKind::edit) {
            const std::string subject = dropFirst(step.running, chars(verb) + 1);
            // One more than the subject, for the blank before it: 9 for "main.cpp".
            const std::size_t n = chars(subject) + 1;
            v.subject = subject;
            v.live = dropLast(step.running, n);
            v.done = dropLast(step.finished, n);
        }
        break;
    }
    return v;
}

// The order of the branches carries meaning: each one returns, and later ones count on the earlier
// cases being gone.
StepView view(const ToolStep& step, const StepContext& context) {
    const StepKind kind = kindOf(step);
    StepView p = baseView(step, kind);
    const std::string texts = joinedTexts(step);
    const bool hub = step.veltoDoor || step.display;
    if (hub)
        if (auto d = draft(step, context)) return hubLine(step, std::move(p), *d, texts);

    const auto parts = connectorParts(step);
    // Attempts are read from the output, so a step still running has none.
    const auto attempts = step.isDone ? attemptsOf(texts) : std::nullopt;

    if (kind == StepKind::skill) {
        auto k = skillName(step.input.skill);
        if (!k) {
            static const worklog::Regex named(R"( skill (.+)$)");
            if (auto m = named.find(step.running)) k = m->groups[0];
        }
        // Splits only when the title really ends in this name. One shortened by skillWords may
        // not, and then the titles stay whole.
        if (k && step.running.ends_with(" skill " + *k)) {
            const std::size_t n = chars(*k) + 1;
            p.live = dropLast(step.running, n);
            p.done = dropLast(step.finished, n);
            p.subject = k;
        }
        p.pill = "Skill";
        return p;
    }
    // A hub step without a draft keeps its base view, so its prefixed name is not worded as an
    // outside connector.
    if (hub) return p;
    if (kind == StepKind::web && step.running == "Searching the web") {
        std::optional<std::string> q = step.input.query;
        if (!q) {
            static const worklog::Regex search(R"re(^Search "(.+)"$)re");
            const std::string title = step.title ? step.title->substr(0, step.title->find('\n')) : "";
            if (auto m = search.find(title)) q = m->groups[0];
        }
        // A running or failed search shows no count, since its output is not a finished list of
        // results.
        const int64_t results = step.isDone && !step.failed ? resultCount(texts) : 0;
        if (q) {
            p.live = "Searching the web for";
            p.done = "Searched the web for";
            p.subject = "\u201C" + *cut(q, 80) + "\u201D";
        }
        if (results == 1) p.chips = {{"1 result", std::nullopt}};
        else if (results >= 2) p.chips = {{std::to_string(results) + " results", std::nullopt}};
        p.pill = "Web";
        return p;
    }
    if (kind == StepKind::helper && (step.toolName == "Agent" || step.toolName == "Task")) {
        auto h = helperName(step.title);
        if (!h) h = helperName(step.input.description);
        if (h) {
            const std::size_t n = chars(*h) + 1;
            // Each title is checked by itself, because the general "Starting a helper" has no name
            // to cut. "Helper: fix tests" leaves "Helper:" with "fix tests" as the subject.
            if (step.running.ends_with(" " + *h)) p.live = dropLast(step.running, n);
            if (step.finished.ends_with(" " + *h)) p.done = dropLast(step.finished, n);
            p.subject = h;
        }
        p.pill = "Helper";
        return p;
    }
    std::optional<std::string> address = step.input.url;
    if (!address) {
        std::string title = step.title.value_or("");
        // Without an address in the input, the title may hold one after the six characters of
        // "Fetch ".
        if (title.starts_with("Fetch ")) title.erase(0, 6);
        address = title;
    }
    const auto host = hostOf(address);
    // Plain steps end here and keep their base words; only tried routes add a chip, the "Tool"
    // pill and the headline.
    if (kind != StepKind::web && !parts) {
        if (attempts) {
            p.chips.clear();
            addRouteChip(p.chips, attempts);
            p.headline = true;
            p.pill = "Tool";
            p.attempts = attempts;
        }
        return p;
    }
    // A connector call with a host falls through instead and is shown as reading a web page.
    if (kind != StepKind::web && parts && !host) {
        p.kind = StepKind::connector;
        p.icon = "connector";
        p.live = "Using connector";
        p.done = step.failed ? "Couldn't use connector" : "Used connector";
        p.subject = parts->first;
        p.chips = {{toolWords(parts->second), std::nullopt}};
        addRouteChip(p.chips, attempts);
        p.headline = true;
        p.pill = "Connector";
        p.attempts = attempts;
        return p;
    }
    p.kind = StepKind::web;
    p.icon = "web";
    p.attempts = attempts;
    p.chips.clear();
    addRouteChip(p.chips, attempts);
    p.pill = "Web";
    if (host) {
        p.live = "Reading";
        p.done = step.failed ? "Couldn't read" : "Read";
        p.subject = host;
        p.tail.reset();
        // The lock words stay general and leave out the host that the subject shows.
        p.lockWords = "Reading a page";
    } else if (parts) {
        // A web step that came through a connector but has no host: the connector is the subject
        // and the tool the tail, so "get_page" reads "get page". With neither, the base titles
        // stay.
        p.live = "Using";
        p.done = step.failed ? "Couldn't use" : "Used";
        p.subject = parts->first;
        std::string tool = parts->second;
        for (char& c : tool)
            if (c == '_') c = ' ';
        p.tail = tool;
    }
    return p;
}

}  // namespace Steps
}  // namespace velto::kit
