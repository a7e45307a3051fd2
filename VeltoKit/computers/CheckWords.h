#pragma once
// The words, counts and tiles of the things the hub checks on a computer: a check's row word, whether
// it is not working or only last reported, its lines; the counts of a list of checks; one machine's
// checks, failures and kind tiles.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "VeltoKit/foundation/StatusWord.h"
#include "VeltoKit/status/Check.h"
#include "VeltoKit/status/Status.h"

namespace velto::kit {

struct RowWord {
    StatusWord status = StatusWord::unknown;
    std::string words;
    bool operator==(const RowWord&) const = default;
};

struct NoSwitchWhy {
    std::string shortWords;
    std::string longWords;
    bool operator==(const NoSwitchWhy&) const = default;
};

// Not found on its last check, down, and not gone.
bool isNotWorking(const status::Check& check);
std::optional<RowWord> rowWord(const status::Check& check);
// "login", "background", "service", "mcp", "port", "tool", "command", "config".
const std::vector<std::string>& tileOrder();
std::optional<std::string> tileNote(std::string_view kind);
bool isYours(const status::Check& check);
// The state shown is the last report, not a fresh check.
bool isLastReported(const status::Check& check, bool deviceOnline, platform::Date now);
std::optional<std::string> deviceDetectionLine(const status::Check& check, platform::Date now);
std::optional<NoSwitchWhy> noSwitchWhy(const status::Check& check);
std::string problemLine(const status::Check& check, platform::Date now);
// new and gone have words; here has none.
std::optional<StatusWord> statusWord(status::Presence presence);

struct ThingCount {
    std::int64_t total = 0;
    std::int64_t notWorking = 0;
    bool proved = false;  // one of them is ok

    ThingCount() = default;
    ThingCount(std::int64_t total, std::int64_t notWorking, bool proved)
        : total(total), notWorking(notWorking), proved(proved) {}
    explicit ThingCount(const std::vector<status::Check>& checks);

    StatusWord status() const;
    std::optional<std::string> words() const;
    std::string line() const;
    bool operator==(const ThingCount&) const = default;
};

struct KindTile {
    std::string id;
    std::string title;
    ThingCount count;
    bool operator==(const KindTile&) const = default;
};

// The snapshot's checks of one machine, in its order.
std::vector<status::Check> things(const status::Status& status, std::string_view machine);
// Those not working, the oldest failure first, undated ones last; ties keep the snapshot's order.
std::vector<status::Check> notWorking(const status::Status& status, std::string_view machine);
// One tile per kind, the known kinds first in their order; an unknown machine counts as a Mac.
std::vector<KindTile> kinds(const status::Status& status, std::string_view machine);

}  // namespace velto::kit
