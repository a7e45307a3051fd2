/*
 * Reads and writes a route as an object with a single key that names its case, and gives out the
 * chat id or the bot only when the case matches, since the other field holds just a filler.
 */
#include "VeltoKit/chat/Route.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"

namespace velto::kit {

using platform::json::Obj;
using platform::json::Ordered;

std::optional<std::string> Route::chatID() const {
    if (case_ != Case::chat) return std::nullopt;
    return chat_;
}

std::optional<BotID> Route::bot() const {
    if (case_ != Case::new_) return std::nullopt;
    return bot_;
}

Route Route::read(const Obj& o) {
    const bool chat = o.has("chat"), fresh = o.has("new");
    // Equal flags mean both keys or neither, and both are refused.
    if (chat == fresh)
        o.fail(platform::json::DecodeError::Kind::wrongType, "Invalid number of keys found, expected one.");
    if (chat) return Route::chat(o.need("chat").object().required<std::string>("_0"));
    return Route::new_(o.need("new").object().required<BotID>("_0"));
}

Ordered Route::toJson() const {
    Ordered value = Ordered::object();
    // The same inner key for either case, as read expects it.
    value["_0"] = case_ == Case::chat ? chat_ : bot_.rawValue();
    Ordered out = Ordered::object();
    out[case_ == Case::chat ? "chat" : "new"] = std::move(value);
    return out;
}

}  // namespace velto::kit
