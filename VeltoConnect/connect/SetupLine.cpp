/*
 * Reads the set-up tool's output into records and judges how a run ended. runSetupTool collects
 * the lines while the tool runs, then hands them with the run's result to SetupEnding::of; words()
 * later picks the text to show from that ending.
 */
#include "VeltoConnect/connect/SetupLine.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoConnect/connect/IsoDate.h"

namespace velto::connect {

using std::string;

// The values are matched to the fields by position, so this order must follow the struct's. Two
// swapped strings would still compile and land in the wrong fields.
SetupLine SetupLine::read(const platform::json::Obj& o) {
    return SetupLine{o.optional<string>("say"),       o.optional<bool>("done"),         o.optional<string>("text"),
                     o.optional<bool>("relaunch"),    o.optional<bool>("rolledBack"),   o.optional<bool>("newer"),
                     o.optional<string>("latest"),    o.optional<string>("installed"),  isoDate(o.optional<string>("backupAt")),
                     o.optional<string>("backupFolder"), o.optional<string>("version"), o.optional<string>("previous"),
                     o.optional<int64_t>("pruned")};
}

std::vector<SetupLine> SetupLine::lines(std::string_view text) {
    std::vector<SetupLine> out;
    for (auto piece : platform::splitAtLineBreaks(text))
        if (auto line = platform::json::decode<SetupLine>(piece)) out.push_back(std::move(line).value());
    return out;
}

SetupEnding SetupEnding::of(const RunResult& result, std::vector<SetupLine> collected) {
    SetupEnding e;
    e.lines = std::move(collected);
    auto failing = [](std::string_view text) {
        SetupLine line;
        line.done = false;
        line.text = string(text);
        return line;
    };
    // The could-not-start status counts only when no line was collected; a time-out counts
    // whatever was read before it.
    e.added = result.timedOut || (result.status == RunResult::couldNotStartStatus && e.lines.empty());
    if (result.timedOut)
        e.lines.push_back(failing(tookTooLong));
    else if (e.added)
        e.lines.push_back(failing(couldNotStart));
    // This tests that `done` is present, not that it is true. After a time-out the added line
    // comes last, so it wins over an earlier `done: true`.
    for (auto it = e.lines.rbegin(); it != e.lines.rend(); ++it)
        if (it->done) {
            e.final = *it;
            break;
        }
    // Status 0 with a final `done: false` is still a failure, and so is status 0 with no final
    // line.
    e.succeeded = result.status == 0 && !result.timedOut && e.final && *e.final->done;
    return e;
}

std::optional<string> SetupEnding::words(std::optional<std::string_view> onSuccess, std::string_view onFailure) const {
    if (final && final->text) return final->text;
    if (!succeeded) return string(onFailure);
    if (onSuccess) return string(*onSuccess);
    // Reached only by a success without a text when the caller gave no words for it.
    return std::nullopt;
}

asio::awaitable<SetupEnding> runSetupTool(string program, std::vector<string> arguments,
                                          platform::Environment environment, platform::Duration limit,
                                          std::function<void(const SetupLine&)> onLine) {
    auto done = co_await runCollectingLines<SetupLine>(nullptr, std::move(program), std::move(arguments), std::move(environment),
                                                       limit, std::move(onLine));
    co_return SetupEnding::of(done.result, std::move(done.lines));
}

}  // namespace velto::connect
