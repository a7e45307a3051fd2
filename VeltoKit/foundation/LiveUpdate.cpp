/*
 * Decodes one indexed update and places it by comparing its index with the number of updates held.
 */
#include "VeltoKit/foundation/LiveUpdate.h"

#include "Platform/foundation/Json.h"

namespace velto::kit {

LiveUpdate::Placing LiveUpdate::place(size_t held) const {
    // Must precede the cast, which would turn -1 into a huge index and report a gap.
    if (index_ < 0) return Placing::alreadyHeld;
    const auto index = static_cast<uint64_t>(index_);
    // With 3 held, index 5 is missing, 3 appends and 2 is already held.
    if (held < index) return Placing::missing;
    if (held == index) return Placing::append;
    return Placing::alreadyHeld;
}

LiveUpdate LiveUpdate::read(const platform::json::Obj& o) {
    auto chatId = o.required<std::string>("chatId");
    auto messageId = o.required<std::string>("messageId");
    auto index = o.required<int64_t>("index");
    return LiveUpdate(std::move(chatId), std::move(messageId), index, o.required<AcpUpdate>("update"));
}

}  // namespace velto::kit
