#pragma once
// How a fuzz input drives the property-list reader and the unit written from an agent's list, shared by
// the fuzz target and the test that replays the inputs it found: the bytes are read as a property list;
// a refusal must say why; what reads must stay within the nesting limit, is UTF-8 throughout and reads
// texts and keys in UTF-8 that hold no character XML forbids (no reference smuggles one in, nor a
// surrogate); and a unit made from it may hold
// only the lines the writer writes, whatever its values try to smuggle in, and names the parent it was given.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Platform/foundation/PropertyList.h"
#include "Platform/foundation/Utf8.h"
#include "Platform/services/AgentUnit.h"

namespace velto::fuzz {

// Whether a text is UTF-8 without the C0 controls XML forbids (all but tab, line feed and carriage return)
// or U+FFFE and U+FFFF.
inline bool xmlText(std::string_view text) {
    if (!platform::isValidUtf8(text)) return false;
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
    return text.find("\xEF\xBF\xBE") == std::string_view::npos && text.find("\xEF\xBF\xBF") == std::string_view::npos;
}

// Whether every text and key in the list is such a text.
inline bool textsAreUtf8(const platform::PropertyList& list) {
    if (const std::string* text = list.string()) return xmlText(*text);
    if (const auto* array = list.array()) {
        for (const auto& value : *array)
            if (!textsAreUtf8(value)) return false;
    }
    if (const auto* dictionary = list.dictionary()) {
        for (const auto& entry : *dictionary)
            if (!xmlText(entry.key) || !textsAreUtf8(entry.value)) return false;
    }
    return true;
}

// The first broken promise, or empty.
inline std::string runPlistInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto read = platform::readPropertyList(bytes);
    if (!read) return read.error().message.empty() ? "a refusal without words" : "";
    if (read->depth() > platform::PropertyList::deepestNesting) return "a list deeper than the limit was read";
    if (!platform::isValidUtf8(bytes)) return "a list that isn't UTF-8 was read";
    if (!textsAreUtf8(*read)) return "a list read a text that isn't UTF-8 or holds a character XML forbids";
    if (!read->dictionary()) return {};

    // The list's own identifier and version stand in for the registering bundle's.
    const platform::UnitParent parent{read->text("CFBundleIdentifier"), read->text("CFBundleVersion")};
    auto unit = platform::unitText(*read, "/Applications/Velto Connect.app", parent);
    if (!unit) return unit.error().message.empty() ? "a unit refused without words" : "";
    if (platform::unitParent(*unit) != parent) return "a unit names another parent than the one written";
    static constexpr std::array<std::string_view, 14> lines{
        "# Written by Velto Connect", "[Unit]", "Description=", "X-Velto-Parent-Bundle-Identifier=\"",
        "X-Velto-Parent-Bundle-Version=\"", "", "[Service]", "Type=simple", "ExecStart=\"",
        "Environment=\"", "Restart=", "RestartSec=", "[Install]", "WantedBy=default.target"};
    std::size_t execs = 0, sections = 0;
    std::string_view rest = *unit;
    if (rest.find('\r') != std::string_view::npos || rest.find('\0') != std::string_view::npos)
        return "a unit holds a carriage return or a zero byte";
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        if (end == std::string_view::npos) return "a unit doesn't end with a line break";
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end + 1);
        bool known = false;
        for (std::string_view start : lines)
            if (start.empty() ? line.empty() : line.starts_with(start)) known = true;
        if (!known) return "a unit holds a line the writer doesn't write: " + std::string(line);
        if (line.starts_with("ExecStart=")) ++execs;
        if (line.starts_with("[")) ++sections;
    }
    if (execs != 1 || sections != 3) return "a unit with other than one ExecStart in three sections";
    return {};
}

}  // namespace velto::fuzz
