#pragma once
// The tabs of a bot's feed page ("Asking", "All", one per routine), the rows of a tab newest first, and
// the words of a tab with nothing to show. Pure; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/uversion.h>

#include "Platform/foundation/DateValue.h"
#include "VeltoKit/feeds/BotFeedRow.h"
#include "VeltoKit/routines/Routine.h"

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace velto::kit {

struct BotFeedTab {
    static constexpr std::string_view asking = "needs";
    static constexpr std::string_view all = "all";

    std::string id;  // "needs", "all" or a routine's id
    std::string title;
    std::int64_t count = 0;

    // The title, then a space and the count when there is one.
    std::string label() const;

    // The bot's routines by name in the file browser's order (Run 2 before Run 10), ties kept in order.
    static std::vector<Routine> routines(const BotID& bot, const std::vector<Routine>& in);
    static std::vector<BotFeedTab> tabs(const std::vector<Routine>& routines, std::int64_t waiting,
                                        const std::vector<BotFeedResult>& said);
    // The rows of one tab, newest first; rows without a time last; ties keep their order.
    static std::vector<BotFeedRow> rows(std::string_view tab, const std::vector<BotFeedRow>& asking,
                                        const std::vector<BotFeedResult>& said, const Routine* shown);
    // The words of a tab with no rows.
    static std::string empty(std::string_view tab, const Routine* shown, const std::vector<Routine>& routines,
                             std::string_view name, platform::Date now, const icu::Calendar& calendar);

    bool operator==(const BotFeedTab&) const = default;
};

}  // namespace velto::kit
