/*
 * Turns one hub event at a time into news, an alert, both or nothing. A bot's message is
 * remembered in `lastReply`, and when its chat later goes from busy to idle that reply becomes a
 * finished or failed alert. A message that arrives complete and outside a run is alerted at once
 * and put in `notes`, which keeps the end of the turn from alerting it again. A permission request
 * becomes a question directly. The state passed in must not yet include the event, since both the
 * new-message and the busy tests compare against it.
 */
#include "VeltoKit/chat/AlertDesk.h"

#include "Platform/foundation/Utf8.h"

#include "VeltoKit/chat/ChatState.h"
#include "VeltoKit/foundation/HubEvent.h"
#include "VeltoKit/status/StatusWords.h"
#include "VeltoKit/worklog/ReplyBlocks.h"

namespace velto::kit {

namespace {

std::string botNameOf(const Chat& chat, const ChatState& state) {
    if (const Bot* bot = state.bot(chat.bot)) return bot->name;
    return status::displayName(chat.bot);
}

// The reply read as markdown, in plain words joined by single spaces.
std::string plainWords(const std::string& text) {
    const std::string plain = plainReply(MarkdownReader(text).blocks());
    std::string out;
    // Splitting drops line breaks and runs of blanks, so "a\n\n  b" comes out as "a b".
    for (std::string_view word : platform::splitAtWhitespace(plain)) {
        if (!out.empty()) out += ' ';
        out += word;
    }
    return out;
}

// Also false when the chat's thread isn't in the state at all; a message there counts as new, and
// its age is then what keeps old ones quiet.
bool threadHolds(const ChatState& state, const std::string& chat, const std::string& id) {
    auto it = state.threads.find(chat);
    if (it == state.threads.end()) return false;
    for (const Message& m : it->second) {
        if (m.id == id) return true;
    }
    return false;
}

// Notes, routine results and routine failures make an alert but no news.
std::optional<ChatNews> newsOf(const ChatAlert& a) {
    switch (a.kind) {
        case ChatAlert::Kind::finished: return ChatNews{ChatNews::Kind::finished, a.chatID, a.botName, a.subtitle};
        case ChatAlert::Kind::failed: return ChatNews{ChatNews::Kind::failed, a.chatID, a.botName, a.subtitle};
        case ChatAlert::Kind::question: return ChatNews{ChatNews::Kind::needsYou, a.chatID, a.botName, a.subtitle};
        default: return std::nullopt;
    }
}

}  // namespace

std::string ChatNews::spoken() const {
    switch (kind) {
        case Kind::finished: return botName + " finished: " + title;
        case Kind::failed: return botName + " failed: " + title;
        case Kind::needsYou: return botName + " has a question: " + title;
    }
    return title;
}

Heard AlertDesk::hear(const HubEvent& event, const ChatState& state, platform::Date now) {
    if (const auto* changed = std::get_if<HubEvent::MessageChanged>(&event.value)) {
        const Message& m = changed->message;
        // The user's own messages stop here, so they don't replace the bot's last reply.
        if (m.role != Message::Role::bot) return {};
        Heard heard;
        // Four conditions make a message worth its own alert: it is done, belongs to no run, isn't
        // in the thread already, and is less than 300 old by `now`. Messages of a run wait for the
        // chat to go idle.
        const bool fresh = m.status == MessageStatus::done() && !m.run && !threadHolds(state, m.chatId, m.id) &&
                           (now - m.createdAt).count() < 300;
        if (fresh) {
            if (const Chat* chat = state.chat(m.chatId)) {
                notes.emplace(m.chatId, m.id);
                const std::string bot = botNameOf(*chat, state);
                if (m.card) {
                    const RunCard& card = *m.card;
                    // A failure card without failure details counts as failed, and so does one
                    // whose failure is still open. One whose failure is no longer open is alerted
                    // as a result.
                    const bool failed = card.kind == RunCard::Kind::failure && (!card.failure || card.failure->open());
                    if (failed) {
                        heard.alert = ChatAlert(ChatAlert::Kind::routineFailed, chat->id, bot, chat->bot.rawValue(),
                                                card.routine + " hit a problem", bot,
                                                card.failure ? card.failure->error : card.summary);
                    } else {
                        heard.alert = ChatAlert(ChatAlert::Kind::result, chat->id, bot, chat->bot.rawValue(), card.routine,
                                                bot, card.summary);
                    }
                } else {
                    // The bot id stays empty because AlertRules matches notes by chat, not by bot.
                    heard.alert = ChatAlert(ChatAlert::Kind::note, chat->id, bot, "", chat->title,
                                            m.sender ? *m.sender : bot, plainWords(m.text));
                }
            }
        }
        // Done for every bot message, fresh or not and whatever its status, so the entry is the
        // newest version when the chat goes idle.
        lastReply.insert_or_assign(m.chatId, m);
        return heard;
    }
    if (const auto* live = std::get_if<HubEvent::Update>(&event.value)) {
        const AcpUpdate& u = live->update.update();
        // A request that was allowed automatically needs no answer from the user, so it raises no
        // question.
        if (u.sessionUpdate() != "_permission_request" || u.autoAllowed()) return {};
        const Chat* chat = state.chat(live->update.chatId());
        if (!chat) return {};
        const std::string bot = botNameOf(*chat, state);
        std::string body = u.plain() ? *u.plain() : u.title() ? *u.title() : std::string("It's asking you something.");
        ChatAlert alert(ChatAlert::Kind::question, chat->id, bot, "", bot + " has a question", chat->title, std::move(body));
        return Heard{newsOf(alert), alert};
    }
    if (const auto* changed = std::get_if<HubEvent::ChatChanged>(&event.value)) {
        const Chat& now_ = changed->chat;
        const Chat* was = state.chat(now_.id);
        // Only the step from busy to idle ends a turn. A chat not known before, or one that was
        // idle already, gives nothing, so a later change such as a new title isn't announced.
        if (!was || !was->busy || now_.busy) return {};
        auto last = lastReply.find(now_.id);
        if (last == lastReply.end()) return {};
        const Message& reply = last->second;
        // In a main chat the reply is found in the thread, then the nearest user message before it
        // decides. If that one names a sender and isn't about a run, nothing is announced. A reply
        // missing from the thread, or with no user message before it, is announced as usual.
        if (was->main == true) {
            auto thread = state.threads.find(now_.id);
            if (thread != state.threads.end()) {
                const auto& ms = thread->second;
                // The index is unsigned: testing before decrementing visits size - 1 down to 0
                // without wrapping.
                for (std::size_t i = ms.size(); i-- > 0;) {
                    if (ms[i].id != reply.id) continue;
                    for (std::size_t j = i; j-- > 0;) {
                        if (ms[j].role != Message::Role::you) continue;
                        // It answered someone else.
                        if (ms[j].sender && !ms[j].aboutRun) return {};
                        break;
                    }
                    break;
                }
            }
        }
        const std::string bot = botNameOf(now_, state);
        std::optional<ChatAlert> alert;
        // A failure passes no bot id, as its rule doesn't look at one; the finished alert passes
        // it so that the bot's own "alerts.finished" switch can apply.
        if (reply.status == MessageStatus::failed()) {
            alert = ChatAlert(ChatAlert::Kind::failed, now_.id, bot, "", bot + " hit a problem", now_.title,
                              reply.detail.empty() ? "It stopped before finishing." : reply.detail);
        } else if (reply.status == MessageStatus::done()) {
            std::string body = plainWords(reply.text);
            alert = ChatAlert(ChatAlert::Kind::finished, now_.id, bot, now_.bot.rawValue(), bot, now_.title,
                              body.empty() ? "It finished without a written answer." : body);
        } else {
            // A reply that is neither done nor failed has no outcome to announce.
            return {};
        }
        Heard heard{newsOf(*alert), alert};
        // The news stays, since the message's own alert carried none; only the second alert is
        // dropped.
        if (notes.contains({reply.chatId, reply.id})) heard.alert.reset();
        return heard;
    }
    return {};
}

}  // namespace velto::kit
