#pragma once
// How a fuzz input drives the to-do words and the notification payload readers, shared by the fuzz
// target and the test that replays the inputs it found: the bytes as a typed to-do, a day text, an
// address and a payload. A due day read out of a title is always a YYYY-MM-DD text.

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>
#include <unicode/calendar.h>
#include <unicode/timezone.h>

#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/inbox/NotifyAnswer.h"
#include "VeltoKit/inbox/NotifyPayload.h"
#include "VeltoKit/inbox/NotifySound.h"
#include "VeltoKit/inbox/ToDoDue.h"
#include "VeltoKit/inbox/ToDoWords.h"

namespace velto::fuzz {

inline const icu::Calendar& toDoCalendar() {
    static const std::unique_ptr<icu::Calendar> calendar = [] {
        UErrorCode status = U_ZERO_ERROR;
        return std::unique_ptr<icu::Calendar>(icu::Calendar::createInstance(
            icu::TimeZone::createTimeZone("America/New_York"), icu::Locale("en_US"), status));
    }();
    return *calendar;
}

inline bool isDayText(const std::string& s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

// The first broken promise, or empty.
inline std::string runToDoInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    const icu::Calendar& calendar = toDoCalendar();
    for (std::string_view today : {std::string_view("2025-03-05"), std::string_view("2024-12-31"), raw}) {
        const auto words = kit::ToDoWords::read(raw, today, calendar);
        if (words.due && !isDayText(*words.due)) return "due day " + *words.due + " isn't a day text";
        if (words.due && words.title.empty()) return "a due day with an empty title";
    }
    (void)kit::ToDoDue::date(raw, calendar);
    if (auto message = kit::NotifyCategory::message(raw)) {
        if (message->empty()) return "an empty message read from a link";
    }
    if (auto info = platform::json::parseForChange(raw)) {
        const auto payload = kit::NotifyPayload::read(*info);
        if (payload.chatID && payload.chatID->empty()) return "an empty chat id kept";
        if (payload.answer) {
            for (const char* action : {"approve", "deny", "reply", "option.0", "option.3"})
                (void)payload.answer->call(action, std::string(raw));
            (void)payload.answer->category();
            (void)payload.answer->actions();
        }
        (void)kit::DeliveredAlert::of("n", *info);
        (void)kit::NotifyWithdraw::keys(*info);
    }
    return {};
}

}  // namespace velto::fuzz
