/*
 * Holds what the composer and the sender share: drafts, outgoing messages and the choices for the
 * next new chat. Observed getters record which field was read, and setters replace a whole value
 * and tell that field. Drafts live in two maps, one by route and one by bot, project and part; the
 * slot methods and draft() pick between them by the same rule, so they must change together.
 */
#include "VeltoKit/chat/ChatOutbox.h"

#include <utility>


namespace velto::kit {

// Returns a reference to the held map, not a copy, so later changes in place show through it.
const std::unordered_map<Route, Draft>& ChatOutbox::drafts() const {
    read(OutboxField::drafts);
    return drafts_;
}
const std::unordered_map<ProjectDraftKey, Draft>& ChatOutbox::projectDrafts() const {
    read(OutboxField::projectDrafts);
    return projectDrafts_;
}
const Outbox& ChatOutbox::outbox() const {
    read(OutboxField::outbox);
    return outbox_;
}
const std::optional<std::string>& ChatOutbox::problem() const {
    read(OutboxField::problem);
    return problem_;
}
const std::map<std::string, std::string>& ChatOutbox::picked() const {
    read(OutboxField::picked);
    return picked_;
}
const std::optional<std::string>& ChatOutbox::newChatProject() const {
    read(OutboxField::newChatProject);
    return newChatProject_;
}
const std::unordered_map<Route, std::string>& ChatOutbox::pickedComputer() const {
    read(OutboxField::pickedComputer);
    return pickedComputer_;
}
const std::map<std::string, RunReply>& ChatOutbox::replyingTo() const {
    read(OutboxField::replyingTo);
    return replyingTo_;
}
const std::optional<std::string>& ChatOutbox::newChatPart() const {
    read(OutboxField::newChatPart);
    return newChatPart_;
}
const std::map<BotID, std::map<std::string, std::string>>& ChatOutbox::newChatSettings() const {
    read(OutboxField::newChatSettings);
    return newChatSettings_;
}
const std::optional<GroupStart>& ChatOutbox::newGroup() const {
    read(OutboxField::newGroup);
    return newGroup_;
}
bool ChatOutbox::membersRefused() const {
    read(OutboxField::membersRefused);
    return membersRefused_;
}

// The new value is compared with the held one. After an edit through heldOutbox(), setting the
// same contents finds no difference and tells nobody, so such an edit needs tell().
void ChatOutbox::setOutbox(Outbox v) { fields_.set(outbox_, std::move(v), OutboxField::outbox); }
void ChatOutbox::setProblem(std::optional<std::string> v) { fields_.set(problem_, std::move(v), OutboxField::problem); }
void ChatOutbox::setPicked(std::map<std::string, std::string> v) {
    fields_.set(picked_, std::move(v), OutboxField::picked);
}
void ChatOutbox::setNewChatProject(std::optional<std::string> v) {
    fields_.set(newChatProject_, std::move(v), OutboxField::newChatProject);
}
void ChatOutbox::setPickedComputer(std::unordered_map<Route, std::string> v) {
    fields_.set(pickedComputer_, std::move(v), OutboxField::pickedComputer);
}
void ChatOutbox::setReplyingTo(std::map<std::string, RunReply> v) {
    fields_.set(replyingTo_, std::move(v), OutboxField::replyingTo);
}
void ChatOutbox::setNewChatPart(std::optional<std::string> v) {
    fields_.set(newChatPart_, std::move(v), OutboxField::newChatPart);
}
void ChatOutbox::setNewChatSettings(std::map<BotID, std::map<std::string, std::string>> v) {
    fields_.set(newChatSettings_, std::move(v), OutboxField::newChatSettings);
}
void ChatOutbox::setNewGroup(std::optional<GroupStart> v) {
    fields_.set(newGroup_, std::move(v), OutboxField::newGroup);
}
void ChatOutbox::setMembersRefused(bool v) { fields_.set(membersRefused_, v, OutboxField::membersRefused); }

// With `make`, a missing draft is created empty and no observer is told; that is left to the
// caller. The pointer survives other drafts being added, since an unordered_map keeps its elements
// in place, but not the erasing of this one.
Draft* ChatOutbox::draftSlot(const Route& route, const std::optional<std::string>& project,
                             const std::optional<std::string>& part, bool make) {
    // A project counts only on a route that has a bot. For other routes it is ignored and the
    // draft is kept by route alone.
    if (route.bot() && project) {
        ProjectDraftKey key{*route.bot(), *project, part};
        auto found = projectDrafts_.find(key);
        if (found != projectDrafts_.end()) return &found->second;
        return make ? &projectDrafts_[key] : nullptr;
    }
    auto found = drafts_.find(route);
    if (found != drafts_.end()) return &found->second;
    return make ? &drafts_[route] : nullptr;
}

void ChatOutbox::eraseDraftSlot(const Route& route, const std::optional<std::string>& project,
                                const std::optional<std::string>& part) {
    if (route.bot() && project) {
        // Observers hear of it only if a draft was really there to erase.
        if (projectDrafts_.erase(ProjectDraftKey{*route.bot(), *project, part})) tell(OutboxField::projectDrafts);
        return;
    }
    if (drafts_.erase(route)) tell(OutboxField::drafts);
}

Draft ChatOutbox::draft(const Route& on) const {
    // Records just the map the draft is taken from, so an observer of a plain route's draft isn't
    // woken by typing in a project's.
    read(on.bot() && newChatProject_ ? OutboxField::projectDrafts : OutboxField::drafts);
    if (on.bot() && newChatProject_) {
        const std::optional<std::string> part = newChatProject_ ? newChatPart_ : std::nullopt;
        auto found = projectDrafts_.find(ProjectDraftKey{*on.bot(), *newChatProject_, part});
        // A copy is returned, and an empty Draft when none is held; looking one up adds no entry.
        return found == projectDrafts_.end() ? Draft{} : found->second;
    }
    auto found = drafts_.find(on);
    return found == drafts_.end() ? Draft{} : found->second;
}

bool ChatOutbox::holdsUnlanded(const std::string& chatID) const {
    // Landed messages may still sit in the outbox and are passed over. The route must equal the
    // chat's own, and the scan records no read.
    for (const OutgoingMessage& m : outbox_.messages)
        if (!m.landed && m.route == Route::chat(chatID)) return true;
    return false;
}

}  // namespace velto::kit
