#pragma once
// The hub's words for the two answers of one approval.

#include <string>

#include "Platform/foundation/JsonFwd.h"

namespace velto::kit {

struct ApprovalMeans {
    std::string approve;
    std::string deny;

    bool isEmpty() const { return approve.empty() && deny.empty(); }

    // Only a value that isn't an object fails; a missing, null or mistyped word is the empty text.
    static ApprovalMeans read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const ApprovalMeans&) const = default;
};

}  // namespace velto::kit
