// The sending side: queueing what the user wrote, one sender per route, and the delivery of one message.

#include <algorithm>

#include "Platform/dispatch/SharedTask.h"
#include "Platform/dispatch/Task.h"
#include "Platform/foundation/Utf8.h"
#include "Platform/foundation/Uuid.h"
#include "VeltoKit/chat/ActionIds.h"
#include "VeltoKit/chat/ChatEngine.h"
#include "VeltoKit/connection/HubErrorRules.h"
#include "VeltoKit/foundation/HubEvent.h"
#include "VeltoKit/hub/ChatSend.h"
#include "VeltoKit/hub/ChatStart.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/problems/PlainWords.h"

namespace velto::kit {

namespace {

constexpr const char* notConnected = "Not connected to a Velto yet";

std::string tooManyPhotos() {
    return "Send up to " + std::to_string(DraftPhoto::maxPerMessage) + " photos at a time.";
}

// Takes the client and the photo by value: the coroutine's frame keeps them until the upload ends,
// even if the engine goes away first.
platform::Awaitable<platform::Result<Attachment, HubFailure>> uploadOne(std::shared_ptr<HubAPI> client, DraftPhoto photo) {
    co_return co_await client->uploadPhoto(photo.jpeg, photo.width, photo.height);
}

// A route with a chat id sends into that chat; any other must name a bot, which is read without a
// check. The group, project, part and settings travel only with the start of a chat, and slim only
// with a send into an existing one.
platform::Awaitable<platform::Result<ChatThread, HubFailure>> callFor(std::shared_ptr<HubAPI> client,
                                                                       OutgoingMessage m, bool slim) {
    if (auto chatID = m.route.chatID())
        co_return co_await client->send(
            ChatSend{m.text, m.attachments, *chatID, m.clientId, m.computer, slim, m.aboutRun});
    std::variant<BotID, GroupStart> with = m.group ? std::variant<BotID, GroupStart>(*m.group) : *m.route.bot();
    co_return co_await client->startChat(
        ChatStart{std::move(with), m.text, m.project, m.part, m.settings, m.attachments, m.clientId, m.computer});
}

// The map has no order of bots to search by.
template <class Map>
auto settingsOf(Map& map, const BotID& bot) {
    // Searches entry by entry with equality alone, and returns the end iterator when the bot has
    // no settings.
    return std::find_if(map.begin(), map.end(), [&](const auto& entry) { return entry.first == bot; });
}

}  // namespace

// The route is copied first, because the message is moved into the outbox before its sender is
// started.
void ChatEngine::queue(OutgoingMessage message) {
    const Route route = message.route;
    outbox_.heldOutbox().messages.push_back(std::move(message));
    outbox_.tell(OutboxField::outbox);
    sendQueued(route);
}

// Turns the draft for a route into a queued message. Each check that can refuse comes before the
// draft is erased, so a refused send leaves the words and photos where the user typed them.
void ChatEngine::send(const Route& on, bool startsOwnChat) {
    // The project applies only to a route for a new chat, and the part only with a project. The
    // pair also picks which draft slot is meant, so the erase below must use the same values.
    const std::optional<std::string> project = on.bot() ? outbox_.heldNewChatProject() : std::nullopt;
    const std::optional<std::string> part = project ? outbox_.heldNewChatPart() : std::nullopt;
    const Draft* slot = outbox_.draftSlot(on, project, part, false);
    if (!slot || !slot->canSend()) return;
    if (!client_) {
        setProblem(std::string(notConnected));
        return;
    }
    if (slot->photos.size() > DraftPhoto::maxPerMessage) {
        setProblem(tooManyPhotos());
        return;
    }
    // Copied before the erase, since slot points into what is erased.
    const Draft draft = *slot;
    outbox_.eraseDraftSlot(on, project, part);

    OutgoingMessage m{.clientId = newClientId ? newClientId() : platform::Uuid::random().text(), .route = on,
                      .text = draft.words()};
    m.photos = draft.photos;
    if (auto bot = on.bot()) {
        m.project = project;
        m.part = part;
        const auto& chosen = outbox_.heldNewChatSettings();
        if (auto found = settingsOf(chosen, *bot); found != chosen.end()) m.settings = found->second;
        // The prepared group goes only with a message to its lead. It is then used up, so a second
        // message to that bot can't start the group again.
        if (outbox_.heldNewGroup() && outbox_.heldNewGroup()->lead() == *bot) {
            m.group = outbox_.heldNewGroup();
            setNewGroup(std::nullopt);
        }
    }
    if (startsOwnChat) m.startsOwnChat = true;
    // A picked computer holds for one message. The map is changed as a copy and handed to the
    // setter, after the value has been read from the original.
    if (auto found = outbox_.heldPickedComputer().find(on); found != outbox_.heldPickedComputer().end()) {
        m.computer = found->second;
        auto picked = outbox_.heldPickedComputer();
        picked.erase(on);
        setPickedComputer(std::move(picked));
    }
    if (auto chatID = on.chatID()) {
        if (auto found = outbox_.heldReplyingTo().find(*chatID); found != outbox_.heldReplyingTo().end()) {
            // The run is remembered on the message before the reply mark is removed, so the next
            // message in this chat is an ordinary one.
            m.aboutRun = found->second.runId;
            auto replying = outbox_.heldReplyingTo();
            replying.erase(*chatID);
            setReplyingTo(std::move(replying));
        }
    }
    queue(std::move(m));
}

// The text comes from the caller, not from a draft, so no draft is touched. The project, part and
// settings are those chosen for new chats, and the message is marked to start a chat of its own.
void ChatEngine::startChat(std::string text, BotID with) {
    if (!client_) {
        setProblem(std::string(notConnected));
        return;
    }
    OutgoingMessage m{.clientId = newClientId ? newClientId() : platform::Uuid::random().text(),
                      .route = Route::new_(with), .text = std::move(text)};
    m.project = outbox_.heldNewChatProject();
    m.part = m.project ? outbox_.heldNewChatPart() : std::nullopt;
    const auto& chosen = outbox_.heldNewChatSettings();
    if (auto found = settingsOf(chosen, with); found != chosen.end()) m.settings = found->second;
    m.startsOwnChat = true;
    queue(std::move(m));
}

// Sends the same words and photos to several bots, each as a separate message with its own client
// id, route and settings. The checks come before the loop, so either all messages are queued or
// none.
void ChatEngine::startChats(std::string text, std::vector<DraftPhoto> photos, std::vector<BotID> with) {
    std::vector<BotID> bots;
    // Drops repeated bots and keeps the first order: A, B, A gives two chats, A then B.
    for (BotID& bot : with)
        if (std::find(bots.begin(), bots.end(), bot) == bots.end()) bots.push_back(std::move(bot));
    const std::string words(platform::trimWhitespace(text));
    if (bots.empty() || (words.empty() && photos.empty())) return;
    if (!client_) {
        setProblem(std::string(notConnected));
        return;
    }
    if (photos.size() > DraftPhoto::maxPerMessage) {
        setProblem(tooManyPhotos());
        return;
    }
    for (const BotID& bot : bots) {
        OutgoingMessage m{.clientId = newClientId ? newClientId() : platform::Uuid::random().text(),
                          .route = Route::new_(bot), .text = words};
        // Each message gets its own copy, because each uploads its photos separately.
        m.photos = photos;
        m.project = outbox_.heldNewChatProject();
        m.part = m.project ? outbox_.heldNewChatPart() : std::nullopt;
        const auto& chosen = outbox_.heldNewChatSettings();
        if (auto found = settingsOf(chosen, bot); found != chosen.end()) m.settings = found->second;
        m.startsOwnChat = true;
        queue(std::move(m));
    }
}

// A retry is offered only for the last message shown, and only while none for it is in the outbox.
// Once something follows the failed reply, it is no longer the one to repeat.
bool ChatEngine::canRetry(const Message& failed) {
    if (failed.status.kind() != MessageStatus::Case::failed) return false;
    const auto model = thread(failed.chatId);
    const auto& shown = model->messages();
    if (shown.empty() || shown.back()->id() != failed.id) return false;
    outbox_.read(OutboxField::outbox);
    return !outbox_.heldOutbox().isRetrying(failed.id);
}

void ChatEngine::retry(const Message& failed) {
    auto held = store_.stored.threads.find(failed.chatId);
    if (held == store_.stored.threads.end() || !canRetry(failed)) return;
    const std::vector<Message>& messages = held->second;
    auto at = std::find_if(messages.begin(), messages.end(), [&](const Message& m) { return m.id == failed.id; });
    if (at == messages.end()) return;
    // The user's words that led to the failed reply: the nearest of theirs before it.
    auto asked = std::find_if(std::make_reverse_iterator(at), messages.rend(),
                              [](const Message& m) { return m.role == Message::Role::you; });
    // Without words of the user before the failed reply there is nothing to send. For you, reply,
    // you, failed, the search runs backwards from the failed one and finds the second you.
    if (asked == messages.rend()) return;
    OutgoingMessage m{.clientId = newClientId ? newClientId() : platform::Uuid::random().text(),
                      .route = Route::chat(failed.chatId), .text = asked->text.str()};
    // These were uploaded with the first send. The message carries no photos of its own, so
    // uploadPhotos returns at once.
    m.attachments = asked->attachments;
    // Lets canRetry see that this reply is being retried, and keeps takeBackMessage from putting
    // the words into a draft.
    m.retrying = failed.id;
    queue(std::move(m));
}

// Does nothing if the message has left the outbox meanwhile. It wakes the whole route rather than
// one message, so the queue keeps its order.
void ChatEngine::sendAgain(const OutgoingMessage& message) {
    if (!outbox_.heldOutbox().message(message.clientId)) return;
    sendQueued(message.route);
}

// Undoes a queueing: the message leaves the outbox and its words and photos return to the draft of
// its route.
void ChatEngine::takeBackMessage(const OutgoingMessage& message) {
    // The argument may refer to the very entry that the next line removes.
    const OutgoingMessage m = message;
    outbox_.heldOutbox().remove(m.clientId);
    outbox_.tell(OutboxField::outbox);
    // The group comes back only if the user hasn't prepared another one since.
    if (m.group && !outbox_.heldNewGroup()) setNewGroup(m.group);
    // A retried reply is already in the chat: its words in a draft would send it a third time.
    if (!m.retrying) {
        // Asks for the slot to be created if absent, as the draft was erased on sending. The
        // project counts only for a route to a bot, just as in send.
        Draft* slot = outbox_.draftSlot(m.route, m.route.bot() ? m.project : std::nullopt, m.part, true);
        slot->takeBack(m.text, m.photos);
        if (slot->isEmpty()) outbox_.eraseDraftSlot(m.route, m.route.bot() ? m.project : std::nullopt, m.part);
        outbox_.tell(m.route.bot() && m.project ? OutboxField::projectDrafts : OutboxField::drafts);
    }
    saveUnsentSoon();
}

// Plans one automatic retry for a route. The route stays in sendRetried until a delivery ends
// without a failure or a catch-up clears it, so a route that keeps failing doesn't loop.
void ChatEngine::askAutomaticRetry(const Route& route) {
    if (!live() || sendRetried.count(route)) return;
    sendRetried.insert(route);
    platform::spawn(context_.loop, [](std::weak_ptr<ChatEngine> weak, Route route, platform::Clock& clock,
                                      platform::Duration wait) -> asio::awaitable<void> {
        (void)co_await clock.sleep(wait);
        auto self = weak.lock();
        // Much can change during the wait: the link may be lost, a sender may have started, or the
        // queue may be empty. In each case the retry has nothing to do.
        if (!self || !self->live() || self->senders.count(route) || !self->outbox_.heldOutbox().next(route)) co_return;
        self->sendQueued(route);
    }(weak_from_this(), route, context_.clock, outbox_.sendRetryWait()))
        .detach();
}

// Sends the messages of one route one after another until none is left. Every ending reached with
// the engine alive takes the route out of senders, so a later message can start a new sender.
platform::Awaitable<void> ChatEngine::routeSender(std::weak_ptr<ChatEngine> weak, Route route) {
    // Beside the sending, one save so the sending marks reach the disk.
    platform::SharedTask<void> marksSaved;
    {
        auto self = weak.lock();
        if (!self) co_return;
        marksSaved = platform::SharedTask<void>::start(self->context_.loop, self->saveNow());
    }
    // Changes when the first message turns a route to a bot into a chat.
    Route current = route;
    for (;;) {
        std::optional<OutgoingMessage> next;
        {
            auto self = weak.lock();
            if (!self) co_return;
            next = self->outbox_.heldOutbox().next(current);
            if (!next) {
                // Nothing waits between finding the queue empty and this erase, so no message can
                // slip in between and be left without a sender.
                self->senders.erase(current);
                platform::spawn(self->context_.loop, self->saveNow()).detach();
                co_return;
            }
        }
        // Offered only once an ended save holds it, so a kill after the hub took it brings it back with
        // its client id rather than as words in a draft. A failed save still sends.
        if (marksSaved.valid()) {
            // Only the first message can profit from the save started above; the handle is cleared
            // afterwards. If that save didn't include the message, the check below makes another,
            // as it does for each later message not yet saved.
            if (auto self = weak.lock(); self && !self->saveHeld(next->clientId)) (void)co_await marksSaved.wait();
            marksSaved = {};
        }
        if (auto self = weak.lock(); !self) {
            co_return;
        } else if (!self->saveHeld(next->clientId)) {
            co_await self->saveNow();
        }
        // The outcome has three meanings. Empty: not confirmed, the message stays queued. The same
        // route: this message is settled, either delivered or taken back, and the next can go.
        // Another route: the message made a chat.
        auto outcome = co_await deliver(weak, *next);
        auto self = weak.lock();
        if (!self) co_return;
        if (!outcome) {
            // The sender stops here instead of going on to the next message, which keeps the order
            // the user wrote in. The messages wait for the automatic retry, the next catch-up or
            // sendAgain.
            self->outbox_.heldOutbox().mark(OutgoingMessage::Stage::notSent, current);
            self->outbox_.tell(OutboxField::outbox);
            self->askAutomaticRetry(current);
            self->senders.erase(current);
            platform::spawn(self->context_.loop, self->saveNow()).detach();
            co_return;
        }
        self->sendRetried.erase(current);
        if (*outcome == current) continue;
        // The message made a chat: this sender goes on there with the messages that joined it.
        if (auto task = self->senders.find(current); task != self->senders.end()) {
            // The running task is filed under the new route, so a message written into the new
            // chat finds this sender and no second one starts beside it.
            auto running = task->second;
            self->senders.erase(task);
            self->senders.insert_or_assign(*outcome, running);
        }
        const Route old = current;
        current = *outcome;
        // Messages that didn't move to the new chat still wait under the old route. Its entry in
        // senders is gone by now, so they get a sender of their own.
        if (self->outbox_.heldOutbox().next(old)) self->sendQueued(old);
    }
}

platform::Awaitable<std::optional<HubFailure>> ChatEngine::uploadPhotos(std::weak_ptr<ChatEngine> weak,
                                                                        OutgoingMessage m) {
    // Attachments line up with the photos from the front, so their count tells where to go on.
    // With 4 photos and 2 attachments, only the photos at index 2 and 3 are uploaded.
    const std::size_t have = m.attachments.size();
    if (have >= m.photos.size()) co_return std::nullopt;
    std::vector<platform::SharedTask<platform::Result<Attachment, HubFailure>>> uploads;
    {
        auto self = weak.lock();
        if (!self) co_return std::nullopt;
        for (std::size_t i = have; i < m.photos.size(); ++i)
            uploads.push_back(platform::SharedTask<platform::Result<Attachment, HubFailure>>::start(
                self->context_.loop, uploadOne(self->client_, m.photos[i])));
    }
    std::optional<HubFailure> failed;
    // All at once; attached in photo order, up to the first failure.
    for (auto& upload : uploads) {
        auto result = co_await upload.wait();
        auto self = weak.lock();
        if (!self) co_return std::nullopt;
        // Later uploads are still awaited but no longer attached. If the second of three photos
        // fails, only the first is attached, even when the third got through: a gap would make the
        // count above point at the wrong photo.
        if (failed) continue;
        // No result at all, as opposed to a failed one, is treated as an unreachable hub.
        if (!result) {
            failed = HubFailure(HubError::unreachable());
            continue;
        }
        if (!*result) {
            failed = result->error();
            continue;
        }
        self->outbox_.heldOutbox().attach(result->value(), m.clientId);
        self->outbox_.tell(OutboxField::outbox);
    }
    if (auto self = weak.lock()) self->saveUnsentSoon();
    co_return failed;
}

// Delivers one message: photos first, then the call, repeated at most once with the same client
// id. An empty result leaves the message in the outbox; a route means it is settled there.
platform::Awaitable<std::optional<Route>> ChatEngine::deliver(std::weak_ptr<ChatEngine> weak, OutgoingMessage m) {
    std::shared_ptr<HubAPI> client;
    {
        auto self = weak.lock();
        if (!self || !self->client_) co_return std::nullopt;
        client = self->client_;
        self->outbox_.heldOutbox().offer(m.clientId);
    }
    // The message itself hasn't been sent in this attempt, so its words go back to the draft.
    // Returning its route lets the sender go on with the next message.
    if (auto failed = co_await uploadPhotos(weak, m)) {
        auto self = weak.lock();
        if (!self) co_return std::nullopt;
        self->takeBackMessage(m);
        self->setProblem(failureDescription(*failed));
        co_return m.route;
    }
    bool firstTry = true, triedAgain = false, reload = false;
    OutgoingMessage working = m;
    {
        auto self = weak.lock();
        if (!self) co_return std::nullopt;
        // Read again from the outbox, because uploadPhotos attaches there and not to the copy in
        // m.
        if (auto held = self->outbox_.heldOutbox().message(m.clientId)) working = *held;
        // An earlier attempt may already have reached the hub, so the answer alone isn't relied on
        // and the thread is read again at the end.
        reload = working.unconfirmed;
    }
    for (;;) {
        bool slim = false;
        std::optional<std::int64_t> mark;
        {
            auto self = weak.lock();
            if (!self) co_return std::nullopt;
            auto held = self->outbox_.heldOutbox().message(m.clientId);
            // The outbox already knows that the message arrived, so another call isn't needed.
            if (held && held->landed) {
                self->outbox_.heldOutbox().remove(m.clientId);
                self->outbox_.tell(OutboxField::outbox);
                self->saveUnsentSoon();
                co_return m.route;
            }
            if (held) working = *held;
            if (auto chatID = working.route.chatID()) {
                // Each attempt collects its own events: started before the call and ended right
                // after it, whether it worked or not.
                mark = self->beginArrivals(*chatID);
                auto thread = self->store_.stored.threads.find(*chatID);
                // A short answer is asked for only when messages are held that it can be joined
                // to.
                slim = thread != self->store_.stored.threads.end() && !thread->second.empty();
            }
        }
        auto answer = co_await callFor(client, working, slim);
        std::vector<HubEvent> events;
        {
            auto self = weak.lock();
            if (!self) co_return std::nullopt;
            if (mark) events = self->endArrivals(*working.route.chatID(), *mark);
        }
        if (answer) co_return co_await finishDelivery(weak, working, std::move(answer).value(), std::move(events), slim, reload);

        const HubFailure failure = answer.error();
        {
            auto self = weak.lock();
            if (!self) co_return std::nullopt;
            // If the hub surely didn't get it, or is an older one, no second try is made and the
            // words return to the draft.
            if (hubNeverGotIt(failure) || self->link_.heldFit() == HubFit::olderHub) {
                self->takeBackMessage(working);
                self->setProblem(failureDescription(failure));
                co_return m.route;
            }
        }
        // The hub may have it (an answer that didn't read included: a proxy's page is no proof): once more
        // with the same client id, so the hub keeps one copy.
        if (firstTry) {
            platform::Clock* clock = nullptr;
            platform::Duration wait{};
            {
                auto self = weak.lock();
                if (!self) co_return std::nullopt;
                clock = &self->context_.clock;
                wait = self->outbox_.resendWait();
            }
            (void)co_await clock->sleep(wait);
        }
        if (triedAgain) co_return std::nullopt;
        firstTry = false;
        triedAgain = true;
        // The first call may have landed although its answer was lost, so the thread is read again
        // after a success.
        reload = true;
    }
}

// Brings the hub's answer into the store, removes the message from the outbox and, if it made a
// chat, moves everything tied to the old route over to it. Returns the route the sender goes on
// with.
platform::Awaitable<std::optional<Route>> ChatEngine::finishDelivery(std::weak_ptr<ChatEngine> weak,
                                                                     OutgoingMessage working, ChatThread answer,
                                                                     std::vector<HubEvent> events, bool slim,
                                                                     bool reload) {
    const std::string chatID = answer.chat.id;
    bool reloaded = false;
    if (reload) {
        platform::SharedTask<bool> load;
        {
            auto self = weak.lock();
            if (!self) co_return std::nullopt;
            load = self->startLoad(chatID);
        }
        auto done = co_await load.wait();
        // When this read fails, the answer of the send is used after all. When it succeeds, the
        // events collected during the call aren't needed, as loadThread gathers its own.
        reloaded = done && *done;
    }
    auto self = weak.lock();
    if (!self) co_return std::nullopt;
    if (!reloaded) {
        if (slim) {
            // A slim answer holds only a part, so it is installed only once joined to the messages
            // held; alone it would replace the whole thread.
            if (auto merged = self->store_.stored.messages(chatID, answer.messages)) {
                answer.messages = std::move(*merged);
                answer.page.reset();
                self->installThread(answer, events);
            }
        } else {
            self->installThread(answer, events);
        }
    }
    // Removed only after the thread is in place, with no wait between, so the message doesn't
    // vanish from view in the meantime.
    self->outbox_.heldOutbox().remove(working.clientId);
    self->outbox_.tell(OutboxField::outbox);
    self->saveUnsentSoon();
    // A send into an existing chat is finished here; what follows applies only to a chat just
    // made.
    if (working.route.chatID()) co_return working.route;

    const BotID bot = *working.route.bot();
    const Route made = Route::chat(chatID);
    const std::int64_t revision = self->store_.stored.chatsRevision;
    // The settings chosen before the chat existed are carried over to it, and the choice for this
    // bot is then used up below.
    self->store_.stored.setSettings(working.settings, chatID);
    self->changedNow(revision, ChangeSet{{chatID, std::nullopt}});
    self->store_.settingsMayHaveChanged();
    auto settings = self->outbox_.heldNewChatSettings();
    if (auto found = settingsOf(settings, bot); found != settings.end()) settings.erase(found);
    self->setNewChatSettings(std::move(settings));
    // Messages queued behind the first one follow it into the new chat. Any that stay under the
    // old route are started by routeSender.
    self->outbox_.heldOutbox().move(working.route, made);
    self->outbox_.tell(OutboxField::outbox);
    const std::optional<std::string> project = working.route.bot() ? working.project : std::nullopt;
    // The user may have typed on while the first message was under way. Those words belong to the
    // chat now, so the draft moves to its route; the slot is asked for without creating one.
    Draft* typed = self->outbox_.draftSlot(working.route, project, working.part, false);
    if (typed && !typed->isEmpty()) {
        // Taken out before the erase, since typed points into the slot.
        Draft moving = *typed;
        self->outbox_.eraseDraftSlot(working.route, project, working.part);
        self->outbox_.heldDrafts().insert_or_assign(made, std::move(moving));
        self->outbox_.tell(OutboxField::drafts);
    }
    // Called last, when the store, outbox and drafts already agree on the new chat.
    if (self->onChatStarted) self->onChatStarted(working.route, chatID);
    co_return made;
}

}  // namespace velto::kit

// Answers and stops, one client id per action.

namespace velto::kit {

namespace {

// Looks the map up afresh at each call instead of keeping a pointer over a wait, and gives null
// once the engine is gone.
ActionIdsOf idsOf(std::weak_ptr<ChatEngine> weak) {
    return [weak]() -> std::map<std::string, std::string>* {
        auto self = weak.lock();
        return self ? &self->actionIDs : nullptr;
    };
}

}  // namespace

// Returns the text of a failure. An empty result means success, or that the engine went away and
// no one is left to tell.
platform::Awaitable<std::optional<std::string>> ChatEngine::answer(std::string chatID, std::string requestId,
                                                                   std::string optionId) {
    auto weak = weak_from_this();
    std::shared_ptr<HubAPI> client = client_;
    if (!client) co_return failureDescription(HubError::notJoined());
    auto made = [weak] {
        auto self = weak.lock();
        return self && self->newClientId ? self->newClientId() : platform::Uuid::random().text();
    };
    // The key names the chat, the request and the option, so choosing another option is a
    // different action with its own client id.
    auto done = co_await withActionId(idsOf(weak), "answer " + chatID + " " + requestId + " " + optionId, made,
                                      [client, chatID, requestId, optionId](std::string clientId)
                                          -> platform::Awaitable<platform::Result<platform::Done, HubFailure>> {
                                          co_return co_await client->answer(chatID, requestId, optionId, clientId);
                                      });
    auto self = weak.lock();
    if (!self) co_return std::nullopt;
    if (!done) co_return failureDescription(done.error());
    // Noted only after the hub has accepted the answer. The other answer overload reads it to show
    // which option was picked.
    auto picked = self->outbox_.heldPicked();
    picked[requestId] = optionId;
    self->outbox_.setPicked(std::move(picked));
    co_return std::nullopt;
}

// Fills in the name of the choice when a request is known to be answered but not how. If nothing
// was picked here, or the option is no longer among the choices, the given answer is returned
// unchanged.
AskAnswer ChatEngine::answer(const std::string& requestId, const AskAnswer& given,
                             const std::vector<AskChoice>& choices) {
    if (!given.answered || given.picked) return given;
    outbox_.read(OutboxField::picked);
    auto sent = outbox_.heldPicked().find(requestId);
    if (sent == outbox_.heldPicked().end()) return given;
    for (const AskChoice& choice : choices)
        if (choice.optionId == sent->second) return AskAnswer::answeredWith(choice.name);
    return given;
}

platform::Awaitable<void> ChatEngine::stop(std::string chatID) {
    auto weak = weak_from_this();
    std::shared_ptr<HubAPI> client = client_;
    if (!client) co_return;
    // The newest open message becomes part of the key: a stop during m7 and a later one during m9
    // are two actions. It stays empty if the thread isn't loaded or nothing is open.
    std::string open;
    if (auto thread = store_.stored.threads.find(chatID); thread != store_.stored.threads.end()) {
        for (auto m = thread->second.rbegin(); m != thread->second.rend(); ++m)
            if (m->status.isOpen()) {
                open = m->id;
                break;
            }
    }
    auto made = [weak] {
        auto self = weak.lock();
        return self && self->newClientId ? self->newClientId() : platform::Uuid::random().text();
    };
    auto done = co_await withActionId(idsOf(weak), "stop " + chatID + " " + open, made,
                                      [client, chatID](std::string clientId)
                                          -> platform::Awaitable<platform::Result<platform::Done, HubFailure>> {
                                          co_return co_await client->stop(chatID, clientId);
                                      });
    auto self = weak.lock();
    // Success is silent; only a failure is shown as a problem.
    if (!self || done) co_return;
    self->setProblem(failureDescription(done.error()));
}

}  // namespace velto::kit
