#pragma once
// The hub's saved chats: every chat is also a file a person can open, search and keep without the
// apps. The list's records, one chat with its text, the search rule and the screen's words.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"

namespace velto::platform {
class CaseInsensitiveFinder;
}  // namespace velto::platform

namespace velto::kit {

struct ChatRecord {
    std::string id;
    std::string title;
    std::vector<std::string> bots;
    std::optional<std::string> project;
    bool archived = false;
    std::int64_t messages = 0;
    std::optional<platform::Date> createdAt;
    std::optional<platform::Date> updatedAt;
    // The path of the chat's saved file.
    std::optional<std::string> file;

    // Only "id" is needed; any other field that is missing or of the wrong type takes its default.
    static ChatRecord read(const platform::json::Obj& o);

    // Whether the search text (spaces and tabs trimmed; empty matches all) is found in the title, the
    // project and the bots, ignoring case and accents, in the person's locale unless one is named. A
    // list is searched with one ChatRecordSearch.
    bool matches(std::string_view search, const char* locale = nullptr) const;

    bool operator==(const ChatRecord&) const = default;
};

// One search text looked for in many records, as ChatRecord::matches reads it: the locale's search is
// built once. One thread at a time.
class ChatRecordSearch {
public:
    explicit ChatRecordSearch(std::string_view search, const char* locale = nullptr);
    ~ChatRecordSearch();
    ChatRecordSearch(const ChatRecordSearch&) = delete;
    ChatRecordSearch& operator=(const ChatRecordSearch&) = delete;

    bool matches(const ChatRecord& record) const;

private:
    // None when the search matches every record.
    std::unique_ptr<platform::CaseInsensitiveFinder> finder_;
};

// The reply of "records.chats".
struct RecordsChats {
    std::string folder;
    // Chats that can't be read are left out.
    std::vector<ChatRecord> chats;

    static RecordsChats read(const platform::json::Obj& o);
    bool operator==(const RecordsChats&) const = default;
};

// The reply of "records.chat": one saved chat with its text; every field is needed.
struct RecordsChat {
    ChatRecord record;
    std::string text;
    std::string path;

    static RecordsChat read(const platform::json::Obj& o);
    bool operator==(const RecordsChat&) const = default;
};

// The words of the history-and-logs screen.
namespace RecordsWords {
inline constexpr const char* title = "History and logs";
inline constexpr const char* chatsTitle = "Chat history";
inline constexpr const char* chatsNote = "Every chat is also saved as a file you can open, search and keep, even without Velto.";
inline constexpr const char* logTitle = "Problem log";
inline constexpr const char* logNote =
    "Errors from Velto and its screens, kept 14 days. Copy it and paste it to Claude or whoever is helping.";
inline constexpr const char* copyReport = "Copy for help";
inline constexpr const char* copied = "Copied";
inline constexpr const char* copyChat = "Copy chat";
inline constexpr const char* noChats = "No chats saved yet.";
inline constexpr const char* noProblems = "No problems logged.";
inline constexpr const char* problemsOnly = "Problems only";
inline constexpr const char* search = "Search chats";
}  // namespace RecordsWords

}  // namespace velto::kit
