/*
 * Builds the two replies from JSON objects by position, so the reads must keep the order of the
 * fields: several neighbours are text, and swapping two of them would still compile.
 */
#include "VeltoKit/bots/BotHello.h"

#include "Platform/foundation/Json.h"

namespace velto::kit {

BotHello BotHello::read(const platform::json::Obj& o) {
    return BotHello{o.required<std::string>("bot"),      o.required<std::string>("outcome"),
                    o.required<std::string>("word"),     o.required<std::string>("sentence"),
                    o.optional<double>("seconds"),       o.required<bool>("draft")};
}

BotInstructionsDraft BotInstructionsDraft::read(const platform::json::Obj& o) {
    return BotInstructionsDraft{o.required<std::string>("instructions"), o.required<std::string>("provider"),
                                o.required<double>("seconds")};
}

}  // namespace velto::kit
