/*
 * Reads and writes run cards together with the questions, past runs and failure details they hold.
 * A card needs only its id: nearly everything else has a fallback, so a sparse card can still be
 * read. The helpers at the top give states and times the same forgiving treatment in each type.
 * The visual card is settled last, because its default is built from fields read before it.
 */
#include "VeltoKit/foundation/RunCard.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/foundation/HubTimeText.h"

namespace velto::kit {

namespace {
// Reading a state never fails: anything but one of the five names is done.
RunCardState readRunCardState(const platform::json::Obj& o, std::string_view key) {
    auto v = o.find(key);
    if (!v || !v->isString()) return RunCardState::done;
    return runCardStateFromRaw(v->stringView()).value_or(RunCardState::done);
}
void putRunCardTime(platform::json::Ordered& out, const char* key, const std::optional<platform::Date>& d) {
    if (d) out[key] = hubTimeText(*d);
}
std::optional<platform::Date> runCardTimeOrNone(const platform::json::Obj& o, std::string_view key) {
    auto v = o.find(key);
    // A missing or non-text value counts as no time, where a required date would fail the read.
    if (!v || !v->isString()) return std::nullopt;
    return platform::json::parseHubTime(v->stringView());
}
}  // namespace

// Only the id is required; a question without a state counts as waiting.
RunCardAsk RunCardAsk::read(const platform::json::Obj& o) {
    RunCardAsk a;
    a.id = o.required<std::string>("id");
    a.question = o.optional<std::string>("question", "");
    a.options = o.lenient<std::vector<std::string>>("options", {});
    a.reply = o.lenient<bool>("reply", false);
    a.state = o.lenient<std::string>("state", "waiting");
    a.answer = o.lenient<std::string>("answer");
    return a;
}

platform::json::Ordered RunCardAsk::toJson() const {
    platform::json::Ordered out = platform::json::Ordered::object();
    out["id"] = id;
    out["question"] = question;
    out["options"] = options;
    out["reply"] = reply;
    out["state"] = state;
    platform::json::putOptional(out, "answer", answer);
    return out;
}

// Stricter than the card around it: an entry needs its run id, time and summary, and its state
// key.
RunCardRun RunCardRun::read(const platform::json::Obj& o) {
    RunCardRun r;
    r.runId = o.required<std::string>("runId");
    r.at = o.required<platform::Date>("at");
    r.summary = o.required<std::string>("summary");
    o.need("state");  // the key must be there, whatever it holds
    r.state = readRunCardState(o, "state");
    return r;
}

platform::json::Ordered RunCardRun::toJson() const {
    platform::json::Ordered out = platform::json::Ordered::object();
    out["runId"] = runId;
    out["at"] = hubTimeText(at);
    out["summary"] = summary;
    out["state"] = rawValue(state);
    return out;
}

// No field is required, so even an empty object reads as a failure that happened once.
RunCardFailure RunCardFailure::read(const platform::json::Obj& o) {
    RunCardFailure f;
    f.error = o.lenient<std::string>("error", "");
    f.since = runCardTimeOrNone(o, "since");
    f.count = o.lenient<int64_t>("count", 1);
    f.acknowledgedAt = runCardTimeOrNone(o, "acknowledgedAt");
    f.remindedAt = runCardTimeOrNone(o, "remindedAt");
    f.fixedAt = runCardTimeOrNone(o, "fixedAt");
    return f;
}

platform::json::Ordered RunCardFailure::toJson() const {
    platform::json::Ordered out = platform::json::Ordered::object();
    out["error"] = error;
    putRunCardTime(out, "since", since);
    out["count"] = count;
    putRunCardTime(out, "acknowledgedAt", acknowledgedAt);
    putRunCardTime(out, "remindedAt", remindedAt);
    putRunCardTime(out, "fixedAt", fixedAt);
    return out;
}

RunCard RunCard::read(const platform::json::Obj& o) {
    RunCard c;
    c.id = o.required<std::string>("id");
    // Only the exact text "failure" changes the kind; anything else leaves the default.
    if (auto v = o.find("kind"); v && v->isString() && v->stringView() == "failure") c.kind = Kind::failure;
    c.routineId = o.lenient<std::string>("routineId", "");
    c.routine = o.lenient<std::string>("routine", "");
    c.runId = o.lenient<std::string>("runId", "");
    c.state = readRunCardState(o, "state");
    // The time is not optional in a card, so a missing one becomes distantPast, and toJson writes
    // that out like any other time.
    c.at = runCardTimeOrNone(o, "at").value_or(distantPast);
    c.summary = o.lenient<std::string>("summary", "");
    // A card that doesn't say counts as having had one update.
    c.updates = o.lenient<int64_t>("updates", 1);
    c.history = o.lenient<std::vector<RunCardRun>>("history", {});
    c.asks = o.lenient<std::vector<RunCardAsk>>("asks", {});
    c.chatId = o.lenient<std::string>("chatId");
    c.messageId = o.lenient<std::string>("messageId");
    c.failure = o.lenient<RunCardFailure>("failure");
    c.repliedAt = runCardTimeOrNone(o, "repliedAt");
    // Has to stay after kind, state and routine, which the default card is made from.
    if (auto card = o.lenient<VeltoCard>("card"))
        c.card = std::move(*card);
    else
        c.card = defaultCard(c.kind, c.state, c.routine, "routine");
    return c;
}

platform::json::Ordered RunCard::toJson() const {
    platform::json::Ordered out = platform::json::Ordered::object();
    out["id"] = id;
    out["kind"] = rawValue(kind);
    out["card"] = card.toJson();
    out["routineId"] = routineId;
    out["routine"] = routine;
    out["runId"] = runId;
    // The kit:: prefix goes straight to the namespace's rawValue, so no member of that name can
    // hide it.
    out["state"] = kit::rawValue(state);
    out["at"] = hubTimeText(at);
    out["summary"] = summary;
    out["updates"] = updates;
    // Unlike a message's lists, history and asks are written even when empty, as [].
    platform::json::Ordered hist = platform::json::Ordered::array();
    for (const auto& r : history) hist.push_back(r.toJson());
    out["history"] = std::move(hist);
    platform::json::Ordered asksOut = platform::json::Ordered::array();
    for (const auto& a : asks) asksOut.push_back(a.toJson());
    out["asks"] = std::move(asksOut);
    platform::json::putOptional(out, "chatId", chatId);
    platform::json::putOptional(out, "messageId", messageId);
    // Absent parts are left out, not written as null.
    if (failure) out["failure"] = failure->toJson();
    putRunCardTime(out, "repliedAt", repliedAt);
    return out;
}

}  // namespace velto::kit
