#pragma once
// How a fuzz input drives the to-do and inbox replies, shared by the records target and the test that
// replays what it found: the bytes are read as a to-do, a list of to-dos, the inbox and a notification
// answer. Promises: an inbox without one of its keys holds none of that key and counts its rows; a
// notification answer written out reads back equal and never offers more than four options and a reply.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/inbox/Inbox.h"
#include "VeltoKit/inbox/NotifyAnswer.h"
#include "VeltoKit/inbox/TaskItem.h"
#include "fuzz/JsonDocument.h"

namespace velto::fuzz {

// The first broken promise, or empty.
inline std::string runTasksInput(const std::uint8_t* data, std::size_t size) {
    namespace json = platform::json;
    using namespace kit;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // Every reply here reads JSON only.
    if (!parsesAsJson(bytes)) return {};

    if (auto task = json::decode<TaskItem>(bytes)) {
        (void)task->bot();
        (void)task->isPersonal();
        (void)task->shortTitle(12);
    }
    (void)json::decode<std::vector<TaskItem>>(bytes);
    if (auto inbox = json::decode<Inbox>(bytes); inbox && !inbox->rows.empty()) {
        const std::string key = inbox->rows.front().key;
        const Inbox left = inbox->without(key);
        for (const auto& row : left.rows)
            if (row.key == key) return "a row kept by the key it was taken out by";
        if (left.count != static_cast<std::int64_t>(left.rows.size())) return "a count that isn't the rows left";
        for (const auto& row : inbox->rows) {
            (void)row.actions();
            (void)row.opening();
            if (auto answer = notifyAnswer(row)) (void)answer->actions();
        }
    }
    if (auto answer = json::decode<NotifyAnswer>(bytes)) {
        auto back = json::decode<NotifyAnswer>(json::text(answer->toJson()));
        if (!back || !(*back == *answer)) return "a notification answer written out didn't read back equal";
        if (answer->actions().size() > 5) return "more than four options and a reply";
    }
    return {};
}

}  // namespace velto::fuzz
