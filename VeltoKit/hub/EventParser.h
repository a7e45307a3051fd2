#pragma once
// Turns the lines of one server-sent event stream into hub events and keeps the stream cursor at the
// last record whose data was handled.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/log/Logger.h"
#include "VeltoKit/foundation/HubEvent.h"
#include "VeltoKit/hub/StreamCursor.h"

namespace velto::kit {

class EventParser {
public:
    // Gets each event with the length of the line that made it.
    using Sink = std::function<void(HubEvent, std::size_t)>;

    EventParser(StreamCursor& cursor, Sink sink);

    // One line, its line feed (and a carriage return before it) already taken off.
    void line(std::string_view line);

    const std::optional<std::string>& eventName() const { return eventName_; }
    const std::optional<std::string>& pendingId() const { return pendingId_; }

private:
    void data(std::string_view value);

    StreamCursor& cursor_;
    Sink sink_;
    platform::Logger log_;
    std::optional<std::string> eventName_;
    std::optional<std::string> pendingId_;
    std::optional<std::string> readyId_;
};

// Text with every ill-formed UTF-8 sequence replaced by U+FFFD.
std::string repairedUtf8(std::string_view bytes);

}  // namespace velto::kit
