/*
 * Decodes saved-chat records and the replies that carry them, and searches records by text. A
 * `ChatRecordSearch` prepares its finder once and then tests record after record;
 * `ChatRecord::matches` builds one for a single test.
 */
#include "VeltoKit/history/ChatRecord.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/Text.h"
#include "Platform/foundation/TextSearch.h"

namespace velto::kit {

using platform::json::Obj;

ChatRecord ChatRecord::read(const Obj& o) {
    // The values are matched to the fields by position, so their order must follow the struct's
    // declaration.
    return ChatRecord{o.required<std::string>("id"),
                      o.lenient<std::string>("title", ""),
                      o.lenient<std::vector<std::string>>("bots", {}),
                      o.lenient<std::string>("project"),
                      o.lenient<bool>("archived", false),
                      o.lenient<std::int64_t>("messages", 0),
                      o.lenientTime("createdAt"),
                      o.lenientTime("updatedAt"),
                      o.lenient<std::string>("file")};
}

RecordsChats RecordsChats::read(const Obj& o) {
    return RecordsChats{o.required<std::string>("folder"), o.lenientList<ChatRecord>("chats")};
}

RecordsChat RecordsChat::read(const Obj& o) {
    return RecordsChat{o.required<ChatRecord>("record"), o.required<std::string>("text"), o.required<std::string>("path")};
}

bool ChatRecord::matches(std::string_view search, const char* locale) const {
    return ChatRecordSearch(search, locale).matches(*this);
}

ChatRecordSearch::ChatRecordSearch(std::string_view search, const char* locale) {
    search = platform::trimSpacesAndTabs(search);
    // The finder stays null, which `matches` reads as "every record fits".
    if (search.empty()) return;
    // Case and accents make no difference.
    finder_ = std::make_unique<platform::CaseInsensitiveFinder>(search, locale, true);
}

// Defined here because the header only declares the finder's class, and unique_ptr needs the full
// type to delete it.
ChatRecordSearch::~ChatRecordSearch() = default;

bool ChatRecordSearch::matches(const ChatRecord& record) const {
    if (!finder_) return true;
    // Joined into one line, so a search can span fields: "trip paris" finds the title "Trip" in
    // the project "Paris".
    std::string line = record.title + " " + record.project.value_or("");
    for (const auto& bot : record.bots) line += " " + bot;
    return finder_->foundIn(line);
}

}  // namespace velto::kit
