/*
 * Reads the hub's work log of a plan item and builds the request for it. One table of words serves
 * both directions of an entry's kind, and a word outside it travels along as text. Entries carry
 * no id from the hub, so one is put together from their content.
 */
#include "VeltoKit/plans/PlanWorkLog.h"

#include <array>
#include <utility>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/foundation/NumberText.h"

namespace velto::kit {

using platform::json::Obj;
using platform::json::Ordered;

namespace {
using KindCase = PlanWorkEntry::Kind::Case;
// Case::unknown is left out on purpose of the lookup: rawValue then finds no row for it and gives
// back the stored text. A new case needs a row here, or it would be written as empty text.
constexpr std::array<std::pair<KindCase, std::string_view>, 6> kindWords{{{KindCase::claimed, "claimed"},
                                                                          {KindCase::tookOver, "took-over"},
                                                                          {KindCase::changed, "changed"},
                                                                          {KindCase::note, "note"},
                                                                          {KindCase::released, "released"},
                                                                          {KindCase::commit, "commit"}}};
}  // namespace

PlanWorkEntry::Kind PlanWorkEntry::Kind::fromRaw(std::string_view text) {
    for (const auto& [c, word] : kindWords)
        if (word == text) return Kind(c, {});
    return Kind(Case::unknown, std::string(text));
}

std::string PlanWorkEntry::Kind::rawValue() const {
    for (const auto& [c, word] : kindWords)
        if (c == case_) return std::string(word);
    return text_;
}

// An entry without a time, by "ana" with the text "Fix", gives "0.0 ana Fix". Kind and ref play no
// part, so entries that differ only there share an id.
std::string PlanWorkEntry::id() const { return secondsText(at) + " " + worker + " " + text; }

PlanWorkEntry PlanWorkEntry::read(const Obj& o) {
    PlanWorkEntry e;
    e.at = o.lenientTime("at");
    e.worker = o.lenient<std::string>("worker", "");
    e.kind = Kind::fromRaw(o.lenient<std::string>("kind", ""));
    e.text = o.required<std::string>("text");
    e.ref = o.lenient<std::string>("ref");
    return e;
}

PlanWorkLog PlanWorkLog::read(const Obj& o) {
    // Filled by position: item id, worker, entries, as the struct declares them.
    return PlanWorkLog{o.lenient<std::string>("itemId", ""), o.lenient<PlanWorker>("worker"),
                       o.lenientList<PlanWorkEntry>("entries")};
}

Ordered PlanWorkLogRequest::toJson() const {
    Ordered out = Ordered::object();
    out["itemId"] = itemId;
    // The limit is written even when it is 0.
    out["limit"] = limit;
    return out;
}

}  // namespace velto::kit
