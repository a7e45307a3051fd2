/*
 * Compares each inbox read with the keys already handled and builds alerts by row kind. Each later
 * look first forgets the keys that left the inbox, then walks the rows, and a key is marked once
 * its row is settled, with or without an alert. The helpers above it take a bot's name off the
 * hub's sentence and capitalise what remains.
 */
#include "VeltoKit/inbox/InboxWatch.h"

#include <algorithm>
#include <utility>

#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "Platform/foundation/Text.h"
#include "VeltoKit/inbox/NotifyAnswer.h"

namespace velto::kit {

namespace {

// The first piece before `separator` and the rest joined again; "A bot" and everything without one.
std::pair<std::string, std::string> splitName(const std::string& text, std::string_view separator) {
    // With " asks: ", "Ada asks: Ship it?" gives "Ada" and "Ship it?". Only the first separator
    // splits, so a later one stays in the question.
    auto at = text.find(separator);
    if (at == std::string::npos) return {"A bot", text};
    return {text.substr(0, at), text.substr(at + separator.size())};
}

// Only the first character changes, so a wish reads on as the bot wrote it.
std::string firstUpper(const std::string& text) {
    if (text.empty()) return text;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    int32_t end = 0;
    UChar32 c = 0;
    // Moves end past one whole UTF-8 character, so the cuts below can't split it. c is negative
    // for malformed bytes, and the text then goes back as it came.
    U8_NEXT(bytes, end, static_cast<int32_t>(text.size()), c);
    if (c < 0) return text;
    icu::UnicodeString head = icu::UnicodeString::fromUTF8(text.substr(0, static_cast<std::size_t>(end)));
    // The root locale gives the same result in every user language; Turkish rules would turn "i"
    // into a dotted capital.
    head.toUpper(icu::Locale::getRoot());
    std::string out;
    head.toUTF8String(out);
    return out + text.substr(static_cast<std::size_t>(end));
}

}  // namespace

std::vector<InboxAlert> InboxWatch::look(const Inbox& inbox, const std::vector<TaskItem>& tasks) {
    std::set<std::string> keys;
    for (const auto& row : inbox.rows) keys.insert(row.key);
    if (!started) {
        started = true;
        seen = std::move(keys);
        return {};
    }
    // A row that leaves and later returns under the same key can alert again, and the set stays no
    // larger than the inbox.
    std::erase_if(seen, [&](const std::string& key) { return !keys.count(key); });

    std::vector<InboxAlert> alerts;
    for (const auto& row : inbox.rows) {
        if (seen.count(row.key)) continue;
        switch (row.kind) {
            case InboxKind::question: {
                seen.insert(row.key);
                // Already marked, so a question under another key prefix stays silent.
                if (!row.key.starts_with("ask:")) break;
                auto [name, question] = splitName(row.plain, " asks: ");
                alerts.push_back(InboxAlert{row.key, name + " asks", question, row.detail.value_or(""),
                                            notifyAnswer(row), row.chatId});
                break;
            }
            case InboxKind::approval: {
                seen.insert(row.key);
                if (row.hubPlain) {
                    alerts.push_back(InboxAlert{row.key, row.plain, "Asking", "", notifyAnswer(row), row.chatId});
                    break;
                }
                // "Ada wants to push the fix" becomes "Ada wants your OK" with "Push the fix"
                // below it.
                auto [name, wish] = splitName(row.why, " wants to ");
                alerts.push_back(InboxAlert{row.key, name + " wants your OK", firstUpper(wish),
                                            row.detail.value_or(""), notifyAnswer(row), row.chatId});
                break;
            }
            case InboxKind::review: {
                if (row.key.starts_with("draft:")) {
                    seen.insert(row.key);
                    alerts.push_back(InboxAlert{row.key, row.plain, "Review", "", std::nullopt, row.chatId});
                    break;
                }
                // The key isn't marked yet, so leaving here or at the failed search keeps the row
                // open for the next look.
                if (!row.taskId) break;
                auto task = std::find_if(tasks.begin(), tasks.end(), [&](const TaskItem& t) {
                    return t.id == *row.taskId && t.state == TaskShown::review();
                });
                if (task == tasks.end()) break;
                seen.insert(row.key);
                // Marked just above, so the user's own to-do stays quiet while its row remains.
                if (task->owner == "you" || platform::lowercased(task->updatedBy) == "you") break;
                std::string name = row.why.substr(0, row.why.find(" finished "));
                if (name.empty()) name = "A bot";
                alerts.push_back(InboxAlert{row.key, name + " finished a task", "Ready to check", task->title,
                                            std::nullopt, row.chatId});
                break;
            }
            case InboxKind::failed:
            case InboxKind::problem:
            case InboxKind::other: seen.insert(row.key); break;
        }
    }
    return alerts;
}

}  // namespace velto::kit
