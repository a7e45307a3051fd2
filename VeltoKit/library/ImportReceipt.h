#pragma once
// What came in when things were brought in from another assistant's folders, line by line.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "VeltoKit/library/ImportKind.h"

namespace velto::kit {

struct ImportReceipt {
    enum class Result { added, alreadyHere, skipped, failed };

    struct Line {
        std::string id;
        std::string title;
        ImportKind kind = ImportKind::skill;
        Result result = Result::added;
        std::string why;

        bool operator==(const Line&) const = default;
    };

    std::vector<Line> lines;
    std::vector<std::string> turnedOnFor;  // the bots the things were switched on for
    platform::Date when;

    // The lines with that result, in their order.
    std::vector<Line> linesWith(Result result) const;
    std::vector<Line> added() const { return linesWith(Result::added); }
    // "Added 2. 1 was already here. 1 left out. 1 didn't come in."; "Nothing was brought in." for none.
    std::string summary() const;
    // Where the added things are and which bots have them on; empty when nothing was added.
    std::string whereLine() const;

    bool operator==(const ImportReceipt&) const = default;
};

// "added", "alreadyHere", "skipped", "failed".
std::string_view rawValue(ImportReceipt::Result result);
std::optional<ImportReceipt::Result> importResult(std::string_view raw);

}  // namespace velto::kit
