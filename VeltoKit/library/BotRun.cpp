/*
 * Turns a ChatState into the list of a bot's recent runs and supplies the words for a run's state
 * or a control's value. recentRuns makes two passes: chats at work come first and their ids are
 * noted, then the bot's other chats with a last run are sorted by time and appended. The rest are
 * plain lookups that keep no state.
 */
#include "VeltoKit/library/BotRun.h"

#include <algorithm>
#include <unordered_set>

#include "VeltoKit/chat/ChatState.h"

namespace velto::kit {

std::string_view words(BotRunState state) {
    switch (state) {
        case BotRunState::working: return "Working";
        case BotRunState::asking: return "Asking";
        case BotRunState::done: return "Done";
        case BotRunState::failed: return "Failed";
        case BotRunState::stopped: return "Stopped";
    }
    return "Done";
}

StatusWord statusWord(BotRunState state) {
    switch (state) {
        case BotRunState::working: return StatusWord::working;
        case BotRunState::asking: return StatusWord::needsYou;
        case BotRunState::done: return StatusWord::resting;
        case BotRunState::failed: return StatusWord::failed;
        case BotRunState::stopped: return StatusWord::resting;
    }
    return StatusWord::resting;
}

std::vector<BotRun> recentRuns(const ChatState& state, const BotID& of, int64_t limit) {
    std::vector<BotRun> runs;
    if (limit <= 0) return runs;
    std::unordered_set<std::string> busy;
    for (const ChatAtWork& work : state.chatsAtWork()) {
        if (!(work.chat.bot == of)) continue;
        // Lets the second pass skip this chat even if it also has a lastRun, which would otherwise
        // list it twice.
        busy.insert(work.chat.id);
        runs.push_back(BotRun{work.chat, work.question ? BotRunState::asking : BotRunState::working,
                              work.chat.updatedAt});
    }
    std::vector<BotRun> finished;
    for (const Chat& chat : state.chats) {
        if (!(chat.bot == of) || busy.contains(chat.id) || !chat.lastRun) continue;
        BotRunState s = BotRunState::done;
        switch (chat.lastRun->status.kind()) {
            case MessageStatus::Case::stopped: s = BotRunState::stopped; break;
            case MessageStatus::Case::failed: s = BotRunState::failed; break;
            default: break;
        }
        // A run without an end time is placed by its chat's last update.
        finished.push_back(BotRun{chat, s, chat.lastRun->endedAt.value_or(chat.updatedAt)});
    }
    // Stable, so runs with equal times keep the order of state.chats.
    std::stable_sort(finished.begin(), finished.end(), [](const BotRun& a, const BotRun& b) { return a.at > b.at; });
    runs.insert(runs.end(), std::make_move_iterator(finished.begin()), std::make_move_iterator(finished.end()));
    // Cutting last lets chats at work crowd out finished ones: limit 3 with two at work and four
    // finished keeps both and the newest finished.
    if (runs.size() > static_cast<size_t>(limit)) runs.resize(static_cast<size_t>(limit));
    return runs;
}

std::string defaultWords(const BotControl& control) {
    for (const ControlChoice& choice : control.choices)
        if (choice.value == control.value) return choice.name;
    return control.value;
}

}  // namespace velto::kit
