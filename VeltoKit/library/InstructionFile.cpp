/*
 * Asks the hub for a bot's instruction files and reads the JSON answer into records. The request
 * passes through instructions, whose typed action call names InstructionsAnswer as the result, and
 * that type reads its file list as InstructionFile records.
 */
#include "VeltoKit/library/InstructionFile.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/HubActionAs.h"

namespace velto::kit {

std::string_view InstructionFile::scopeWords() const { return everywhere ? "Every chat" : "Chats in the bot's folder"; }

InstructionFile InstructionFile::read(const platform::json::Obj& o) {
    InstructionFile f;
    f.name = o.lenient<std::string>("name", "");
    // The one required field, because the path also serves as the file's id; the others fall back
    // to a default or stay empty.
    f.path = o.required<std::string>("path");
    auto scope = o.lenient<std::string>("scope");
    // Any text other than "everywhere" narrows the file to the bot's folder.
    f.everywhere = !scope || *scope == "everywhere";
    f.text = o.lenient<std::string>("text", "");
    f.truncated = o.lenient<bool>("truncated", false);
    f.bytes = o.lenient<std::int64_t>("bytes", 0);
    f.changedAt = o.lenientTime("changedAt");
    return f;
}

InstructionsAnswer InstructionsAnswer::read(const platform::json::Obj& o) {
    return InstructionsAnswer{o.lenient<SwitchState>("state", SwitchState::unknown), o.lenient<std::string>("detail", ""),
                              o.lenientList<InstructionFile>("files")};
}

// The hub is held by reference across the wait, so it must outlive the returned awaitable; the
// bot's id is copied in.
asio::awaitable<platform::Result<InstructionsAnswer, HubFailure>> instructions(HubAPI& api, BotID bot) {
    platform::json::Ordered input = platform::json::Ordered::object();
    input["bot"] = bot.rawValue();
    co_return co_await api.actionAs<InstructionsAnswer>("bot.instructions", std::move(input));
}

}  // namespace velto::kit
