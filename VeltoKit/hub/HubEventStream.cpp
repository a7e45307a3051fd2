/*
 * Carries live events from an HTTP exchange to one consumer that awaits them on its loop. The
 * session hands over bytes, which are cut into lines, parsed and queued in the shared State;
 * `next` takes them from there one at a time. The queue, the end and the waiting consumer are
 * guarded by one mutex, and a full queue holds the reading back until the consumer makes room.
 * After the end, `next` still gives what waits, then the end itself. Dropping the last copy of a
 * stream closes it. A stream can also be fed by hand through a Source, with no exchange.
 */
#include "VeltoKit/hub/HubEventStream.h"

#include <condition_variable>
#include <cstring>
#include <deque>

#include <asio.hpp>

#include "Platform/dispatch/LoopReturn.h"
#include "Platform/foundation/ThreadAnnotations.h"
#include "VeltoKit/connection/HubErrorRules.h"
#include "VeltoKit/hub/EventParser.h"
#include "VeltoKit/hub/HubClient.h"
#include "VeltoKit/problems/PlainWords.h"

namespace velto::kit {

using platform::HttpRequest;
using platform::HttpResponse;
using platform::HttpSession;
using platform::Result;
using platform::TransportCode;
using platform::TransportError;

// Shared by the stream, its reading and a Source, so it lives until the last of them lets go. The
// reading holds this and not the stream's stopper; otherwise a dropped stream would never close.
struct HubEventStream::State : std::enable_shared_from_this<State> {
    State(asio::any_io_executor ex, std::shared_ptr<StreamCursor> cursor)
        : executor(ex), life(platform::LoopLife::of(ex)), cursor(std::move(cursor)) {}

    asio::any_io_executor executor;
    // Nothing is posted to the loop once it is going: the reading can outlive it.
    std::shared_ptr<platform::LoopLife> life;
    asio::cancellation_signal stopping;  // emitted on the executor only
    HttpSession::Stopper exchange;       // ends the exchange from any thread
    // Atomic because `done` reads it without the lock.
    std::atomic<bool> readingDone{false};
    // Fed by a Source rather than read from the hub.
    bool byHand = false;
    // Ids are kept as the consumer takes their records: a record still waiting when the stream is
    // dropped comes again on the next stream.
    std::shared_ptr<StreamCursor> cursor;

    platform::Mutex lock;
    // Where `push` waits; notified when `next` takes an output and when the stream closes.
    std::condition_variable room;
    std::deque<EventParser::Output> waiting GUARDED_BY(lock);
    // The sum of the weights in `waiting`: added on the way in, taken off in `next`. Both must
    // change under the same lock.
    std::size_t waitingWeight GUARDED_BY(lock) = 0;
    // The consumer waiting for an event or the end, resumed on its loop (or dropped with it).
    std::shared_ptr<platform::LoopReturn<>> consumer GUARDED_BY(lock);
    // The consumer's side is over: nothing more is taken in.
    bool closed GUARDED_BY(lock) = false;
    // The producer's side is over. Outputs may still wait, and `next` gives those first.
    bool ended GUARDED_BY(lock) = false;
    // Set together with `ended`; empty when the stream ended without an error.
    std::optional<StreamFailure> failure GUARDED_BY(lock);

    bool isClosed() {
        platform::MutexLock g(lock);
        return closed;
    }

    // Lets `held`, a lock of `lock`, go before the consumer resumes. Unchecked inside: clang 16 doesn't
    // tie a lock passed by reference to its mutex; its callers are checked through RELEASE.
    void wakeConsumer(platform::MutexLock<std::mutex>& held) RELEASE(lock) NO_THREAD_SAFETY_ANALYSIS {
        // Moved out under the lock, so two wakers can't resume the same waiter twice.
        auto waiter = std::move(consumer);
        held.unlock();
        if (waiter) (*waiter)();
    }

    // From the reading thread: waits while the consumer is behind; false once nobody reads any more.
    bool push(EventParser::Output out) {
        platform::MutexLock g(lock);
        // An empty queue takes an output of any weight; otherwise one heavier than `maxWaiting`
        // would wait forever.
        g.wait(room, [&]() REQUIRES(lock) { return closed || waiting.empty() || waitingWeight + out.weight <= maxWaiting; });
        if (closed) return false;
        waitingWeight += out.weight;
        waiting.push_back(std::move(out));
        wakeConsumer(g);
        return true;
    }

    // From a source: never waits for the consumer; false once nobody reads any more.
    bool offer(EventParser::Output out) {
        platform::MutexLock g(lock);
        if (closed || ended) return false;
        waitingWeight += out.weight;
        waiting.push_back(std::move(out));
        wakeConsumer(g);
        return true;
    }

    // The first end counts.
    void finish(std::optional<StreamFailure> why) {
        platform::MutexLock g(lock);
        if (ended) return;
        ended = true;
        failure = std::move(why);
        wakeConsumer(g);
    }

    // Ends the exchange at once, without waiting for the loop to run again.
    void close() {
        {
            platform::MutexLock g(lock);
            // Closing twice is harmless: the second call returns before it stops or posts
            // anything.
            if (closed) return;
            closed = true;
        }
        // A reading thread may be blocked in `push`; without this it would sleep on and never see
        // `closed`.
        room.notify_all();
        if (byHand) {
            // There is no exchange whose end would finish the stream, so it is finished here; a
            // waiting `next` would hang otherwise.
            finish(TransportError{TransportCode::cancelled, "Cancelled."});
            readingDone = true;
            return;
        }
        exchange.stop();
        // The signal may be emitted only on the executor, while `close` can run on another thread,
        // so the emit is posted. `self` keeps the State until then.
        life->post(executor, [self = shared_from_this()] {
            self->stopping.emit(asio::cancellation_type::terminal);
        });
    }
};

namespace {

const TransportError cancelledError{TransportCode::cancelled, "Cancelled."};

// Splits the body into lines for the parser, on the session's thread.
struct Reading {
    // The parser's callback holds `this`, so a Reading must not be copied or moved once made;
    // `readEvents` keeps it behind a shared_ptr.
    explicit Reading(std::shared_ptr<HubEventStream::State> state)
        : state(std::move(state)), parser([this](EventParser::Output out) {
              if (!this->state->push(std::move(out))) stopped = true;
          }) {
        buffer.reserve(8192);
    }

    std::shared_ptr<HubEventStream::State> state;
    EventParser parser;
    std::string buffer;
    bool stopped = false;
    std::optional<StreamFailure> failure;

    // Checked before the bytes are added, so the buffer never grows past `maxLine`. The failure
    // stays here for `readEvents`, and the memory is given back at once.
    bool tooLong(std::size_t more) {
        if (buffer.size() + more <= HubEventStream::maxLine) return false;
        failure = HubError::failing(std::string(HubEventStream::lineTooLongWords));
        buffer.clear();
        buffer.shrink_to_fit();
        return true;
    }

    // Bytes come in pieces that needn't end with a line. With "da" kept from before, "ta: x\r\nid"
    // completes "data: x" and leaves "id" in the buffer for the next piece. Returns false once
    // nobody reads any more or a line is too long.
    bool feed(std::string_view bytes) {
        while (!bytes.empty() && !stopped) {
            const void* at = std::memchr(bytes.data(), '\n', bytes.size());
            if (!at) {
                if (tooLong(bytes.size())) return false;
                buffer.append(bytes);
                break;
            }
            auto n = static_cast<std::size_t>(static_cast<const char*>(at) - bytes.data());
            if (tooLong(n)) return false;
            buffer.append(bytes.substr(0, n));
            // Done on the joined buffer, so a carriage return that came in an earlier piece than
            // its line feed is removed too.
            if (!buffer.empty() && buffer.back() == '\r') buffer.pop_back();
            parser.line(buffer);
            buffer.clear();
            // One long line shouldn't keep its memory for the life of the stream.
            if (buffer.capacity() > (1u << 20)) {
                buffer.shrink_to_fit();
                buffer.reserve(8192);
            }
            bytes.remove_prefix(n + 1);
        }
        return !stopped && !state->isClosed();
    }

    // A last line without its line feed is read as it is.
    void end() {
        if (!buffer.empty() && !stopped) parser.line(buffer);
        buffer.clear();
    }
};

// The client is taken by value, so its sessions and routes last as long as this task, whatever the
// caller does with its own copy.
asio::awaitable<void> readEvents(HubClient client, HttpRequest request, std::shared_ptr<HubEventStream::State> state) {
    auto routes = client.routes();
    std::optional<platform::Url> sentTo;
    std::optional<StreamFailure> failure;
    try {
        if (routes) {
            RouteChoice choice = co_await routes->resolveChoice();
            request = HubClient::applying(choice, std::move(request));
        }
        // Kept after the route is applied and before the request is moved away, as the address
        // that failed has to be reported below.
        sentTo = request.url;
        auto reading = std::make_shared<Reading>(state);
        HubSignals& signals = client.signals();
        platform::Clock& clock = client.clock();
        HttpSession::HeadHandler onHead = [reading, &signals, &clock](const HttpResponse& reply) {
            // Noted before the status is judged, so a refusal counts as an answer too.
            signals.answered(&reply, clock.now());
            if (auto refused = checkStatus(&reply, nullptr)) {
                reading->failure = *refused;
                return false;
            }
            // The consumer hears that the hub answered before the first real event. It weighs
            // nothing and has no id, so the cursor stays as it was.
            return reading->state->push(EventParser::Output::of(HubEvent{HubEvent::Alive{}}, std::nullopt, 0));
        };
        HttpSession::DataHandler onData = [reading](std::string_view bytes) { return reading->feed(bytes); };
        // The stream may have been closed while the route was being chosen; then no exchange is
        // begun.
        if (state->isClosed()) throw asio::system_error(asio::error::operation_aborted);
        auto result = co_await client.streamSession().stream(std::move(request), std::move(onHead), std::move(onData),
                                                             state->exchange);
        // The reading's own failure comes first: it says why the exchange was broken off, which
        // the session's result may not. A last unfinished line is read only after a clean end.
        if (reading->failure)
            failure = reading->failure;
        else if (!result)
            failure = result.error();
        else
            reading->end();
    } catch (const asio::system_error&) {
        failure = cancelledError;
    }
    if (failure && routes && sentTo && tellsRoutes(*failure)) routes->failed(*sentTo);
    state->finish(std::move(failure));
}

}  // namespace

HubEventStream HubEventStream::open(const HubClient& client, HttpRequest request, asio::any_io_executor executor) {
    auto state = std::make_shared<State>(executor, client.cursor());
    asio::co_spawn(executor, readEvents(client, std::move(request), state),
                   asio::bind_cancellation_slot(state->stopping.slot(), [state](std::exception_ptr) {
                       // A failure that escaped the reading still ends the stream.
                       state->finish(cancelledError);
                       state->readingDone = true;
                   }));
    HubEventStream stream;
    stream.state_ = state;
    // The pointer is null on purpose: a shared_ptr runs its deleter even then, when the last copy
    // of the stream goes.
    stream.stopper_ = std::shared_ptr<void>(nullptr, [state](void*) { state->close(); });
    return stream;
}

std::pair<HubEventStream, HubEventStream::Source> HubEventStream::fed(asio::any_io_executor executor) {
    // The cursor is a fresh one, so a fed stream doesn't touch the place of any client's stream.
    auto state = std::make_shared<State>(executor, std::make_shared<StreamCursor>());
    state->byHand = true;
    HubEventStream stream;
    stream.state_ = state;
    stream.stopper_ = std::shared_ptr<void>(nullptr, [state](void*) { state->close(); });
    Source source;
    source.state_ = state;
    return {std::move(stream), std::move(source)};
}

void HubEventStream::Source::push(HubEvent event) {
    // After a close or an end the event is dropped silently; `open` tells whether it would still
    // be taken.
    if (state_) state_->offer(EventParser::Output::of(std::move(event), std::nullopt, 0));
}

void HubEventStream::Source::end() {
    if (!state_) return;
    state_->finish(std::nullopt);
    state_->readingDone = true;
}

void HubEventStream::Source::fail(StreamFailure failure) {
    if (!state_) return;
    state_->finish(std::move(failure));
    state_->readingDone = true;
}

// Only a look at this moment: the stream may close right after it returns.
bool HubEventStream::Source::open() const {
    if (!state_) return false;
    platform::MutexLock g(state_->lock);
    return !state_->closed && !state_->ended;
}

void HubEventStream::cancel() {
    if (state_) state_->close();
}

// Says that the reading is over, not that the events are used up: some may still wait for `next`.
bool HubEventStream::done() const { return !state_ || state_->readingDone; }

// Gives the next event, an empty optional at a clean end, or the failure. Once the queue is empty,
// a later call gives the same end again. Meant for one waiting consumer at a time, as a second
// would take the first one's place.
asio::awaitable<Result<std::optional<HubEvent>, StreamFailure>> HubEventStream::next() {
    using R = Result<std::optional<HubEvent>, StreamFailure>;
    if (!state_) co_return R(std::optional<HubEvent>{});
    auto state = state_;
    for (;;) {
        {
            platform::MutexLock g(state->lock);
            if (!state->waiting.empty()) {
                auto out = std::move(state->waiting.front());
                state->waiting.pop_front();
                state->waitingWeight -= out.weight;
                g.unlock();
                state->room.notify_all();
                // Stored only now that the record is taken. An output with an id and no event
                // moves the cursor, and the loop goes on.
                if (out.id) state->cursor->store(std::move(*out.id));
                if (out.event) co_return R(std::move(out.event));
                continue;
            }
            if (state->ended) {
                if (state->failure) co_return R(*state->failure);
                co_return R(std::optional<HubEvent>{});
            }
        }
        co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(
            [&state](auto handler) {
                auto slot = asio::get_associated_cancellation_slot(handler);
                auto waiter = std::make_shared<platform::LoopReturn<>>(state->executor, std::move(handler));
                platform::MutexLock g(state->lock);
                state->consumer = waiter;
                // Something may have come since the check above, when no consumer was registered
                // to be woken; without this second look the wait could last until the next event.
                if (!state->waiting.empty() || state->ended) return state->wakeConsumer(g);
                g.unlock();
                if (slot.is_connected())
                    slot.assign([state](asio::cancellation_type) {
                        platform::MutexLock g(state->lock);
                        state->wakeConsumer(g);
                    });
            },
            asio::use_awaitable);
        auto cs = co_await asio::this_coro::cancellation_state;
        // Comes before the queue is looked at again, so an event that arrived along with the
        // cancellation stays queued and its id isn't stored.
        if (cs.cancelled() != asio::cancellation_type::none) throw asio::system_error(asio::error::operation_aborted);
    }
}

// Whether a failure speaks against the address used. Of the hub errors only Unreachable does, as
// the others don't mean that nothing answered. Cancelling falls to the default, so closing a
// stream doesn't count against its route.
bool tellsRoutes(const StreamFailure& failure) {
    if (auto* e = std::get_if<HubError>(&failure)) return e->is<HubError::Unreachable>();
    switch (std::get<TransportError>(failure).code) {
        case TransportCode::cannotConnect:
        case TransportCode::cannotFindHost:
        case TransportCode::dnsFailed:
        case TransportCode::notConnected:
        case TransportCode::timedOut:
        case TransportCode::connectionLost:
        case TransportCode::foreignListener:
        case TransportCode::listenerUnknown:
            return true;
        default:
            return false;
    }
}

// A transport error is first turned into a HubError, so both kinds get their sentence from the
// same rules.
std::string streamFailureDescription(const StreamFailure& failure) {
    if (auto* e = std::get_if<HubError>(&failure)) return errorDescription(*e);
    return errorDescription(HubClient::transportFailure(std::get<TransportError>(failure)));
}

}  // namespace velto::kit
