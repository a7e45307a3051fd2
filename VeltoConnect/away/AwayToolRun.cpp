/*
 * Runs the set-up tool and folds how the run ended into the progress lines it printed. The lines
 * are collected while the tool runs, then go through `of` with the run's result, so a caller finds
 * a time-out or a failed start in the same list as the tool's own words.
 */
#include "VeltoConnect/away/AwayToolRun.h"

#include "VeltoConnect/connect/SetupLine.h"
#include "VeltoConnect/home/HomeSetup.h"
#include "VeltoKit/foundation/VeltoPlaces.h"

namespace velto::connect {

using kit::setup::AwayProgress;

AwayToolRun AwayToolRun::of(const RunResult& result, std::vector<AwayProgress> collected) {
    auto failing = [](std::string_view text) {
        AwayProgress line;
        line.done = false;
        line.text = std::string(text);
        return line;
    };
    // A time-out adds its line even after collected ones; a failed start adds one only to an empty
    // list.
    if (result.timedOut)
        collected.push_back(failing(tookTooLong));
    else if (result.status == RunResult::couldNotStartStatus && collected.empty())
        collected.push_back(failing(couldNotStart));
    return AwayToolRun{result.status, std::move(collected)};
}

const AwayProgress* AwayToolRun::closing() const {
    // The pointer leads into `lines`, so it holds only while that vector is unchanged; null when
    // no line qualifies.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        if (it->done) return &*it;
    return nullptr;
}

asio::awaitable<AwayToolRun> runAwayTool(platform::Clock& clock, std::filesystem::path tool, std::vector<std::string> arguments,
                                         std::function<void(const AwayProgress&)> onLine, platform::Duration limit,
                                         platform::Environment environment) {
    auto exists = [](const std::string& path) {
        std::error_code ec;
        return std::filesystem::exists(path, ec);
    };
    // Must come before `environment` is moved into the run below.
    auto places = kit::VeltoPlaces::here(homeFolderURL(environment).string(), environment, exists);
    for (auto& a : places.setupArguments()) arguments.push_back(std::move(a));
    auto done = co_await runCollectingLines<AwayProgress>(&clock, tool.string(), std::move(arguments), std::move(environment),
                                                          limit, std::move(onLine));
    co_return AwayToolRun::of(done.result, std::move(done.lines));
}

}  // namespace velto::connect
