/*
 * Keeps the outgoing messages of all routes in one vector and scans it from the front, so queue
 * order decides which match counts as first. Landing only flags a message; it stays queued until
 * it is removed. Lookups hand out copies, so changing a returned message doesn't change the queue.
 * Taking a message back removes it and restores what it held to the pending group and the drafts.
 */
#include "VeltoKit/chat/Outbox.h"

#include <algorithm>

namespace velto::kit {

std::vector<Route> Outbox::routes() const {
    std::vector<Route> out;
    for (const auto& m : messages)
        if (std::find(out.begin(), out.end(), m.route) == out.end()) out.push_back(m.route);
    return out;
}

std::vector<OutgoingMessage> Outbox::waiting(const Route& on) const {
    std::vector<OutgoingMessage> out;
    for (const auto& m : messages)
        if (m.route == on && !m.landed) out.push_back(m);
    return out;
}

std::optional<OutgoingMessage> Outbox::next(const Route& on) const {
    // A landed message at the front keeps being returned, hiding those behind it until it is
    // removed.
    for (const auto& m : messages)
        if (m.route == on) return m;
    return std::nullopt;
}

std::optional<OutgoingMessage> Outbox::message(std::string_view clientId) const {
    for (const auto& m : messages)
        if (m.clientId == clientId) return m;
    return std::nullopt;
}

bool Outbox::isRetrying(std::string_view hubMessageId) const {
    return std::any_of(messages.begin(), messages.end(),
                       [&](const OutgoingMessage& m) { return m.retrying && *m.retrying == hubMessageId; });
}

void Outbox::attach(const Attachment& attachment, std::string_view to) {
    for (auto& m : messages) {
        if (m.clientId != to) continue;
        m.attachments.push_back(attachment);
        return;
    }
}

void Outbox::move(const Route& from, const Route& to) {
    for (auto& m : messages) {
        if (m.route != from) continue;
        // This ends the whole move. If the second of three messages starts its own chat, only the
        // first changes route and the third stays behind it.
        if (m.startsOwnChat.value_or(false)) return;
        m.route = to;
    }
}

void Outbox::offer(std::string_view clientId) {
    for (auto& m : messages)
        if (m.clientId == clientId) m.offered = true;
}

void Outbox::mark(OutgoingMessage::Stage stage, const Route& on) {
    for (auto& m : messages) {
        if (m.route != on) continue;
        m.stage = stage;
        // Going back to sending leaves the flag set, so a message the hub may already have can
        // still land.
        if (stage == OutgoingMessage::Stage::notSent) m.unconfirmed = true;
    }
}

std::optional<OutgoingMessage> Outbox::land(const Message& shown) {
    if (shown.role != Message::Role::you) return std::nullopt;
    for (auto& m : messages) {
        // Skipping landed messages lets two queued messages saying "ok" land one after the other,
        // each on its own showing.
        if (m.landed || !(m.offered || m.unconfirmed) || m.route.chatID() != shown.chatId || !(shown.text == m.text)) continue;
        // The counts must match first, because std::equal gets no end for the shown list and would
        // read past it.
        if (m.attachments.size() != shown.attachments.size()) continue;
        if (!std::equal(m.attachments.begin(), m.attachments.end(), shown.attachments.begin(),
                        [](const Attachment& a, const Attachment& b) { return a.id == b.id; }))
            continue;
        m.landed = true;
        return m;
    }
    return std::nullopt;
}

void Outbox::remove(std::string_view clientId) {
    std::erase_if(messages, [&](const OutgoingMessage& m) { return m.clientId == clientId; });
}

void takeBack(const OutgoingMessage& message, Outbox& outbox, std::optional<GroupStart>& newGroup,
              std::unordered_map<Route, Draft>& drafts) {
    // A copy: the message may be one of the outbox's own.
    const OutgoingMessage m = message;
    outbox.remove(m.clientId);
    if (m.group && !newGroup) newGroup = m.group;
    // A retried reply is already in the chat; its words in the draft would send it a third time.
    if (m.retrying) return;
    Draft draft;
    if (auto found = drafts.find(m.route); found != drafts.end()) draft = found->second;
    draft.takeBack(m.text, m.photos);
    // An empty draft is erased rather than stored, so a route has no entry without content.
    if (draft.isEmpty())
        drafts.erase(m.route);
    else
        drafts.insert_or_assign(m.route, std::move(draft));
}

}  // namespace velto::kit
