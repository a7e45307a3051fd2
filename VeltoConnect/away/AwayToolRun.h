#pragma once
// One run of the set-up tool for away-from-home access: its progress lines read as they arrive, and the
// closing line the application adds when the tool was stopped or couldn't start.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/dispatch/Clock.h"
#include "VeltoConnect/runner/Runner.h"
#include "VeltoKit/setup/AwayProgress.h"
#include "Platform/foundation/LineReader.h"

namespace velto::connect {

// Fed with each chunk of the tool's output; a line is read once its line feed has come.
using AwayLines = platform::LineReader<kit::setup::AwayProgress>;

struct AwayToolRun {
    static constexpr std::string_view tookTooLong = "That took too long, so it was stopped. Try again.";
    static constexpr std::string_view couldNotStart = "Couldn't start Velto's setup.";

    int32_t status = 0;
    std::vector<kit::setup::AwayProgress> lines;

    // The lines that count: after a time-out the collected ones and a failing closing line; when the tool
    // couldn't start and said nothing, only a failing closing line.
    static AwayToolRun of(const RunResult& result, std::vector<kit::setup::AwayProgress> collected);
    // The last line that carries "done".
    const kit::setup::AwayProgress* closing() const;
};

// Runs the tool with the away arguments followed by the data places' root arguments (found for this
// environment's home folder), in that environment, error output discarded, the time limit kept by the
// clock. `onLine` gets each complete line on the run's loop, in order.
asio::awaitable<AwayToolRun> runAwayTool(platform::Clock& clock, std::filesystem::path tool, std::vector<std::string> arguments,
                                         std::function<void(const kit::setup::AwayProgress&)> onLine,
                                         platform::Duration limit, platform::Environment environment);

}  // namespace velto::connect
