#pragma once
// The chat engine's sending side: the drafts of every route and of new chats in a project, the outbox of
// messages on their way with one sender task per route and the routes already retried, the composer's
// choices for the next new chat, the picks of answered questions, the client ids kept per action, and
// the one-line problem the chat screens show. The engine sends and resends over it.
//
// Main loop only: every read and write of an observed field goes through the model base, which checks
// the thread in the debug build.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "Platform/dispatch/Clock.h"
#include "VeltoKit/chat/Draft.h"
#include "VeltoKit/chat/HeldNotices.h"
#include "VeltoKit/chat/Outbox.h"
#include "VeltoKit/chat/ProjectDraftKey.h"
#include "VeltoKit/chat/Route.h"
#include "VeltoKit/chat/Senders.h"
#include "VeltoKit/feeds/RunReply.h"
#include "VeltoKit/foundation/Bot.h"
#include "VeltoKit/foundation/GroupStart.h"

namespace velto::kit {

enum class OutboxField {
    drafts, projectDrafts, outbox, problem, picked, newChatProject, pickedComputer, replyingTo, newChatPart,
    newChatSettings, newGroup, membersRefused,
};

class ChatOutbox {
public:
    ChatOutbox(platform::Duration resendWait, platform::Duration sendRetryWait)
        : resendWait_(resendWait), sendRetryWait_(sendRetryWait) {}
    ChatOutbox(const ChatOutbox&) = delete;
    ChatOutbox& operator=(const ChatOutbox&) = delete;

    void observe(std::function<void(OutboxField)> observer) { fields_.observe(std::move(observer)); }
    void read(OutboxField field) const { fields_.read(field); }
    // Told now, or when the notice hold in place ends.
    void tell(OutboxField field) { fields_.tell(field); }

    // Observed reads.
    const std::unordered_map<Route, Draft>& drafts() const;
    const std::unordered_map<ProjectDraftKey, Draft>& projectDrafts() const;
    const Outbox& outbox() const;
    const std::optional<std::string>& problem() const;
    const std::map<std::string, std::string>& picked() const;
    const std::optional<std::string>& newChatProject() const;
    const std::unordered_map<Route, std::string>& pickedComputer() const;
    const std::map<std::string, RunReply>& replyingTo() const;
    const std::optional<std::string>& newChatPart() const;
    const std::map<BotID, std::map<std::string, std::string>>& newChatSettings() const;
    const std::optional<GroupStart>& newGroup() const;
    bool membersRefused() const;

    // Observed writes: stored and told only when different.
    void setOutbox(Outbox v);
    void setProblem(std::optional<std::string> v);
    void setPicked(std::map<std::string, std::string> v);
    void setNewChatProject(std::optional<std::string> v);
    void setPickedComputer(std::unordered_map<Route, std::string> v);
    void setReplyingTo(std::map<std::string, RunReply> v);
    void setNewChatPart(std::optional<std::string> v);
    void setNewChatSettings(std::map<BotID, std::map<std::string, std::string>> v);
    void setNewGroup(std::optional<GroupStart> v);
    void setMembersRefused(bool v);

    // The fields as the engine changes them in place; it tells the field after.
    Outbox& heldOutbox() { return outbox_; }
    const Outbox& heldOutbox() const { return outbox_; }
    std::unordered_map<Route, Draft>& heldDrafts() { return drafts_; }
    const std::unordered_map<Route, Draft>& heldDrafts() const { return drafts_; }
    std::unordered_map<ProjectDraftKey, Draft>& heldProjectDrafts() { return projectDrafts_; }
    const std::unordered_map<ProjectDraftKey, Draft>& heldProjectDrafts() const { return projectDrafts_; }
    std::optional<GroupStart>& heldNewGroup() { return newGroup_; }
    const std::optional<std::string>& heldNewChatProject() const { return newChatProject_; }
    const std::optional<std::string>& heldNewChatPart() const { return newChatPart_; }
    const std::unordered_map<Route, std::string>& heldPickedComputer() const { return pickedComputer_; }
    const std::map<std::string, RunReply>& heldReplyingTo() const { return replyingTo_; }
    const std::map<BotID, std::map<std::string, std::string>>& heldNewChatSettings() const { return newChatSettings_; }
    const std::map<std::string, std::string>& heldPicked() const { return picked_; }

    // The slot of a route's draft: a new chat's with a chosen project is kept per bot, project and part.
    // None when there is no such draft and `make` is false.
    Draft* draftSlot(const Route& route, const std::optional<std::string>& project,
                     const std::optional<std::string>& part, bool make);
    void eraseDraftSlot(const Route& route, const std::optional<std::string>& project,
                        const std::optional<std::string>& part);
    // The route's draft as typed now, read as an observer of the slot it comes from.
    Draft draft(const Route& on) const;
    // Whether a message to the chat is still on its way (not landed).
    bool holdsUnlanded(const std::string& chatID) const;

    platform::Duration resendWait() const { return resendWait_; }
    platform::Duration sendRetryWait() const { return sendRetryWait_; }

    // Routes whose failed send was retried once, one task per route that sends, and per action key the
    // client id a retry of it repeats.
    std::unordered_set<Route> sendRetried;
    Senders senders;
    std::map<std::string, std::string> actionIDs;

private:

    std::unordered_map<Route, Draft> drafts_;
    std::unordered_map<ProjectDraftKey, Draft> projectDrafts_;
    Outbox outbox_;
    std::optional<std::string> problem_;
    std::map<std::string, std::string> picked_;
    std::optional<std::string> newChatProject_;
    std::unordered_map<Route, std::string> pickedComputer_;
    std::map<std::string, RunReply> replyingTo_;
    std::optional<std::string> newChatPart_;
    std::map<BotID, std::map<std::string, std::string>> newChatSettings_;
    std::optional<GroupStart> newGroup_;
    bool membersRefused_ = false;
    platform::Duration resendWait_;
    platform::Duration sendRetryWait_;

    HeldNotices<OutboxField> fields_;
};

}  // namespace velto::kit
