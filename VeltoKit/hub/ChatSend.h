#pragma once
// A message into a chat, as HubAPI::send takes it. A key left none (and slim left false) isn't sent.

#include <optional>
#include <string>
#include <vector>

#include "VeltoKit/foundation/Attachment.h"

namespace velto::kit {

struct ChatSend {
    std::string text;
    std::vector<Attachment> attachments;  // sent by id, in order
    std::string chatId;
    std::optional<std::string> clientId;
    std::optional<std::string> computer;
    bool slim = false;
    std::optional<std::string> aboutRun;
};

}  // namespace velto::kit
