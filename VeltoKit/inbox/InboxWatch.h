#pragma once
// Turns each new read of the hub's inbox into alerts for the rows that are new since the last look:
// a bot's question, an approval, a draft to review and a to-do a bot finished for the user to check.
// Quiet about what was there when watching began, about rows already taken in and the user's own work.

#include <set>
#include <string>
#include <vector>

#include "VeltoKit/inbox/Inbox.h"
#include "VeltoKit/inbox/InboxAlert.h"
#include "VeltoKit/inbox/TaskItem.h"

namespace velto::kit {

// A plain value kept by its caller, in memory only; one thread at a time.
struct InboxWatch {
    std::set<std::string> seen;
    bool started = false;

    // The alerts for rows new since the last look, in row order. The first look only takes the rows in.
    // A review row whose to-do isn't in review yet is looked at again next time.
    std::vector<InboxAlert> look(const Inbox& inbox, const std::vector<TaskItem>& tasks);
};

}  // namespace velto::kit
