#pragma once
// The set-up tool's JSON-lines output: one line's record, the collector that reads lines as the output
// arrives, and the one rule that ends every run of the tool.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "VeltoConnect/runner/Runner.h"
#include "Platform/foundation/LineReader.h"

namespace velto::connect {

// Every key is optional; a present key of the wrong JSON type drops the whole line.
struct SetupLine {
    std::optional<std::string> say;
    std::optional<bool> done;
    std::optional<std::string> text;
    std::optional<bool> relaunch;
    std::optional<bool> rolledBack;
    std::optional<bool> newer;
    std::optional<std::string> latest;
    std::optional<std::string> installed;
    // None also when its text doesn't read as a moment.
    std::optional<platform::Date> backupAt;
    std::optional<std::string> backupFolder;
    std::optional<std::string> version;
    std::optional<std::string> previous;
    std::optional<int64_t> pruned;

    static SetupLine read(const platform::json::Obj& o);
    // The records of the whole lines of a text, lines that don't decode skipped.
    static std::vector<SetupLine> lines(std::string_view text);

    bool operator==(const SetupLine&) const = default;
};

// Fed with each chunk of output on the run's loop; a last line without a line feed is never read.
using LineCollector = platform::LineReader<SetupLine>;

template <class Line>
struct CollectedRun {
    RunResult result;
    std::vector<Line> lines;
};

// Runs the tool by its path with the environment as given, its error output discarded and no input,
// reading its output as lines of `Line` while it runs; `onLine` gets each completed line on the runner's
// thread, in order. With a clock, that clock's timer keeps the time limit.
template <class Line>
asio::awaitable<CollectedRun<Line>> runCollectingLines(platform::Clock* clock, std::string program,
                                                       std::vector<std::string> arguments,
                                                       platform::Environment environment, platform::Duration limit,
                                                       std::function<void(const Line&)> onLine) {
    auto collector = std::make_shared<platform::LineReader<Line>>();
    RunData onData = [collector, onLine = std::move(onLine)](std::string_view chunk) {
        for (const auto& line : collector->add(chunk))
            if (onLine) onLine(line);
    };
    RunResult result;
    if (clock)
        result = co_await run(*clock, std::move(program), std::move(arguments), std::move(environment), false, limit,
                              nullptr, std::move(onData));
    else
        result = co_await run(std::move(program), std::move(arguments), std::move(environment), false, limit, nullptr,
                              std::move(onData));
    co_return CollectedRun<Line>{std::move(result), collector->lines()};
}

// How a finished run ended, the same for every run of the tool.
struct SetupEnding {
    static constexpr std::string_view tookTooLong =
        "That took longer than 20 minutes, so it was stopped. Check the internet connection, then try again. If it "
        "keeps happening, use Check this computer.";
    static constexpr std::string_view couldNotStart = "Couldn't start Velto's setup.";

    // The lines that count: the collected ones, with a failing line added after a time-out, or only a
    // failing line when the tool couldn't start.
    std::vector<SetupLine> lines;
    // The last of those lines that carries `done`.
    std::optional<SetupLine> final;
    // Exit status 0 and a final line that says true.
    bool succeeded = false;
    // A failing line was added: the tool timed out or couldn't start.
    bool added = false;

    static SetupEnding of(const RunResult& result, std::vector<SetupLine> collected);

    // The final line's text, else the caller's words for this outcome.
    std::optional<std::string> words(std::optional<std::string_view> onSuccess, std::string_view onFailure) const;
};

// Runs the tool by its path with the process's environment as given, its error output discarded and no
// input, and ends the run by the rule above. `onLine` gets each completed line on the run's loop.
asio::awaitable<SetupEnding> runSetupTool(std::string program, std::vector<std::string> arguments,
                                          platform::Environment environment, platform::Duration limit,
                                          std::function<void(const SetupLine&)> onLine);

}  // namespace velto::connect
