#pragma once
// The hub's words for the two answers of one approval.

#include <string>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"

namespace velto::kit {

struct ApprovalMeans {
    std::string approve;
    std::string deny;

    bool isEmpty() const { return approve.empty() && deny.empty(); }

    // Only a value that isn't an object fails; a missing, null or mistyped word is the empty text.
    static ApprovalMeans read(const platform::json::Obj& o) {
        return ApprovalMeans{o.lenient<std::string>("approve", ""), o.lenient<std::string>("deny", "")};
    }
    platform::json::Ordered toJson() const {
        platform::json::Ordered out = platform::json::Ordered::object();
        out["approve"] = approve;
        out["deny"] = deny;
        return out;
    }
    bool operator==(const ApprovalMeans&) const = default;
};

}  // namespace velto::kit
