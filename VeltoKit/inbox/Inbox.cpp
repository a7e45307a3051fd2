/*
 * Decodes the hub's inbox leniently and derives smaller views from it. The button lookups split a
 * row's buttons by the action "open": opening takes the first such button, actions all the others.
 */
#include "VeltoKit/inbox/Inbox.h"

#include "Platform/foundation/Json.h"

namespace velto::kit {

Inbox Inbox::read(const platform::json::Obj& o) {
    Inbox inbox;
    inbox.rows = o.lenientList<InboxRow>("rows");
    // Rows are read first because their number is the fallback for count.
    inbox.count = o.lenient<std::int64_t>("count", static_cast<std::int64_t>(inbox.rows.size()));
    return inbox;
}

}  // namespace velto::kit

namespace velto::kit {

Inbox Inbox::without(std::string_view key) const {
    std::vector<InboxRow> left;
    for (const InboxRow& row : rows)
        if (row.key != key) left.push_back(row);
    // Recounts from the rows left: 3 rows with a count of 50 become 2 rows and a count of 2 when
    // one is removed.
    return of(std::move(left));
}

std::vector<InboxButton> InboxRow::actions() const {
    std::vector<InboxButton> out;
    for (const InboxButton& b : buttons)
        if (b.action != "open") out.push_back(b);
    return out;
}

std::optional<InboxButton> InboxRow::opening() const {
    for (const InboxButton& b : buttons)
        if (b.action == "open") return b;
    return std::nullopt;
}

}  // namespace velto::kit
