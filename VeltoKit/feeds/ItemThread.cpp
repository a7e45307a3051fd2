/*
 * Reads the two chat references from JSON: lenient beyond the chatId for an ItemThread, strict on
 * both keys for an AskChat.
 */
#include "VeltoKit/feeds/ItemThread.h"

#include "Platform/foundation/Json.h"

namespace velto::kit {

ItemThread ItemThread::read(const platform::json::Obj& o) {
    ItemThread t;
    t.chatId = o.required<std::string>("chatId");
    t.bot = o.lenient<std::string>("bot", "");
    t.botName = o.lenient<std::string>("botName", "");
    // A missing kind reads as "", which kindFromRaw turns down like an unknown word.
    t.kind = kindFromRaw(o.lenient<std::string>("kind", "")).value_or(Kind::source);
    return t;
}

AskChat AskChat::read(const platform::json::Obj& o) {
    return AskChat{o.required<std::string>("id"), o.required<std::string>("bot")};
}

}  // namespace velto::kit
