#pragma once
// The hub's live events, read from one long GET as they arrive and handed to one consumer. The stream
// never reconnects by itself; its user opens a new one, which resumes after the last id stored.

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "Platform/foundation/Result.h"
#include "Platform/net/HttpSession.h"
#include "VeltoKit/connection/HubError.h"

namespace velto::kit {

class HubClient;
struct HubEvent;  // a reader of the events includes HubEvent.h

// What ended a stream: the hub's answer, or the transport's failure as it was (a cancellation included).
using StreamFailure = std::variant<HubError, platform::TransportError>;

class HubEventStream {
public:
    // A stream line longer than this ends the stream instead of growing without end.
    static constexpr std::size_t maxLine = 16u << 20;
    // What the events waiting for a slow consumer hold (each entry's own size included); past this the
    // reading waits for it.
    static constexpr std::size_t maxWaiting = 32u << 20;
    static constexpr std::string_view lineTooLongWords =
        "Velto sent a live update too big to read, so live updates stopped.";
    static constexpr double streamLimitSeconds = 604800;

    struct State;

    // What feeds a stream by hand (a scripted hub in tests): its events are given in the order pushed,
    // then its end. Callable from any thread; nothing happens once the stream has ended or was dropped.
    class Source {
    public:
        void push(HubEvent event);
        // Ends the stream after what was pushed: cleanly, or with the failure.
        void end();
        void fail(StreamFailure failure);
        // The reader still holds the stream and it has not ended.
        bool open() const;

    private:
        friend class HubEventStream;
        std::shared_ptr<State> state_;
    };

    // A stream that has already finished.
    HubEventStream() = default;
    // Starts reading at once on `executor` (the loop that reads the events too).
    static HubEventStream open(const HubClient& client, platform::HttpRequest request, asio::any_io_executor executor);
    // A stream read on `executor` from what the source gives.
    static std::pair<HubEventStream, Source> fed(asio::any_io_executor executor);

    // Dropping the stream ends the reading at once, also when its loop never runs again; what the reading
    // would still hand over is dropped once that loop has gone.
    HubEventStream(HubEventStream&& other) noexcept = default;
    HubEventStream& operator=(HubEventStream&& other) noexcept = default;
    HubEventStream(const HubEventStream&) = delete;
    HubEventStream& operator=(const HubEventStream&) = delete;

    // The next event in the order of the lines; none once the stream has finished; the failure that
    // ended it. One caller at a time, on the stream's executor; a cancelled caller's task ends.
    asio::awaitable<platform::Result<std::optional<HubEvent>, StreamFailure>> next();
    // Stops reading; events already waiting are still given, then the cancellation.
    void cancel();
    // The reading has ended (its connection is closed).
    bool done() const;

private:
    std::shared_ptr<State> state_;
    // Held by this handle alone; letting it go stops the reading.
    std::shared_ptr<void> stopper_;
};

// After these the route keeper is told that the address failed: the connection couldn't be made, was
// lost or went quiet, or the hub couldn't be reached. A failed secure connection is not among them.
bool tellsRoutes(const StreamFailure& failure);

// The sentence shown for a stream's end.
std::string streamFailureDescription(const StreamFailure& failure);

}  // namespace velto::kit
