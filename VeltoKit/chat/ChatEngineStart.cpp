// The engine's start: what the last run left on disk first, the cached chats at once, then the live
// link, presence, the senders of routes still sending and the watch of this device's network.

#include <algorithm>
#include <memory>
#include <set>

#include <asio/awaitable.hpp>
#include <asio/this_coro.hpp>

#include "VeltoKit/chat/ChatEngine.h"
#include "VeltoKit/foundation/HubEvent.h"
#include "VeltoKit/hub/DeviceNetwork.h"
#include "VeltoKit/hub/HubAPI.h"

namespace velto::kit {

// A call made while an earlier start is still reading, or after it has finished, returns at once.
// Without a client the start ends after the restore, with the connection at notJoined.
platform::Awaitable<void> ChatEngine::start() {
    if (persist_.started() || persist_.starting()) co_return;
    persist_.beginStart();
    // Only a weak reference is held across the reads, so a start in progress doesn't keep the
    // engine alive. Store and cache are copied here because no member may be touched after a wait
    // until the lock below succeeds.
    auto weak = weak_from_this();
    std::shared_ptr<UnsentStore> store = persist_.store();
    std::shared_ptr<ChatCache> cache = persist_.cache();
    // The two reads run at once.
    using Cached = std::optional<ChatCache::Contents>;
    std::optional<platform::SharedTask<Cached>> cacheRead;
    if (cache) cacheRead = platform::SharedTask<Cached>::start(context_.loop, cache->load());
    std::optional<UnsentStore::Contents> restored;
    if (store) restored = co_await store->load();
    Cached cached;
    if (cacheRead) {
        if (auto read = co_await cacheRead->wait()) cached = std::move(*read);
    }
    auto self = weak.lock();
    if (!self) co_return;

    if (restored) {
        // What was typed or queued while the store was read wins.
        bool draftsMoved = false, projectDraftsMoved = false;
        // try_emplace leaves a draft already held for the route alone and reports whether the
        // stored one went in, so observers are told only when something was added.
        for (auto& [route, draft] : restored->drafts)
            if (outbox_.heldDrafts().try_emplace(route, draft).second) draftsMoved = true;
        for (auto& [key, draft] : restored->projectDrafts)
            if (outbox_.heldProjectDrafts().try_emplace(key, draft).second) projectDraftsMoved = true;
        if (draftsMoved) outbox_.tell(OutboxField::drafts);
        if (projectDraftsMoved) outbox_.tell(OutboxField::projectDrafts);

        std::set<std::string> storedIDs;
        for (const OutgoingMessage& m : restored->outbox) storedIDs.insert(m.clientId);
        // On disk already: no save needs to come before they are offered again.
        persist_.restored(storedIDs);
        // Messages queued during the read, without those whose clientId is also on disk, so none
        // appears twice: with a and b stored and b and c held, the outbox becomes a, b, c.
        std::vector<OutgoingMessage> meanwhile;
        for (const OutgoingMessage& m : outbox_.heldOutbox().messages)
            if (!storedIDs.count(m.clientId)) meanwhile.push_back(m);
        Outbox next;
        next.messages = restored->outbox;
        // Marked before the append, so this reaches only what came from disk; messages queued
        // during the read keep their stage.
        for (const Route& route : next.routes()) next.mark(OutgoingMessage::Stage::notSent, route);
        next.messages.insert(next.messages.end(), meanwhile.begin(), meanwhile.end());
        outbox_.setOutbox(std::move(next));
    }
    // Has to come before the senders below, since sendQueued begins no loop while started() is
    // false.
    persist_.endStart();

    if (!client_) {
        link_.setConnection(HubConnection::notJoined);
        co_return;
    }
    startPresence();
    if (cached) showSaved(*cached);
    // Catches up on sends asked for during the reads, when sendQueued marked the route but could
    // not start its loop yet.
    for (const Route& route : outbox_.heldOutbox().routes()) {
        const auto& messages = outbox_.heldOutbox().messages;
        const bool sending = std::any_of(messages.begin(), messages.end(), [&](const OutgoingMessage& m) {
            return m.route == route && m.stage == OutgoingMessage::Stage::sending;
        });
        if (sending) sendQueued(route);
    }
    if (context_.network) {
        // Both callbacks are set before the watch starts, so a change reported from then on finds
        // them in place. The state at that moment is then read once by hand.
        context_.network->onPath = [weak](bool online) {
            if (auto engine = weak.lock()) engine->onlineChanged(online);
        };
        context_.network->onRouteChange = [weak] {
            if (auto engine = weak.lock()) engine->routeChanged();
        };
        context_.network->start();
        setDeviceOnline(context_.network->online());
    }
    startLive();
}

// Fills the lists from the cache only while nothing else has: chats already held or a known bot
// list win over saved ones.
void ChatEngine::showSaved(const ChatCache::Contents& contents) {
    if (!store_.stored.chats.empty() || store_.stored.botsKnown) return;
    if (contents.chats.empty() && !contents.botsKnown) return;
    std::set<std::string, std::less<>> ids;
    for (const ChatThread& t : contents.threads) ids.insert(t.chat.id);
    store_.cachedThreads = ids;
    store_.fromCache = std::move(ids);
    // Marked first, so the follow-ups don't schedule a write of what was just read.
    persist_.setShowingSaved(true);
    // Taken before setChats, so changedNow gets the revision from before the cached lists went in.
    const std::int64_t revision = store_.stored.chatsRevision;
    store_.stored.setChats(contents.chats);
    if (contents.botsKnown) (void)store_.stored.apply(HubEvent{HubEvent::Bots{contents.bots, contents.newChatBot}});
    for (const ChatThread& t : contents.threads) store_.stored.setThread(t);
    changedNow(revision, std::nullopt);
    if (contents.botsKnown) store_.tell(ChatStoreField::bots);
    if (contents.savedAt) link_.setDataAt(*contents.savedAt);
}

// Marks the route as sending and starts its loop unless senders already has one, so a route
// doesn't get two. Before the start has ended only the marking takes effect.
void ChatEngine::sendQueued(const Route& of) {
    // A copy: `of` may name a message of the outbox, which the marking below replaces.
    const Route route = of;
    Outbox next = outbox_.heldOutbox();
    next.mark(OutgoingMessage::Stage::sending, route);
    outbox_.setOutbox(std::move(next));
    if (!persist_.started() || senders.count(route) || !senderLoop) return;
    senders.insert_or_assign(route, platform::SharedTask<void>::start(context_.loop, senderLoop(weak_from_this(), route)));
}

void ChatEngine::onlineChanged(bool online) {
    // The old state has to be read before setDeviceOnline replaces it. Only a step from offline to
    // online retries; a repeated online report doesn't.
    const bool back = online && link_.heldDeviceOnline() == false;
    setDeviceOnline(online);
    if (back && link_.heldConnection() == HubConnection::lost) retryNow();
}

void ChatEngine::routeChanged() {
    link_.routeChange.cancel();
    // Each change cancels the pending task and begins the wait again, so a burst of changes leads
    // to one pass. The lambda takes its values as parameters because the coroutine frame keeps
    // those, while captures would go away with the temporary lambda.
    link_.routeChange = platform::spawn(
        context_.loop, [](std::weak_ptr<ChatEngine> weak, platform::Clock& clock) -> asio::awaitable<void> {
            if (!co_await clock.sleep(routeSettle)) co_return;
            std::shared_ptr<HubAPI> client;
            {
                // The strong reference ends with this block, so the engine isn't kept alive while
                // the client handles the change.
                auto self = weak.lock();
                if (!self || !self->persist_.started() || !self->client_) co_return;
                client = self->client_;
            }
            co_await client->networkChanged();
            // A newer route change may have cancelled this task during the wait; the retry is then
            // left to its successor.
            auto state = co_await asio::this_coro::cancellation_state;
            if (state.cancelled() != asio::cancellation_type::none) co_return;
            auto self = weak.lock();
            if (!self) co_return;
            // Retries only a live link that was already begun, and leaves refused and notJoined as
            // they are.
            if (self->link_.liveTask.valid() && self->link_.heldConnection() != HubConnection::refused &&
                self->link_.heldConnection() != HubConnection::notJoined)
                self->retryNow();
        }(weak_from_this(), context_.clock));
}

}  // namespace velto::kit
