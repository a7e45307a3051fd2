// The engine's live link: the one reader of the hub's event stream, its pauses, the frame batching of
// pieces, and the catch-up after each connect or a resync.

#include <algorithm>
#include <deque>
#include <memory>

#include <asio/awaitable.hpp>
#include <asio/this_coro.hpp>

#include "VeltoKit/chat/ChatEngine.h"
#include "VeltoKit/chat/LiveRules.h"
#include "VeltoKit/foundation/HubEvent.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/HubHello.h"
#include "VeltoKit/status/WidgetRefresh.h"

namespace velto::kit {

namespace {

// Reads the cancellation state of the coroutine that awaits it, so a loop can end at a point it
// chooses. Every type other than none counts as cancelled.
asio::awaitable<bool> cancelled() {
    auto state = co_await asio::this_coro::cancellation_state;
    co_return state.cancelled() != asio::cancellation_type::none;
}

// Cancels what a task started for itself when the task ends, also by cancellation.
template <class T>
struct CancelOnExit {
    // Held by reference, so the guarded task has to be declared before the guard and outlive it.
    T& task;
    ~CancelOnExit() { task.cancel(); }
};

}  // namespace

// Begins a new loop at once, whatever pause the old one is in. The attempt count is a local of
// liveLoop, so the pauses also start again from the shortest step of the count, 0.
void ChatEngine::retryNow() {
    if (!persist_.started() || !client_) return;
    startLive();
}

// The old loop is cancelled before the new one takes its place, which keeps the stream to one
// reader. The loop gets a weak pointer and so doesn't keep the engine alive, but it holds the
// clock and the main loop by reference: both must outlive it.
void ChatEngine::startLive() {
    link_.liveTask.cancel();
    link_.liveTask = platform::spawn(context_.loop, liveLoop(weak_from_this(), client_, link_.retryPause(),
                                                             link_.steadyAfter(), context_.clock, context_.loop));
}

// One pass of the outer loop is one connection: connect, read until the stream ends, fails or
// can't be caught up, note why, then pause. The engine is locked anew after each wait on the
// network or the clock and let go before the next one, so a waiting loop never keeps it alive.
platform::Awaitable<void> ChatEngine::liveLoop(std::weak_ptr<ChatEngine> weak, std::shared_ptr<HubAPI> client,
                                               RetryPause retryPause, platform::Duration steadyAfter,
                                               platform::Clock& clock, platform::MainLoop& loop) {
    int attempt = 0;
    for (;;) {
        if (co_await cancelled()) co_return;
        // Set only once a catch-up has succeeded. A connection that broke before that stays empty
        // here and can't count as steady.
        std::optional<platform::Duration> connectedAt;
        bool refused = false;
        {
            auto self = weak.lock();
            if (!self) co_return;
            self->link_.markConnecting();
        }
        {
            // The stream belongs to this block, so it is gone before the pause below begins.
            HubEventStream stream = client->events(loop.executor());
            std::optional<StreamFailure> failed;
            for (;;) {
                auto next = co_await stream.next();
                if (!next) {
                    failed = next.error();
                    break;
                }
                // An end without an error leaves failed empty, which is reported further down as
                // noAnswer. A catch-up that didn't succeed leaves the loop the same way.
                if (!next.value()) break;
                HubEvent event = std::move(*next.value());
                auto self = weak.lock();
                if (!self) co_return;
                // Comes before the Alive check below, so an event without data still counts as a
                // sign of life.
                self->link_.heard();
                // The first event of a connection triggers the catch-up, which sets the connection
                // to live, so later events go straight through. The stream is already open while
                // the chats are read: changes made meanwhile wait on it as events and are received
                // after the new list is in.
                if (self->link_.heldConnection() != HubConnection::live) {
                    self.reset();
                    const bool caughtUp = co_await catchUp(weak);
                    if (!caughtUp) break;
                    connectedAt = clock.uptime();
                    self = weak.lock();
                    if (!self) co_return;
                }
                // Alive brings no news, so it must not move the date of the data forward.
                if (event.is<HubEvent::Alive>()) continue;
                self->link_.setDataAt(clock.now());
                self->link_.receive(std::move(event));
            }
            auto self = weak.lock();
            if (!self) co_return;
            // Only a HubError of the Refused kind takes this branch. It sets the connection state
            // and, through the flag, picks the pause meant for a refusal.
            if (failed && std::holds_alternative<HubError>(*failed) && std::get<HubError>(*failed).is<HubError::Refused>()) {
                self->link_.setConnection(HubConnection::refused);
                refused = true;
            } else {
                self->link_.setFailure(failed ? failureKind(*failed) : ConnectionFailure::noAnswer);
            }
            // After a cancellation startLive may already have put a new loop in place, and marking
            // the link lost here would overwrite that loop's state.
            if (co_await cancelled()) co_return;
            self->link_.markLost(refused);
        }
        // A steady connection starts the count over. With steadyAfter at 30 s and attempt at 4, a
        // connection that held 40 s pauses by retryPause(0) and leaves attempt at 1; one that held
        // 10 s pauses by retryPause(4) and leaves 5.
        const bool steady = connectedAt && clock.uptime() - *connectedAt >= steadyAfter;
        const int n = steady ? 0 : attempt;
        co_await clock.sleep(retryPause(n, refused));
        attempt = n + 1;
    }
}

// Restarts the link only where waiting would not help: after a refusal, without a loop, or when a
// live link has gone silent. A loop that is connecting or pausing is left to itself.
void ChatEngine::resume() {
    if (!persist_.started() || !client_) return;
    if (link_.heldConnection() == HubConnection::notJoined) return;
    startPresence();
    if (link_.heldConnection() == HubConnection::refused) {
        retryNow();
        return;
    }
    if (!link_.liveTask.valid()) {
        startLive();
        return;
    }
    if (link_.live() && link_.silent()) retryNow();
}

void ChatEngine::pause() { link_.pause(); }

// Catch-up.

void ChatEngine::replaceChats(std::vector<Chat> list) {
    // Read before the list changes, because changedNow gets the revision from before the change.
    // No change set goes with it: the whole list is new, not one chat.
    const std::int64_t revision = store_.stored.chatsRevision;
    store_.stored.setChats(std::move(list));
    changedNow(revision, std::nullopt);
}

// Only a thread already held can need a reload. Times are compared for being different, not later.
// A chat at 10:00 both before and now is reloaded only if it is busy, since its reply may have
// grown without a new time.
bool ChatEngine::needsReload(const Chat& chat, const std::map<std::string, platform::Date, std::less<>>& before) const {
    if (!store_.stored.threads.count(chat.id)) return false;
    auto it = before.find(chat.id);
    if (it == before.end() || it->second != chat.updatedAt) return true;
    return chat.busy;
}

// True means the new list is in and the link is live. It is false when the engine is gone or the
// chats could not be read, and then the live state is not set.
platform::Awaitable<bool> ChatEngine::catchUp(std::weak_ptr<ChatEngine> weak) {
    auto self = weak.lock();
    if (!self) co_return false;
    self->link_.flushPieces();
    // Loads left from an earlier catch-up work through an outdated list, so they end before a new
    // one is made.
    self->link_.catchUpLoads.cancel();
    self->link_.catchUpLoads = platform::Task();
    // Must be taken before replaceChats, or needsReload would compare the new list with itself.
    const auto before = chatTimes(self->store_.stored);
    std::shared_ptr<HubAPI> client = self->client_;
    platform::MainLoop& loop = self->context_.loop;
    self.reset();

    using ChatsRead = platform::Result<std::vector<Chat>, HubFailure>;
    // Started before hello is awaited, so both requests run side by side.
    auto chatsRead = platform::SharedTask<ChatsRead>::start(
        loop, [](std::shared_ptr<HubAPI> c) -> asio::awaitable<ChatsRead> { co_return co_await c->chats(); }(client));
    // If this coroutine ends while it still waits for hello, the chats read is cancelled with it.
    CancelOnExit<platform::SharedTask<ChatsRead>> stop{chatsRead};
    auto hello = co_await client->hello();
    std::optional<ChatsRead> chats = co_await chatsRead.wait();

    self = weak.lock();
    if (!self) co_return false;
    // A failed hello doesn't stop the catch-up; the fit known so far stays. It is set here because
    // restartOutbox below decides by it.
    if (hello) self->link_.setFit(hubFit(hello.value(), appProtocol));
    // Two layers can be empty: the wait may bring no result at all, or the result may be a
    // failure.
    if (!chats || !*chats) co_return false;
    self->replaceChats(std::move(*chats).value());

    std::vector<std::string> reload;
    auto add = [&reload](const std::string& id) {
        if (std::find(reload.begin(), reload.end(), id) == reload.end()) reload.push_back(id);
    };
    for (const Chat& c : self->store_.stored.chats)
        if (self->needsReload(c, before)) add(c.id);
    // A message still open in a cached thread may have ended while the link was down, so the
    // thread is read again even if its chat looks unchanged.
    for (const std::string& id : self->store_.cachedThreads) {
        auto thread = self->store_.stored.threads.find(id);
        if (thread == self->store_.stored.threads.end()) continue;
        if (std::any_of(thread->second.begin(), thread->second.end(),
                        [](const Message& m) { return m.status.isOpen(); }))
            add(id);
    }
    keepStale(self->store_.staleThreads, self->store_.cachedThreads, self->store_.stored);
    for (const std::string& id : self->store_.staleThreads) add(id);
    // Everything to be reloaded counts as stale until loadThread succeeds and takes the mark off.
    // If these loads are cancelled halfway, the marks remain and the next catch-up picks the chats
    // up again.
    for (const std::string& id : reload) self->store_.staleThreads.insert(id);

    self->persist_.setShowingSaved(false);
    self->link_.setConnection(HubConnection::live);
    self->link_.setLostAt(std::nullopt);
    self->link_.setFailure(ConnectionFailure::none);
    self->link_.setDataAt(self->date());
    // Cleared before the outbox restarts, so each route may have one automatic retry again on this
    // connection.
    self->sendRetried.clear();
    self->restartOutbox();
    self->sendPendingReads();
    // Spawned, not awaited: liveLoop goes back to reading events while the threads load.
    self->link_.catchUpLoads = platform::spawn(self->context_.loop, catchUpLoadsBody(weak, std::move(reload)));
    co_return true;
}

// With an older hub, queued messages go back to the drafts instead of out. Routes with a running
// sender are skipped, because deliver settles those messages itself.
void ChatEngine::restartOutbox() {
    if (link_.heldFit() == HubFit::olderHub) {
        // A copy, since takeBack changes the outbox while this loop runs.
        const std::vector<OutgoingMessage> messages = outbox_.heldOutbox().messages;
        bool changed = false;
        for (const OutgoingMessage& m : messages) {
            if (senders.count(m.route)) continue;
            takeBack(m, outbox_.heldOutbox(), outbox_.heldNewGroup(), outbox_.heldDrafts());
            changed = true;
        }
        if (changed) {
            outbox_.tell(OutboxField::outbox);
            outbox_.tell(OutboxField::drafts);
            outbox_.tell(OutboxField::newGroup);
            persist_.saveUnsentSoon();
        }
        return;
    }
    for (const Route& route : outbox_.heldOutbox().routes()) sendQueued(route);
}

void ChatEngine::sendPendingReads() {
    // Moved out because sendRead erases from pendingReads, and a later failure puts entries back
    // there. The clear matters too: a moved-from map has no promised content.
    const std::map<std::string, platform::Date> reads = std::move(store_.pendingReads);
    store_.pendingReads.clear();
    for (const auto& [id, upTo] : reads) {
        const Chat* c = store_.stored.chat(id);
        // A chat that changed since the mark was made has news the user hasn't seen.
        if (!c || c->updatedAt != upTo) continue;
        // The list that just replaced the old one can still say unread, since the hub never got
        // the mark.
        if (c->unread) {
            const std::int64_t revision = store_.stored.chatsRevision;
            store_.stored.markRead(id);
            changedNow(revision, ChangeSet{{id, std::nullopt}});
        }
        sendRead(id, upTo, true);
    }
}

// Works from the most to the least urgent: the hook and widgets, the chat on screen, the other
// chats to reload, then chats near the top of the list that have no thread yet.
platform::Awaitable<void> ChatEngine::catchUpLoadsBody(std::weak_ptr<ChatEngine> weak, std::vector<std::string> reload) {
    std::optional<std::string> showing;
    {
        auto self = weak.lock();
        if (!self) co_return;
        if (self->onChatsLoaded) {
            // Copied because the engine is let go during the wait, and its member could go with
            // it.
            auto hook = self->onChatsLoaded;
            std::vector<Chat> chats = self->store_.stored.chats;
            self.reset();
            co_await hook(std::move(chats));
            self = weak.lock();
            if (!self) co_return;
        }
        self->context_.widgets.changed(self->date());
        showing = self->store_.heldShowing();
    }
    if (showing && !co_await cancelled()) {
        auto self = weak.lock();
        if (!self) co_return;
        auto load = self->startLoad(*showing);
        self.reset();
        co_await load.wait();
        self = weak.lock();
        if (!self) co_return;
        if (self->someoneHere()) self->markRead(*showing);
    }
    // The chat on screen was loaded just above; without this it would be read twice.
    std::erase_if(reload, [&](const std::string& id) { return showing && id == *showing; });
    co_await loadAll(weak, std::move(reload));
    if (co_await cancelled()) co_return;
    std::vector<std::string> ahead;
    {
        auto self = weak.lock();
        if (!self) co_return;
        const auto& chats = self->store_.stored.chats;
        // The limit counts chats looked at, not loads. With a limit of 5 and 8 chats, the first 5
        // are checked, and if 3 of those have a thread, 2 are loaded.
        for (std::size_t i = 0; i < chats.size() && i < static_cast<std::size_t>(chatsLoadedAhead); ++i)
            if (!self->store_.stored.threads.count(chats[i].id)) ahead.push_back(chats[i].id);
    }
    co_await loadAll(weak, std::move(ahead));
}

platform::Awaitable<void> ChatEngine::loadAll(std::weak_ptr<ChatEngine> weak, std::vector<std::string> ids) {
    if (ids.empty()) co_return;
    // Shared by the workers, so it lives as long as the last of them. Built as a copy, which
    // leaves ids intact for the count below.
    auto queue = std::make_shared<std::deque<std::string>>(ids.begin(), ids.end());
    platform::MainLoop* loop = nullptr;
    {
        auto self = weak.lock();
        if (!self) co_return;
        loop = &self->context_.loop;
    }
    // Each worker takes the next id when its load ends, so at most loadsAtOnce run.
    auto worker = [](std::weak_ptr<ChatEngine> weak, std::shared_ptr<std::deque<std::string>> queue) -> asio::awaitable<void> {
        for (;;) {
            // Nothing waits between this check and the pop, so on the one main loop two workers
            // can't take the same id.
            if (co_await cancelled() || queue->empty()) co_return;
            std::string id = std::move(queue->front());
            queue->pop_front();
            auto self = weak.lock();
            if (!self) co_return;
            auto load = self->startLoad(id);
            self.reset();
            co_await load.wait();
        }
    };
    std::vector<platform::SharedTask<void>> workers;
    for (int i = 0; i < loadsAtOnce && i < static_cast<int>(ids.size()); ++i)
        workers.push_back(platform::SharedTask<void>::start(*loop, worker(weak, queue)));
    // Declared after the workers and so destroyed before them. Leaving loadAll early, also by
    // cancellation, stops the workers with it.
    struct StopAll {
        std::vector<platform::SharedTask<void>>& workers;
        ~StopAll() {
            for (auto& w : workers) w.cancel();
        }
    } stop{workers};
    for (auto& w : workers) co_await w.wait();
}

platform::Awaitable<void> ChatEngine::resyncBody(std::weak_ptr<ChatEngine> weak, std::shared_ptr<HubAPI> client) {
    auto chats = co_await client->chats();
    auto self = weak.lock();
    if (!self) co_return;
    // The lambda sees self by reference and therefore uses whatever was locked last, so it may
    // only be called while self is set. The task handle is detached before it is replaced, because
    // it stands for this coroutine.
    auto done = [&self] {
        self->link_.resyncing.detach();
        self->link_.resyncing = platform::Task();
    };
    if (!chats) {
        done();
        // Without a list there is nothing to compare against, so the whole link starts over,
        // unless this resync was itself cancelled.
        if (!co_await cancelled()) self->retryNow();
        co_return;
    }
    self->replaceChats(std::move(chats).value());
    const std::optional<std::string> showing = self->store_.heldShowing();
    if (showing && self->store_.stored.threads.count(*showing)) {
        auto load = self->startLoad(*showing);
        self.reset();
        co_await load.wait();
        self = weak.lock();
        if (!self) co_return;
    }
    std::vector<std::string> ids;
    // Unlike the catch-up, a resync reloads every thread held, whatever its chat's time says. The
    // one on screen was done first.
    for (const Chat& c : self->store_.stored.chats)
        if (self->store_.stored.threads.count(c.id) && (!showing || c.id != *showing)) ids.push_back(c.id);
    self.reset();
    co_await loadAll(weak, std::move(ids));
    self = weak.lock();
    if (!self) co_return;
    done();
}

}  // namespace velto::kit
