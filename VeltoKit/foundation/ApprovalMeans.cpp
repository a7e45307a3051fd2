/*
 * Reads and writes the two answer words of an approval as one JSON object.
 */
#include "VeltoKit/foundation/ApprovalMeans.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"

namespace velto::kit {

ApprovalMeans ApprovalMeans::read(const platform::json::Obj& o) {
    return ApprovalMeans{o.lenient<std::string>("approve", ""), o.lenient<std::string>("deny", "")};
}

platform::json::Ordered ApprovalMeans::toJson() const {
    platform::json::Ordered out = platform::json::Ordered::object();
    // Both keys are written even when their words are empty.
    out["approve"] = approve;
    out["deny"] = deny;
    return out;
}

}  // namespace velto::kit
