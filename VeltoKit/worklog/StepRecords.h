#pragma once
// The small records step lines share: a line's kind, one tried route and its verdict, and what the app
// hands to every step line.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/foundation/AcpUpdateParts.h"

namespace velto::kit {

enum class StepKind { think, read, edit, run, search, web, skill, connector, velto, helper, ask, tool };

std::optional<StepKind> stepKindFromRaw(std::string_view text);
std::string rawValue(StepKind kind);

enum class AttemptVerdict { worked, blocked, empty, skipped, untried };

std::optional<AttemptVerdict> attemptVerdictFromRaw(std::string_view text);
std::string rawValue(AttemptVerdict verdict);
// "Worked", "Blocked", "Empty", "Skipped", "Not tried".
std::string words(AttemptVerdict verdict);

struct Attempt {
    std::string route;
    AttemptVerdict verdict = AttemptVerdict::empty;
    std::optional<std::string> reason;
    std::optional<int64_t> ms;

    static Attempt read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const Attempt&) const = default;
};

struct StepContext {
    using Trigger = std::map<std::string, AcpToolCard::Value>;

    std::function<std::string(const std::string&)> botName;
    std::set<std::string> waiting;
    std::function<std::optional<std::string>(const Trigger&)> when;

    // A routine trigger's plain words, projects named by the last piece of their path; fits `when`.
    static std::optional<std::string> scheduleWords(const Trigger& trigger);
};

}  // namespace velto::kit

namespace velto::platform::json {
// Only the exact wire forms read.
template <>
struct Decode<kit::StepKind> {
    static kit::StepKind read(const Val& v);
};
template <>
struct Decode<kit::AttemptVerdict> {
    static kit::AttemptVerdict read(const Val& v);
};
}  // namespace velto::platform::json
