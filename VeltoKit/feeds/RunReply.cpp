/*
 * Reads and writes the run a chat reply answers as an object of two texts, using the same keys in
 * both directions.
 */
#include "VeltoKit/feeds/RunReply.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"

namespace velto::kit {

RunReply RunReply::read(const platform::json::Obj& o) {
    return RunReply{o.required<std::string>("runId"), o.required<std::string>("routine")};
}

platform::json::Ordered RunReply::toJson() const {
    platform::json::Ordered out = platform::json::Ordered::object();
    out["runId"] = runId;
    out["routine"] = routine;
    return out;
}

}  // namespace velto::kit
