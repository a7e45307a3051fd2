#pragma once
// The one vocabulary of short status words that screens show for bots, computers, checks and actions.

#include <array>
#include <optional>
#include <string_view>

namespace velto::kit {

enum class StatusWord { online, resting, off, offline, unknown, working, needsYou, failed, gone, new_, blocked };

inline constexpr std::array<StatusWord, 11> allStatusWords{
    StatusWord::online, StatusWord::resting, StatusWord::off,    StatusWord::offline,
    StatusWord::unknown, StatusWord::working, StatusWord::needsYou, StatusWord::failed,
    StatusWord::gone,   StatusWord::new_,    StatusWord::blocked};

// The case name: "online" … "needsYou" … "new".
constexpr std::string_view rawValue(StatusWord s) {
    switch (s) {
    case StatusWord::online: return "online";
    case StatusWord::resting: return "resting";
    case StatusWord::off: return "off";
    case StatusWord::offline: return "offline";
    case StatusWord::unknown: return "unknown";
    case StatusWord::working: return "working";
    case StatusWord::needsYou: return "needsYou";
    case StatusWord::failed: return "failed";
    case StatusWord::gone: return "gone";
    case StatusWord::new_: return "new";
    case StatusWord::blocked: return "blocked";
    }
    return "unknown";
}

// Exact match of a case name (letter case counts), else none.
constexpr std::optional<StatusWord> statusWordFromRaw(std::string_view text) {
    for (StatusWord s : allStatusWords)
        if (rawValue(s) == text) return s;
    return std::nullopt;
}

// The word shown.
constexpr std::string_view word(StatusWord s) {
    switch (s) {
    case StatusWord::online: return "Online";
    case StatusWord::resting: return "Idle";
    case StatusWord::off: return "Off";
    case StatusWord::offline: return "Offline";
    case StatusWord::unknown: return "Not checked";
    case StatusWord::working: return "Working";
    case StatusWord::needsYou: return "Asking";
    case StatusWord::failed: return "Failed";
    case StatusWord::gone: return "Gone";
    case StatusWord::new_: return "New";
    case StatusWord::blocked: return "Blocked";
    }
    return "Not checked";
}

// Idle and offline things are away.
constexpr bool isAway(StatusWord s) { return s == StatusWord::resting || s == StatusWord::offline; }

}  // namespace velto::kit
