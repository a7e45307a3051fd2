// Drafts: what the user types for each route, before it is sent.

#include <algorithm>

#include "VeltoKit/chat/ChatEngine.h"

namespace velto::kit {

Draft ChatEngine::draft(const Route& on) { return outbox_.draft(on); }

// The draft setters in this file all write through here. A project counts only for a route with a
// bot, and a part only with a project. An empty draft erases its slot instead of being stored.
void ChatEngine::writeDraftSlot(const Route& route, Draft draft) {
    const std::optional<std::string> project = route.bot() ? outbox_.heldNewChatProject() : std::nullopt;
    const std::optional<std::string> part = project ? outbox_.heldNewChatPart() : std::nullopt;
    if (draft.isEmpty()) {
        outbox_.eraseDraftSlot(route, project, part);
    } else {
        *outbox_.draftSlot(route, project, part, true) = std::move(draft);
        outbox_.tell(project ? OutboxField::projectDrafts : OutboxField::drafts);
    }
    saveUnsentSoon();
}

// Unchanged text returns early, so it causes no write and no save. Clearing the text is written
// but does not call warm.
void ChatEngine::setDraftText(std::string text, const Route& on) {
    Draft now = draft(on);
    if (now.text == text) return;
    const bool typed = !text.empty();
    now.text = std::move(text);
    writeDraftSlot(on, std::move(now));
    if (typed) warm(on.chatID());
}

// New photos go at the end and the tail is cut, so photos already held win. With room for one, the
// first of two new photos is kept.
void ChatEngine::addPhotos(std::vector<DraftPhoto> photos, const Route& to) {
    Draft now = draft(to);
    for (auto& p : photos) now.photos.push_back(std::move(p));
    if (now.photos.size() > DraftPhoto::maxPerMessage) now.photos.resize(DraftPhoto::maxPerMessage);
    writeDraftSlot(to, std::move(now));
}

void ChatEngine::removePhoto(const DraftPhoto& photo, const Route& from) {
    Draft now = draft(from);
    std::erase_if(now.photos, [&](const DraftPhoto& p) { return p.id == photo.id; });
    writeDraftSlot(from, std::move(now));
}

void ChatEngine::moveDraft(const Route& from, const Route& to) {
    // Without this, the last write to from would overwrite the merged draft.
    if (from == to) return;
    Draft source = draft(from);
    Draft destination = draft(to);
    const std::size_t have = destination.photos.size();
    // The sizes are unsigned, so subtracting from a full draft would wrap to a huge number. If the
    // maximum were 4, with 3 held and 2 coming, room is 1: one moves and one stays.
    const std::size_t room = have >= DraftPhoto::maxPerMessage ? 0 : DraftPhoto::maxPerMessage - have;
    const std::size_t moving = std::min(room, source.photos.size());
    std::vector<DraftPhoto> moved(source.photos.begin(), source.photos.begin() + static_cast<std::ptrdiff_t>(moving));
    std::vector<DraftPhoto> stayed(source.photos.begin() + static_cast<std::ptrdiff_t>(moving), source.photos.end());
    destination.takeBack(source.text, moved);
    writeDraftSlot(to, std::move(destination));
    // Must be read before stayed is moved into the draft below. The source loses its text either
    // way, and its slot is erased when no photo stays.
    const bool left = !stayed.empty();
    writeDraftSlot(from, Draft{"", std::move(stayed)});
    if (left)
        setProblem("Only " + std::to_string(DraftPhoto::maxPerMessage) +
                   " photos fit in a message, so the rest are still with your other draft.");
}

}  // namespace velto::kit
