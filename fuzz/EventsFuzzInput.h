#pragma once
// How a fuzz input drives the event stream's parser, shared by the fuzz target and the test that replays
// the inputs it found: the bytes are cut into lines as the stream cuts them (a carriage return before a
// line feed goes; the last line needs no line feed) and parsed. Every output carries an event or an id,
// weighs at least its own size, and an id fits into the header line that sends it back.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "Platform/foundation/Utf8.h"
#include "VeltoKit/hub/EventParser.h"

namespace velto::fuzz {

// The first broken promise, or empty.
inline std::string runEventsInput(const std::uint8_t* data, std::size_t size) {
    std::string broken;
    kit::EventParser parser([&](kit::EventParser::Output out) {
        if (!broken.empty()) return;
        if (!out.event && !out.id) broken = "an output with neither an event nor an id";
        else if (out.weight < sizeof(out)) broken = "an output weighing less than itself";
        else if (out.id && out.weight < sizeof(out) + out.id->size()) broken = "an id that weighs nothing";
        else if (out.id && !platform::isValidUtf8(*out.id)) broken = "an id that isn't UTF-8";
        else if (out.id)
            for (unsigned char c : *out.id)
                if (c < 0x20 || c == 0x7f) broken = "an id with a control character";
    });
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    while (!bytes.empty() && broken.empty()) {
        auto end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        parser.line(line);
        if (end == std::string_view::npos) break;
        bytes.remove_prefix(end + 1);
    }
    return broken;
}

}  // namespace velto::fuzz
