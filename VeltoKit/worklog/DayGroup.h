#pragma once
// Dated rows under day titles: "Today", "Yesterday", a short day ("Tue, Dec 15") or "Earlier" for a row
// without a time. Rows keep their order; an unsorted list can give two groups with one title.
// Owned by the thread that made it.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <unicode/uversion.h>

#include "Platform/foundation/DateValue.h"

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace velto::kit {

// The title of a row's day, seen from `now` under a calendar (its locale, else the current one, and its
// time zone). Built once per grouping: the day format is made once.
class DayTitles {
public:
    DayTitles(platform::Date now, const icu::Calendar& calendar);
    ~DayTitles();
    DayTitles(const DayTitles&) = delete;
    DayTitles& operator=(const DayTitles&) = delete;

    // "Earlier" without a time; "Today" for today, the future or days that can't be counted;
    // "Yesterday"; else the short day words.
    std::string title(const std::optional<platform::Date>& at) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

template <class Row>
struct DayGroup {
    std::string title;  // also its identity
    std::vector<Row> rows;

    const std::string& id() const { return title; }
    bool operator==(const DayGroup&) const = default;

    // `at` gives a row's time, or none.
    template <class At>
    static std::vector<DayGroup> grouping(const std::vector<Row>& rows, At&& at, platform::Date now,
                                          const icu::Calendar& calendar) {
        const DayTitles titles(now, calendar);
        std::vector<DayGroup> groups;
        for (const Row& row : rows) {
            std::string t = titles.title(std::optional<platform::Date>(at(row)));
            if (groups.empty() || groups.back().title != t) groups.push_back(DayGroup{std::move(t), {}});
            groups.back().rows.push_back(row);
        }
        return groups;
    }
};

}  // namespace velto::kit
