/*
 * Reads chat records and the replies that carry them from JSON, and tests a record against a
 * search text. The test joins title, project and bots into one line and looks for the text in it
 * by the locale's collation rules, not byte by byte.
 */
#include "VeltoKit/problems/ChatRecord.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stsearch.h>
#include <unicode/tblcoll.h>
#include <unicode/unistr.h>

#include <memory>

namespace velto::kit {

using platform::json::Obj;

ChatRecord ChatRecord::read(const Obj& o) {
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
    std::size_t first = search.find_first_not_of(" \t");
    // A search of nothing but spaces and tabs matches every record. Past this point both ends are
    // sure to be found: "  ab " has first 2 and last 3, which leaves 2 characters.
    if (first == std::string_view::npos) return true;
    search = search.substr(first, search.find_last_not_of(" \t") - first + 1);

    // Since the fields share one line, a search can run across them: "trip rome" finds the title
    // "Trip" in the project "Rome".
    std::string line = title + " " + project.value_or("");
    for (const auto& bot : bots) line += " " + bot;

    icu::Locale where = locale ? icu::Locale(locale) : icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(where, status));
    auto* rules = dynamic_cast<icu::RuleBasedCollator*>(collator.get());
    if (U_FAILURE(status) || !rules) return false;
    // Primary strength: case and accents make no difference.
    rules->setStrength(icu::Collator::PRIMARY);
    icu::UnicodeString pattern = icu::UnicodeString::fromUTF8(icu::StringPiece(search.data(), static_cast<int32_t>(search.size())));
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(line);
    // The finder borrows the collator without owning it, so the collator must outlive it and have
    // its strength set before. With no break iterator, a match may begin inside a word.
    icu::StringSearch finder(pattern, text, rules, nullptr, status);
    if (U_FAILURE(status)) return false;
    int32_t at = finder.first(status);
    return U_SUCCESS(status) && at != USEARCH_DONE;
}

}  // namespace velto::kit
