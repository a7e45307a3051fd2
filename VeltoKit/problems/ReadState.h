#pragma once
// The read state of a value that a screen shows: loading, ready, or one of three failures with the
// problem behind it.

#include <optional>
#include <string>

#include "Platform/foundation/DateValue.h"
#include "VeltoKit/problems/ReadProblem.h"

namespace velto::kit {

class ReadState {
public:
    enum class Kind { stale, reconnecting, error, loading, ready };

    // How long a problem must have lasted before a screen shows its status pill.
    static constexpr platform::Duration pillDelay{2};

    static ReadState stale(ReadProblem p) { return ReadState(Kind::stale, std::move(p)); }
    static ReadState reconnecting(ReadProblem p) { return ReadState(Kind::reconnecting, std::move(p)); }
    static ReadState error(ReadProblem p) { return ReadState(Kind::error, std::move(p)); }
    static ReadState loading() { return ReadState(Kind::loading, std::nullopt); }
    static ReadState ready() { return ReadState(Kind::ready, std::nullopt); }

    // With a problem: stale when data is shown, else reconnecting when it passes by itself, else error.
    static ReadState make(bool hasData, std::optional<ReadProblem> problem);

    Kind kind() const { return kind_; }
    const std::optional<ReadProblem>& problem() const { return problem_; }
    bool showsData() const { return kind_ == Kind::stale || kind_ == Kind::ready; }
    // Seconds still to wait before the pill shows; none for error, loading and ready.
    std::optional<double> pillWait(platform::Date now) const;
    // A reconnecting state whose hub gave its own words becomes an error under `heading`.
    ReadState saying(std::string heading) const;

    bool operator==(const ReadState&) const = default;

private:
    ReadState(Kind kind, std::optional<ReadProblem> problem) : kind_(kind), problem_(std::move(problem)) {}
    Kind kind_;
    std::optional<ReadProblem> problem_;
};

}  // namespace velto::kit
