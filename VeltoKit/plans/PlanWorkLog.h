#pragma once
// The hub's work log of one plan item: claims, take-overs, changes, notes, releases and commits of the
// outside apps that worked on it; and the request for it. No hub action carries the request yet.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/plans/PlanWorker.h"

namespace velto::kit {

struct PlanWorkEntry {
    // "claimed", "took-over", "changed", "note", "released", "commit", or any other text kept as it came.
    class Kind {
    public:
        enum class Case { claimed, tookOver, changed, note, released, commit, unknown };
        // Never fails: an exact match of a wire word, else unknown with the text.
        static Kind fromRaw(std::string_view text);
        Case kind() const { return case_; }
        std::string rawValue() const;
        bool operator==(const Kind&) const = default;

    private:
        Kind(Case c, std::string text) : case_(c), text_(std::move(text)) {}
        Case case_;
        std::string text_;  // only for unknown
    };

    std::optional<platform::Date> at;
    std::string worker;
    Kind kind = Kind::fromRaw("");
    std::string text;
    std::optional<std::string> ref;

    // The seconds of `at` (0.0 without one), the worker and the text, each after a space.
    std::string id() const;
    // Fails only without a text "text".
    static PlanWorkEntry read(const platform::json::Obj& o);
    bool operator==(const PlanWorkEntry&) const = default;
};

struct PlanWorkLog {
    std::string itemId;
    std::optional<PlanWorker> worker;  // none also when the worker can't be read
    std::vector<PlanWorkEntry> entries;

    // Never fails on an object.
    static PlanWorkLog read(const platform::json::Obj& o);
    bool operator==(const PlanWorkLog&) const = default;
};

struct PlanWorkLogRequest {
    std::string itemId;
    std::int64_t limit = 0;

    // "itemId", then "limit".
    platform::json::Ordered toJson() const;
    bool operator==(const PlanWorkLogRequest&) const = default;
};

}  // namespace velto::kit
