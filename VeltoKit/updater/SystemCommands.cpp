#include "VeltoKit/updater/SystemCommands.h"

#include <filesystem>
#include <memory>

#include "Platform/dispatch/ChildProcess.h"
#include "Platform/foundation/Environment.h"

namespace velto::kit {

double SystemCommands::limit(const std::string& program) {
    const auto name = std::filesystem::path(program).filename().string();
    if (name == "hdiutil" || name == "spctl") return 120;
    if (name == "codesign") return 180;
    return 300;
}

CommandResult SystemCommands::run(const std::string& program, const std::vector<std::string>& arguments) {
    return run(program, arguments, limit(program));
}

CommandResult SystemCommands::run(const std::string& program, const std::vector<std::string>& arguments,
                                  double seconds) {
    // Its caller blocks by design (a step of the installer's off the loop), so it waits here.
    platform::LaunchOptions launch{program, arguments, platform::processEnvironment()};
    launch.errors = true;
    launch.limit = platform::Duration(seconds);
    // A copy or a check nobody waits for any more goes with the application, or a copy would go on
    // writing beside it after the next start had tidied up.
    launch.endsWithStartingThread = true;
    auto r = platform::runAndWait(launch);
    if (r.timedOut)
        return {timedOut, std::filesystem::path(program).filename().string() + " didn't finish in " +
                              std::to_string(static_cast<long long>(seconds)) + " seconds, so it was stopped."};
    // A program that couldn't start answers 127 with nothing said; one that exits 127 itself keeps its words.
    return {r.status, std::move(r.output)};
}

}  // namespace velto::kit
