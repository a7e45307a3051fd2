/*
 * Holds the link's observed state and hands streamed events on in the order they came. Delta and
 * Update events gather in a queue that a one-shot timer task empties as one batch, while an event
 * of another kind first pushes the queue out and then goes alone. Setters store a change and tell
 * observers; the rules in this file read the plain members, so they record no read. Silence and
 * the paces per chat are measured by the clock's uptime, the loss time by its date.
 */
#include "VeltoKit/chat/ChatLiveLink.h"

#include <utility>

#include <asio/awaitable.hpp>
#include <asio/this_coro.hpp>


namespace velto::kit {

ChatLiveLink::ChatLiveLink(platform::MainLoop& loop, platform::Clock& clock, platform::Duration frame,
                           RetryPause retryPause, platform::Duration steadyAfter, Apply apply)
    : loop_(loop),
      clock_(clock),
      frame_(frame),
      retryPause_(std::move(retryPause)),
      steadyAfter_(steadyAfter),
      apply_(std::move(apply)) {}

HubConnection ChatLiveLink::connection() const {
    read(LiveLinkField::connection);
    return connection_;
}
const std::optional<platform::Date>& ChatLiveLink::lostAt() const {
    read(LiveLinkField::lostAt);
    return lostAt_;
}
const std::optional<platform::Date>& ChatLiveLink::dataAt() const {
    read(LiveLinkField::dataAt);
    return dataAt_;
}
ConnectionFailure ChatLiveLink::failure() const {
    read(LiveLinkField::failure);
    return failure_;
}
HubFit ChatLiveLink::fit() const {
    read(LiveLinkField::fit);
    return fit_;
}
const std::optional<bool>& ChatLiveLink::deviceOnline() const {
    read(LiveLinkField::deviceOnline);
    return deviceOnline_;
}

void ChatLiveLink::setConnection(HubConnection v) { fields_.set(connection_, v, LiveLinkField::connection); }
void ChatLiveLink::setLostAt(std::optional<platform::Date> v) { fields_.set(lostAt_, v, LiveLinkField::lostAt); }
void ChatLiveLink::setDataAt(std::optional<platform::Date> v) { fields_.set(dataAt_, v, LiveLinkField::dataAt); }
void ChatLiveLink::setFailure(ConnectionFailure v) { fields_.set(failure_, v, LiveLinkField::failure); }
void ChatLiveLink::setFit(HubFit v) { fields_.set(fit_, v, LiveLinkField::fit); }
void ChatLiveLink::setDeviceOnline(std::optional<bool> v) {
    fields_.set(deviceOnline_, v, LiveLinkField::deviceOnline);
}

void ChatLiveLink::markConnecting() {
    if (connection_ == HubConnection::lost || connection_ == HubConnection::refused) return;
    setConnection(HubConnection::connecting);
}

void ChatLiveLink::markLost(bool refused) {
    if (refused) return;
    setConnection(HubConnection::lost);
    // A link lost at 10:00 whose retry fails at 10:05 still says 10:00. Nothing in this class
    // clears the time, so the caller has to do it with setLostAt.
    if (!lostAt_) setLostAt(clock_.now());
}

// The connection value and any waiting pieces are left alone, so a flush already planned still
// delivers them.
void ChatLiveLink::pause() {
    liveTask.cancel();
    liveTask = platform::Task();
    presenceTask.cancel();
    presenceTask = platform::Task();
    if (!lostAt_) setLostAt(clock_.now());
}

void ChatLiveLink::receive(HubEvent event) {
    // Waiting pieces go first, or this event would overtake text that was streamed before it.
    if (!event.is<HubEvent::Delta>() && !event.is<HubEvent::Update>()) {
        flushPieces();
        std::vector<HubEvent> one;
        one.push_back(std::move(event));
        apply_(std::move(one));
        return;
    }
    pendingPieces_.push_back(std::move(event));
    if (frame_ <= platform::Duration(0)) {
        flushPieces();
        return;
    }
    // The frame runs from the first piece and later ones don't extend it: with a frame of 50,
    // pieces at 0, 20 and 40 leave together at 50.
    if (pieceFlush_.valid()) return;
    pieceFlush_ = platform::spawn(
        loop_, [](platform::WeakPtr<ChatLiveLink> weak, platform::Clock& clock,
                  platform::Duration frame) -> asio::awaitable<void> {
            co_await clock.sleep(frame);
            // A cancelled flush must stop here, because the handle may already name a newer task.
            auto state = co_await asio::this_coro::cancellation_state;
            ChatLiveLink* self = weak.get();
            if (!self || state.cancelled() != asio::cancellation_type::none) co_return;
            // This task is the one the handle names: let it go rather than cancel itself.
            self->pieceFlush_.detach();
            self->pieceFlush_ = platform::Task();
            self->flushPieces();
        }(weak_.weak(), clock_, frame_));
}

void ChatLiveLink::flushPieces() {
    // An early flush also ends the timer, which would otherwise cut the next batch's frame short.
    pieceFlush_.cancel();
    pieceFlush_ = platform::Task();
    if (pendingPieces_.empty()) return;
    // The queue is emptied before the callback runs, so pieces received during it start a new
    // batch.
    std::vector<HubEvent> batch = std::move(pendingPieces_);
    pendingPieces_.clear();
    apply_(std::move(batch));
}

// False until something has been heard, and still false at exactly silentFor.
bool ChatLiveLink::silent() const { return heardAt_ && clock_.uptime() - *heardAt_ > silentFor; }

namespace {

// True, taking the turn now, when the last turn of `id` is at least `every` ago.
bool takeTurn(std::map<std::string, platform::Duration, std::less<>>& at, const std::string& id,
              platform::Duration every, platform::Duration now) {
    auto it = at.find(id);
    // A refused ask leaves the stored time as it is. With `every` 60 and a turn at 100, 159 is
    // refused and 160 is granted and stored.
    if (it != at.end() && now - it->second < every) return false;
    at[id] = now;
    return true;
}

}  // namespace

bool ChatLiveLink::mayWarm(const std::string& chatID) {
    return takeTurn(warmedAt_, chatID, warmEvery, clock_.uptime());
}

bool ChatLiveLink::mayPresent(const std::string& chatID) {
    return takeTurn(presentAt_, chatID, presenceAtMost, clock_.uptime());
}

}  // namespace velto::kit
