// The engine's thread loads and open chats: one load per chat at a time, anchored reads of the newer
// part, events that arrive meanwhile replayed, presence reports and read marks.

#include <algorithm>
#include <memory>
#include <set>

#include <asio/awaitable.hpp>
#include <asio/this_coro.hpp>

#include "VeltoKit/chat/ChatEngine.h"
#include "VeltoKit/foundation/HubEvent.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/problems/PlainWords.h"

namespace velto::kit {

namespace {

// A chained read of pages gives up on the anchored way after this many steps.
constexpr std::size_t pagesChained = 19;
// Together with the first read, one load makes at most 1 + 3 = 4 reads, so steady requests can't
// keep it running for ever.
constexpr int repeatsAfterFirst = 3;

asio::awaitable<bool> cancelledNow() {
    auto state = co_await asio::this_coro::cancellation_state;
    co_return state.cancelled() != asio::cancellation_type::none;
}

}  // namespace

// While a load runs, further callers share its task and leave a mark that makes loadBody read once
// more. Their wait therefore also covers a read begun after they asked, within the limit on
// repeats. loadBody takes the entry out of loading when it is done.
platform::SharedTask<bool> ChatEngine::startLoad(const std::string& chatID) {
    if (auto it = store_.loading.find(chatID); it != store_.loading.end()) {
        store_.loadAgain.insert(chatID);
        return it->second;
    }
    auto task = platform::SharedTask<bool>::start(context_.loop, loadBody(weak_from_this(), chatID));
    store_.loading.insert_or_assign(chatID, task);
    return task;
}

void ChatEngine::reload(const std::string& chatID) { (void)startLoad(chatID); }

platform::Awaitable<bool> ChatEngine::loadBody(std::weak_ptr<ChatEngine> weak, std::string chatID) {
    {
        auto self = weak.lock();
        if (!self) co_return false;
        // A request made before the first read starts is answered by that read, so its mark is
        // dropped.
        self->store_.loadAgain.erase(chatID);
    }
    bool result = co_await loadThread(weak, chatID);
    for (int repeats = 0;; ++repeats) {
        auto self = weak.lock();
        if (!self) co_return result;
        // The mark and the loading entry go together, with no wait between them. A startLoad call
        // thus either leaves its mark in time for this check or finds no entry and starts a new
        // load.
        if (repeats >= repeatsAfterFirst || !self->store_.loadAgain.count(chatID)) {
            self->store_.loadAgain.erase(chatID);
            self->store_.loading.erase(chatID);
            co_return result;
        }
        // Cleared before the read, not after: a request that comes in during the read has to count
        // for another round.
        self->store_.loadAgain.erase(chatID);
        self.reset();
        result = co_await loadThread(weak, chatID);
    }
}

// Reads one chat, as the part after an anchor where possible and whole otherwise, and installs it
// together with the events that came in during the read. The engine isn't held while the hub is
// asked. True only if the thread was installed.
platform::Awaitable<bool> ChatEngine::loadThread(std::weak_ptr<ChatEngine> weak, std::string chatID) {
    auto self = weak.lock();
    if (!self || !self->client_) co_return false;
    // Only a chat without a thread shows as loading. One that has messages keeps showing them
    // while it is refreshed.
    if (!self->store_.stored.threads.count(chatID)) self->store_.setThreadLoad(chatID, LoadState::loading());
    // A thread shown from the cache lost its older messages and some update fields there, and an
    // anchored read brings only newer ones: read it whole once.
    std::optional<std::string> anchor;
    if (!self->store_.fromCache.count(chatID)) anchor = self->store_.stored.settledAnchor(chatID);
    // Collecting starts before the request goes out, so no event falls between the hub's answer
    // and its installation. Success and failure both end it with the same mark.
    const std::int64_t mark = self->beginArrivals(chatID);
    std::shared_ptr<HubAPI> client = self->client_;
    self.reset();

    // Only a starting value, as the result type needs one; each branch below replaces it.
    platform::Result<ChatThread, HubFailure> read = HubFailure(HubError::unreachable());
    if (anchor) {
        auto reply = co_await threadAfter(client, chatID, *anchor);
        // A page in the reply means it holds just the newer part and must be joined to the
        // messages held. A reply without one, such as after a fallback to fullThread, is taken as
        // it is, and so is a failure.
        if (reply && reply.value().page) {
            self = weak.lock();
            if (!self) co_return false;
            auto merged = self->store_.stored.messages(chatID, *anchor, reply.value());
            self.reset();
            // The held messages may have changed during the wait so that the part no longer fits;
            // the whole thread is read instead.
            if (!merged) {
                read = co_await fullThread(client, chatID);
            } else {
                ChatThread thread = std::move(reply).value();
                thread.messages = std::move(*merged);
                // After the merge the thread is complete, so it no longer carries the page that
                // marks a part.
                thread.page.reset();
                read = std::move(thread);
            }
        } else {
            read = std::move(reply);
        }
    } else {
        read = co_await fullThread(client, chatID);
    }

    self = weak.lock();
    if (!self) co_return false;
    if (read) {
        // The events are taken before the install, which replays them over the thread just read.
        // Otherwise an answer made before an event would undo what that event had changed.
        std::vector<HubEvent> events = self->endArrivals(chatID, mark);
        self->store_.fromCache.erase(chatID);
        self->installThread(read.value(), events);
        self->store_.setThreadLoad(chatID, std::nullopt);
        self->store_.staleThreads.erase(chatID);
        co_return true;
    }
    (void)self->endArrivals(chatID, mark);
    // A thread already held stays visible and is marked stale for a later read. Only a chat with
    // nothing to show gets the failure text.
    if (self->store_.stored.threads.count(chatID))
        self->store_.staleThreads.insert(chatID);
    else
        self->store_.setThreadLoad(chatID, LoadState::failed(failureDescription(read.error())));
    co_return false;
}

// Follows the pages after the anchor and joins them into one reply. Whenever the chain can't be
// trusted to close, it falls back to reading the whole thread.
platform::Awaitable<platform::Result<ChatThread, HubFailure>> ChatEngine::threadAfter(std::shared_ptr<HubAPI> client,
                                                                                      std::string chatID,
                                                                                      std::string anchor) {
    auto first = co_await client->thread(chatID, anchor);
    if (!first) {
        // A Server error may concern the anchor alone, so the whole read is tried. Other failures
        // are returned without a second request.
        const auto* error = std::get_if<HubError>(&first.error());
        if (error && error->is<HubError::Server>()) co_return co_await fullThread(client, chatID);
        co_return first;
    }
    ChatThread reply = std::move(first).value();
    std::set<std::string> seen{anchor};
    while (reply.page && reply.page->newer) {
        // The set starts with the anchor and gains one id per further page. It holds 20 ids after
        // 19 such pages, and if newer ones are still announced then, the whole thread is read. An
        // empty page gives no id to go on from.
        if (seen.size() > pagesChained || reply.messages.empty()) co_return co_await fullThread(client, chatID);
        const std::string last = reply.messages.back().id;
        // A last id seen before means the pages run in a circle, which would never end.
        if (!seen.insert(last).second) co_return co_await fullThread(client, chatID);
        auto next = co_await client->thread(chatID, last);
        if (!next) co_return next;
        ChatThread more = std::move(next).value();
        reply.chat = std::move(more.chat);
        // The page may repeat the message it was asked to follow, so that one is left out.
        for (Message& m : more.messages)
            if (m.id != last) reply.messages.push_back(std::move(m));
        if (more.settings) reply.settings = std::move(more.settings);
        // Taken from the latest page, because the loop condition reads it to see whether to go on.
        reply.page = more.page;
    }
    co_return reply;
}

// Asked without an anchor, the hub should answer with everything. A page in the answer marks it as
// a part, which becomes an error here so that it can't replace a whole thread.
platform::Awaitable<platform::Result<ChatThread, HubFailure>> ChatEngine::fullThread(std::shared_ptr<HubAPI> client,
                                                                                     std::string chatID) {
    auto thread = co_await client->thread(chatID);
    if (thread && thread.value().page) co_return HubFailure(HubError::server(std::string(partialThread)));
    co_return thread;
}

// Puts a thread in place, replays the events over it and tells of the change once, after both.
// When an event can't be settled without another read of this chat, a running load gets a mark to
// repeat; outside a load, as after a send, a new one starts.
void ChatEngine::installThread(const ChatThread& thread, const std::vector<HubEvent>& replaying) {
    const std::string id = thread.chat.id;
    const std::int64_t revision = store_.stored.chatsRevision;
    store_.stored.setThread(thread);
    bool needsReload = false;
    for (const HubEvent& e : replaying)
        if (auto again = store_.stored.apply(e); again && *again == id) needsReload = true;
    changedNow(revision, ChangeSet{{id, std::nullopt}});
    if (needsReload) {
        if (store_.loading.count(id))
            store_.loadAgain.insert(id);
        else
            (void)startLoad(id);
    }
    if (thread.settings) store_.settingsMayHaveChanged();
}

std::int64_t ChatEngine::beginArrivals(const std::string& chatID) { return store_.beginArrivals(chatID); }

std::vector<HubEvent> ChatEngine::endArrivals(const std::string& chatID, std::int64_t mark) {
    return store_.endArrivals(chatID, mark);
}

LoadState ChatEngine::load(const std::string& chatID) const { return store_.load(chatID); }

std::vector<std::string> ChatEngine::busyChatsNotLoaded() const {
    store_.read(ChatStoreField::state);
    (void)link_.connection();
    std::vector<std::string> out;
    if (!live()) return out;
    for (const Chat& c : store_.stored.chats)
        if (c.busy && !store_.stored.threads.count(c.id)) out.push_back(c.id);
    return out;
}

// Gives nothing while the link isn't live or saved content is showing. A chat whose main flag is
// absent counts as not main.
std::vector<std::string> ChatEngine::mainChatsNotLoaded() const {
    store_.read(ChatStoreField::state);
    (void)link_.connection();
    (void)persist_.showingSaved();
    std::vector<std::string> out;
    if (!live() || persist_.heldShowingSaved()) return out;
    for (const Chat& c : store_.stored.chats) {
        // Limits the chats returned, not the chats looked at: loaded ones are passed over without
        // using up a place.
        if (out.size() >= ChatStore::threadModelsKept) break;
        if (c.main.value_or(false) && !store_.stored.threads.count(c.id)) out.push_back(c.id);
    }
    return out;
}

void ChatEngine::open(const std::string& chatID) {
    present(chatID);
    warm(chatID);
    store_.opened(chatID);
    trimModels();
    // A thread from the cache holds only its newest messages: opened, it is read whole once.
    if (store_.stored.threads.count(chatID) && !store_.staleThreads.count(chatID) && !store_.fromCache.count(chatID))
        return;
    // Calling startLoad now would mark the running load for a repeat, which opening alone doesn't
    // call for.
    if (store_.loading.count(chatID)) return;
    (void)startLoad(chatID);
}

void ChatEngine::close(const std::string& chatID) {
    if (store_.closed(chatID)) trimModels();
}

// An unread chat takes the full path through markRead. One already read only sends the hub a
// report, as often as mayPresent lets it, and a failure of that report is ignored.
void ChatEngine::present(const std::string& chatID) {
    if (!client_) return;
    if (const Chat* c = store_.stored.chat(chatID); c && c->unread) {
        markRead(chatID);
        return;
    }
    if (!link_.mayPresent(chatID)) return;
    // The lambda captures nothing and gets its values as parameters. Those are kept in the
    // coroutine's frame, while captures would end with the lambda object.
    platform::spawn(context_.loop, [](std::shared_ptr<HubAPI> client, std::string id) -> asio::awaitable<void> {
        (void)co_await client->markRead(std::move(id));
    }(client_, chatID)).detach();
}

// Tries at most twice: a failed first try is repeated only if asked for, with the link live and
// the chat unchanged since the mark. Otherwise the mark goes to pendingReads, which the next
// catch-up sends.
void ChatEngine::sendRead(const std::string& chatID, platform::Date upTo, bool retry) {
    if (!client_) return;
    // This request now stands for the pending mark; if it fails, the mark is put back.
    store_.pendingReads.erase(chatID);
    platform::spawn(context_.loop,
                    [](std::weak_ptr<ChatEngine> weak, std::shared_ptr<HubAPI> client, std::string id,
                       platform::Date upTo, bool retry) -> asio::awaitable<void> {
                        auto sent = co_await client->markRead(id);
                        if (sent) co_return;
                        auto self = weak.lock();
                        if (!self) co_return;
                        const Chat* c = self->store_.stored.chat(id);
                        if (retry && self->live() && c && c->updatedAt == upTo)
                            self->sendRead(id, upTo, false);
                        else
                            self->store_.pendingReads[id] = upTo;
                    }(weak_from_this(), client_, chatID, upTo, retry))
        .detach();
}

void ChatEngine::startPresence() {
    if (link_.presenceTask.valid()) return;
    link_.presenceTask = platform::spawn(context_.loop, presenceLoop(weak_from_this(), context_.clock));
}

// Reports the chat on screen at each interval. When the conditions aren't met, it skips that round
// and keeps running, so reports resume by themselves once the link is live and someone is there.
platform::Awaitable<void> ChatEngine::presenceLoop(std::weak_ptr<ChatEngine> weak, platform::Clock& clock) {
    for (;;) {
        if (co_await cancelledNow()) co_return;
        if (!co_await clock.sleep(presenceEvery)) co_return;
        auto self = weak.lock();
        if (!self || co_await cancelledNow()) co_return;
        if (self->store_.heldShowing() && self->link_.liveTask.valid() && self->live() && self->someoneHere()) {
            // A copy, so the id stays valid whatever present changes in the store.
            const std::string id = *self->store_.heldShowing();
            self->present(id);
        }
    }
}

}  // namespace velto::kit
