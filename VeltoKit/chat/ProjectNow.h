#pragma once
// What is happening now in each project: its chats, and how many of them work or ask the user.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "VeltoKit/chat/ChatAtWork.h"
#include "VeltoKit/foundation/Chat.h"
#include "VeltoKit/foundation/StatusWord.h"
#include "VeltoKit/inbox/InboxRow.h"

namespace velto::kit {

struct ProjectNow {
    std::vector<Chat> chats;  // in the order given
    int64_t working = 0;      // chats at work without a waiting question
    int64_t asking = 0;       // chats at work with one, plus the project's other asking inbox rows

    // One entry per distinct id asked for, also those with nothing at all. An inbox question or
    // approval counts once per chat (or per key without one), and never again for a chat at work.
    // needsYou while something asks, else working while a chat works, else resting.
    StatusWord status() const {
        return asking > 0 ? StatusWord::needsYou : working > 0 ? StatusWord::working : StatusWord::resting;
    }
    // The latest update among the chats; none without chats.
    std::optional<platform::Date> lastChat() const;
    // A project with no entry in a map of these: no chats, nothing working or asking.
    static const ProjectNow& nothing();

    static std::map<std::string, ProjectNow> all(const std::vector<std::string>& ids, const std::vector<Chat>& chats,
                                                 const std::vector<ChatAtWork>& atWork,
                                                 const std::vector<InboxRow>& asks);
};

}  // namespace velto::kit
