/*
 * Lists the chats with a busy bot, either from light marks or from the loaded threads, and gathers
 * one chat's waiting permission requests.
 */
#include "VeltoKit/chat/ChatAtWork.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "VeltoKit/chat/BotQuestion.h"
#include "VeltoKit/chat/ChatState.h"

namespace velto::kit {

std::vector<ChatAtWork> atWork(const std::vector<ChatWorkMark>& marks, const std::vector<Chat>& chats) {
    if (marks.empty()) return {};
    std::unordered_map<std::string, const Chat*> byID;
    // The map points into `chats`, which outlives it; try_emplace keeps the first chat of a
    // repeated id. A mark that finds no chat is passed over.
    for (const auto& c : chats) byID.try_emplace(c.id, &c);
    std::vector<ChatAtWork> out;
    for (const auto& mark : marks)
        if (auto found = byID.find(mark.chatID); found != byID.end())
            out.push_back(ChatAtWork{*found->second, std::nullopt, mark.question});
    return out;
}

std::vector<ChatAtWork> ChatState::chatsAtWork() const {
    struct Timed {
        ChatAtWork work;
        double start;
    };
    std::vector<Timed> timed;
    for (const auto& c : chats) {
        if (!c.busy) continue;
        ChatAtWork work{c, std::nullopt, std::nullopt};
        if (auto thread = threads.find(c.id); thread != threads.end()) {
            for (const auto& m : thread->second) {
                if (!m.status.isOpen()) continue;
                // The reply is the first open message, but the question may come from a later one,
                // so the loop goes on until both are found.
                if (!work.reply) work.reply = m;
                if (!work.question) work.question = waitingQuestion(m);
                if (work.reply && work.question) break;
            }
        }
        // With no open message or no loaded thread the start is infinite, so the chat sorts last.
        const double start =
            work.reply ? work.reply->workStart().sinceReference : std::numeric_limits<double>::infinity();
        timed.push_back(Timed{std::move(work), start});
    }
    std::stable_sort(timed.begin(), timed.end(), [](const Timed& a, const Timed& b) {
        // Two infinite starts compare equal, so such chats fall through to the order of their ids.
        if (a.start != b.start) return a.start < b.start;
        return a.work.chat.id < b.work.chat.id;
    });
    std::vector<ChatAtWork> out;
    out.reserve(timed.size());
    for (auto& t : timed) out.push_back(std::move(t.work));
    return out;
}

std::vector<BotQuestion> ChatState::questions(std::string_view chatID) const {
    auto thread = threads.find(chatID);
    if (thread == threads.end()) return {};
    std::vector<BotQuestion> out;
    for (const auto& m : thread->second) {
        auto waiting = waitingQuestions(m);
        out.insert(out.end(), std::make_move_iterator(waiting.begin()), std::make_move_iterator(waiting.end()));
    }
    // Waiting requests a and b in one message and c in the next come out as c, b, a.
    std::reverse(out.begin(), out.end());
    return out;
}

}  // namespace velto::kit
