#include "VeltoKit/hub/HubEventStream.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

#include <asio.hpp>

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

struct HubEventStream::State : std::enable_shared_from_this<State> {
    State(asio::any_io_executor ex, std::shared_ptr<StreamCursor> cursor)
        : executor(ex), wake(ex), cursor(std::move(cursor)) {}

    asio::any_io_executor executor;
    asio::steady_timer wake;             // touched on the executor only
    asio::cancellation_signal stopping;  // emitted on the executor only
    std::atomic<bool> readingDone{false};
    // Ids are kept as the consumer takes their records: a record still waiting when the stream is
    // dropped comes again on the next stream.
    std::shared_ptr<StreamCursor> cursor;

    std::mutex lock;
    std::condition_variable room;
    std::deque<EventParser::Output> waiting;
    std::size_t waitingBytes = 0;
    bool consumerWaits = false;
    bool closed = false;
    bool ended = false;
    std::optional<StreamFailure> failure;

    bool isClosed() {
        std::lock_guard g(lock);
        return closed;
    }

    void wakeConsumer(std::unique_lock<std::mutex>& held) {
        bool post = consumerWaits;
        consumerWaits = false;
        held.unlock();
        if (post) asio::post(executor, [self = shared_from_this()] { self->wake.cancel(); });
    }

    // From the reading thread: waits while the consumer is behind; false once nobody reads any more.
    bool push(EventParser::Output out) {
        std::unique_lock g(lock);
        room.wait(g, [&] { return closed || waiting.empty() || waitingBytes + out.weight <= maxWaiting; });
        if (closed) return false;
        waitingBytes += out.weight;
        waiting.push_back(std::move(out));
        wakeConsumer(g);
        return true;
    }

    // The first end counts.
    void finish(std::optional<StreamFailure> why) {
        std::unique_lock g(lock);
        if (ended) return;
        ended = true;
        failure = std::move(why);
        wakeConsumer(g);
    }

    void close() {
        {
            std::lock_guard g(lock);
            if (closed) return;
            closed = true;
        }
        room.notify_all();
        asio::post(executor, [self = shared_from_this()] {
            self->stopping.emit(asio::cancellation_type::terminal);
            self->wake.cancel();
        });
    }
};

namespace {

const TransportError cancelledError{TransportCode::cancelled, "Cancelled."};

// Splits the body into lines for the parser, on the session's thread.
struct Reading {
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

    bool tooLong(std::size_t more) {
        if (buffer.size() + more <= HubEventStream::maxLine) return false;
        failure = HubError::failing(std::string(HubEventStream::lineTooLongWords));
        buffer.clear();
        buffer.shrink_to_fit();
        return true;
    }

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

asio::awaitable<void> readEvents(HubClient client, HttpRequest request, std::shared_ptr<HubEventStream::State> state) {
    auto routes = client.routes();
    std::optional<platform::Url> sentTo;
    std::optional<StreamFailure> failure;
    try {
        if (routes) {
            RouteChoice choice = co_await routes->resolveChoice();
            request = HubClient::applying(choice, std::move(request));
        }
        sentTo = request.url;
        auto reading = std::make_shared<Reading>(state);
        HubSignals& signals = client.signals();
        platform::Clock& clock = client.clock();
        HttpSession::HeadHandler onHead = [reading, &signals, &clock](const HttpResponse& reply) {
            signals.answered(&reply, clock.now());
            if (auto refused = checkStatus(&reply, nullptr)) {
                reading->failure = *refused;
                return false;
            }
            return reading->state->push({HubEvent{HubEvent::Alive{}}, std::nullopt, 0});
        };
        HttpSession::DataHandler onData = [reading](std::string_view bytes) { return reading->feed(bytes); };
        if (state->isClosed()) throw asio::system_error(asio::error::operation_aborted);
        auto result = co_await client.streamSession().stream(std::move(request), std::move(onHead), std::move(onData));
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
    stream.stopper_ = std::shared_ptr<void>(nullptr, [state](void*) { state->close(); });
    return stream;
}

void HubEventStream::cancel() {
    if (state_) state_->close();
}

bool HubEventStream::done() const { return !state_ || state_->readingDone; }

asio::awaitable<Result<std::optional<HubEvent>, StreamFailure>> HubEventStream::next() {
    using R = Result<std::optional<HubEvent>, StreamFailure>;
    if (!state_) co_return R(std::optional<HubEvent>{});
    auto state = state_;
    for (;;) {
        {
            std::unique_lock g(state->lock);
            if (!state->waiting.empty()) {
                auto out = std::move(state->waiting.front());
                state->waiting.pop_front();
                state->waitingBytes -= out.weight;
                g.unlock();
                state->room.notify_all();
                if (out.id) state->cursor->store(std::move(*out.id));
                if (out.event) co_return R(std::move(out.event));
                continue;
            }
            if (state->ended) {
                if (state->failure) co_return R(*state->failure);
                co_return R(std::optional<HubEvent>{});
            }
            state->consumerWaits = true;
        }
        state->wake.expires_at(asio::steady_timer::time_point::max());
        std::error_code ec;
        co_await state->wake.async_wait(asio::redirect_error(asio::use_awaitable, ec));
        auto cs = co_await asio::this_coro::cancellation_state;
        if (cs.cancelled() != asio::cancellation_type::none) {
            std::lock_guard g(state->lock);
            state->consumerWaits = false;
            throw asio::system_error(asio::error::operation_aborted);
        }
    }
}

bool tellsRoutes(const StreamFailure& failure) {
    if (auto* e = std::get_if<HubError>(&failure)) return e->is<HubError::Unreachable>();
    switch (std::get<TransportError>(failure).code) {
        case TransportCode::cannotConnect:
        case TransportCode::cannotFindHost:
        case TransportCode::dnsFailed:
        case TransportCode::notConnected:
        case TransportCode::timedOut:
        case TransportCode::connectionLost:
            return true;
        default:
            return false;
    }
}

std::string streamFailureDescription(const StreamFailure& failure) {
    if (auto* e = std::get_if<HubError>(&failure)) return errorDescription(*e);
    return errorDescription(HubError::unreachable());
}

}  // namespace velto::kit
