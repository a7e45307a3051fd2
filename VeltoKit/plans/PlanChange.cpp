/*
 * Writes only the fields an edit touches. Clearable fields go through a helper that tells three
 * states apart; the others are either written or left out.
 */
#include "VeltoKit/plans/PlanChange.h"

#include "Platform/foundation/JsonWrite.h"

namespace velto::kit {

using platform::json::Ordered;

namespace {
// Present: the value, or null for a cleared one.
template <class T, class F>
void putClearable(Ordered& out, const char* key, const std::optional<std::optional<T>>& field, F&& write) {
    if (!field) return;
    // A set outer with an empty inner writes null: for `note` that is "note": null, which clears
    // it, while an empty outer has already returned above.
    out[key] = *field ? write(**field) : Ordered(nullptr);
}
}  // namespace

void PlanChange::write(Ordered& out) const {
    auto text = [](const std::string& s) { return Ordered(s); };
    putClearable(out, "part", part, text);
    if (kind) out["kind"] = kind->rawValue();
    platform::json::putOptional(out, "title", title);
    putClearable(out, "note", note, text);
    if (state) out["state"] = state->rawValue();
    putClearable(out, "owner", owner, text);
    platform::json::putOptional(out, "position", position);
    putClearable(out, "blocked", blocked, [](const BlockedChange& b) { return b.toJson(); });
}

}  // namespace velto::kit
