#pragma once
// A new chat, as HubAPI::startChat takes it: with one bot or with a group. A key left none isn't sent.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "VeltoKit/foundation/Attachment.h"
#include "VeltoKit/foundation/BotID.h"
#include "VeltoKit/foundation/GroupStart.h"
#include "VeltoKit/hub/HubAPI.h"

namespace velto::kit {

struct ChatStart {
    std::variant<BotID, GroupStart> with;
    std::string text;
    std::optional<std::string> project;
    std::optional<std::string> part;  // counts only with a project
    ChatSettings settings;
    std::vector<Attachment> attachments;  // sent by id, in order
    std::optional<std::string> clientId;
    std::optional<std::string> computer;
};

}  // namespace velto::kit
