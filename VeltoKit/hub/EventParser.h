#pragma once
// Turns the lines of one server-sent event stream into hub events, each with the id to keep once
// the event has been taken. Owned by the thread that feeds it lines (the stream's session thread).

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/log/Logger.h"
#include "VeltoKit/foundation/HubEvent.h"

namespace velto::kit {

class EventParser {
public:
    // An event, or an id alone (a record whose data gave no event); `id` is the record's id, to be
    // stored in the stream cursor when this is taken. `weight` is what it holds while it waits: its own
    // size, as large for a keep-alive as for a whole message, and the bytes behind its event and id.
    struct Output {
        std::optional<HubEvent> event;
        std::optional<std::string> id;
        std::size_t weight = sizeof(Output);

        static Output of(std::optional<HubEvent> event, std::optional<std::string> id, std::size_t bytes) {
            const std::size_t idBytes = id ? id->size() : 0;
            return Output{std::move(event), std::move(id), sizeof(Output) + bytes + idBytes};
        }
    };
    using Sink = std::function<void(Output)>;

    explicit EventParser(Sink sink);

    // One line, its line feed (and a carriage return before it) already taken off.
    void line(std::string_view line);

private:
    void data(std::string_view value);

    Sink sink_;
    platform::Logger log_;
    std::optional<std::string> eventName_;
    std::optional<std::string> pendingId_;
    std::optional<std::string> readyId_;
};

}  // namespace velto::kit
