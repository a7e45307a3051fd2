/*
 * Builds one entry per distinct project id asked for, then fills it from the chats, the chats at
 * work and the inbox rows. The entries are made first and the later passes only look them up, so
 * whatever belongs to another project falls away. Inbox rows are first gathered per project and
 * counted last, when it is known which chats are already counted as at work.
 */
#include "VeltoKit/chat/ProjectNow.h"

#include <set>
#include <unordered_map>

namespace velto::kit {

std::optional<platform::Date> ProjectNow::lastChat() const {
    std::optional<platform::Date> latest;
    for (const auto& c : chats)
        if (!latest || c.updatedAt > *latest) latest = c.updatedAt;
    return latest;
}

const ProjectNow& ProjectNow::nothing() {
    static const ProjectNow none;
    return none;
}

std::map<std::string, ProjectNow> ProjectNow::all(const std::vector<std::string>& ids, const std::vector<Chat>& chats,
                                                  const std::vector<ChatAtWork>& atWork,
                                                  const std::vector<InboxRow>& asks) {
    std::map<std::string, ProjectNow> out;
    for (const auto& id : ids) out.try_emplace(id);
    if (out.empty()) return out;

    // Lets an inbox row that names only its chat find its project; a row's own project goes first.
    std::unordered_map<std::string, std::string> projectOf;
    for (const auto& c : chats)
        if (c.project) projectOf.try_emplace(c.id, *c.project);

    std::map<std::string, std::set<std::string>> asking;
    for (const auto& row : asks) {
        if (row.kind != InboxKind::question && row.kind != InboxKind::approval) continue;
        if (row.key.rfind("planfile:", 0) == 0) continue;
        std::string project;
        if (row.project) {
            project = *row.project;
        } else if (row.chatId && projectOf.count(*row.chatId)) {
            project = projectOf.at(*row.chatId);
        } else {
            continue;
        }
        if (!out.count(project)) continue;
        // A set, so two questions from chat c1 leave one key.
        asking[project].insert(row.chatId ? *row.chatId : row.key);
    }

    std::map<std::string, std::set<std::string>> workingChats;
    for (const auto& w : atWork) {
        if (!w.chat.project) continue;
        auto now = out.find(*w.chat.project);
        if (now == out.end()) continue;
        workingChats[now->first].insert(w.chat.id);
        if (w.question)
            ++now->second.asking;
        else
            ++now->second.working;
    }
    for (const auto& c : chats)
        if (c.project)
            if (auto now = out.find(*c.project); now != out.end()) now->second.chats.push_back(c);
    // With c1 at work on a question and inbox rows from c1 and c2, the work pass gave 1 and c2
    // adds 1, so asking is 2. A chat at work without a question stays under working, even with an
    // inbox row.
    for (const auto& [project, keys] : asking) {
        const auto& busy = workingChats[project];
        for (const auto& key : keys)
            if (!busy.count(key)) ++out[project].asking;
    }
    return out;
}

}  // namespace velto::kit
