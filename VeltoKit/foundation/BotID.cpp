/*
 * Maps provider words to cases and back; an unfamiliar word keeps its text, so it is written out
 * as it came. A new known word needs its place in fromRaw, allCases and rawValue alike.
 */
#include "VeltoKit/foundation/BotID.h"

#include "Platform/foundation/Json.h"

namespace velto::kit {

BotID BotID::read(const platform::json::Val& v) { return fromRaw(v.stringView()); }

BotID BotID::fromRaw(std::string_view text) {
    if (text == "hermes") return hermes();
    if (text == "claude") return claude();
    if (text == "codex") return codex();
    return unknown(std::string(text));
}

const std::vector<BotID>& BotID::allCases() {
    static const std::vector<BotID> all{hermes(), claude(), codex()};
    return all;
}

std::string BotID::rawValue() const {
    switch (case_) {
    case Case::hermes: return "hermes";
    case Case::claude: return "claude";
    case Case::codex: return "codex";
    case Case::unknown: break;
    }
    // Only unknown gets here, as the known cases return above.
    return text_;
}

}  // namespace velto::kit
