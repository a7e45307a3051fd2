#pragma once
// The hub's inbox, the reply of "inbox.read": its rows in the hub's order and its count.

#include <cstdint>
#include <string_view>
#include <vector>

#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/inbox/InboxRow.h"

namespace velto::kit {

struct Inbox {
    std::vector<InboxRow> rows;
    // May be larger than the rows sent; kept as the hub sends it.
    std::int64_t count = 0;

    static Inbox of(std::vector<InboxRow> rows) {
        auto n = static_cast<std::int64_t>(rows.size());
        return Inbox{std::move(rows), n};
    }
    // The rows without those of this key; the count becomes the rows left.
    Inbox without(std::string_view key) const;
    // Unreadable rows are dropped; a missing or bad count is the number of rows read.
    static Inbox read(const platform::json::Obj& o);
    bool operator==(const Inbox&) const = default;
};

}  // namespace velto::kit
