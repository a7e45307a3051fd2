#pragma once
// Putting the hub on this computer through the set-up tool in the bundle: adding it to a hub, starting a
// new hub here, or checking it; one run at a time, on the main loop.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/Model.h"
#include "Platform/dispatch/WeakPtr.h"
#include "Platform/foundation/Environment.h"
#include "VeltoConnect/connect/SetupLine.h"
#include "VeltoConnect/home/SetupProgress.h"

namespace velto::connect {

enum class HomeInstall { none, helper, hub };
enum class HomeChoice { join, start };

// HOME when the environment has it, whatever its value; else the user's home directory.
std::filesystem::path homeFolderURL(const platform::Environment& env = platform::processEnvironment());
// The bundle's Resources/Velto/velto-setup when it is an executable file.
std::optional<std::filesystem::path> setupToolURL(const std::optional<std::filesystem::path>& resources);
// What is installed under this home folder (a cut-off hub start never counts as a hub).
HomeInstall detectHomeInstall(const std::filesystem::path& home, const platform::Environment& env);

class HomeSetup : public platform::Model {
public:
    static constexpr std::string_view didntFinish =
        "That didn't finish. Check the internet connection, then try again. If it keeps happening, use Check this "
        "computer.";
    static constexpr std::string_view noTool =
        "This copy of Velto Connect doesn't carry Velto's setup. Install Velto from its download, then try again.";
    static constexpr std::string_view moveFirst =
        "Velto Connect is running from the disk image or Downloads. Move it to Applications, open it from there, "
        "then try again.";
    static constexpr std::string_view alreadyRunning = "Velto is already running on this computer.";
    // The same refusal shown while Velto's background jobs don't run.
    static constexpr std::string_view alreadySetUp = "Velto is already set up on this computer.";

    HomeSetup(platform::MainLoop& loop, const platform::Clock& clock, std::optional<std::filesystem::path> launcher,
              std::filesystem::path root, platform::Environment environment = platform::processEnvironment());
    ~HomeSetup();
    HomeSetup(const HomeSetup&) = delete;
    HomeSetup& operator=(const HomeSetup&) = delete;

    const std::optional<std::string>& busy() const { return busy_; }
    const std::optional<std::string>& progress() const { return progress_; }
    const std::optional<std::string>& result() const { return result_; }
    bool failed() const { return failed_; }
    std::optional<HomeChoice> choice() const { return choice_; }
    HomeInstall installed() const { return installed_; }
    const std::optional<std::filesystem::path>& launcher() const { return launcher_; }
    const std::filesystem::path& root() const { return root_; }
    bool mustMove() const { return mustMove_; }
    void setMustMove(bool on) { assign(mustMove_, on); }

    // Where this copy should be moved to run from: the system's Applications folder when the user can
    // put it there, else the one in the home folder (which may not be made yet).
    std::filesystem::path applicationsFolder() const;
    std::filesystem::path systemApplications = "/Applications";

    bool canSetUp() const { return launcher_ && installed_ == HomeInstall::none; }
    bool canAddHere() const { return launcher_ && installed_ != HomeInstall::hub; }
    // Tested on the disk at every read.
    bool unfinished() const;

    void start(HomeChoice choice);
    // The start ask: a run, or false with the refusal reported and kept as the result.
    bool startWhenAsked();
    void check();
    // The one way the tool runs; `then` gets the final line.
    void run(std::string title, std::vector<std::string> arguments, std::string choiceWord,
             std::function<void(const std::optional<SetupLine>&)> then);

    std::function<void()> onFinished;
    std::function<void()> onReady;
    std::function<void(const SetupProgress&)> onProgress;
    // The tool's time limit.
    platform::Duration limit{1200};

private:
    void report(SetupProgress::Stage stage, const std::string& choice, std::optional<std::string> text,
                std::optional<std::string> error) const;
    void startEnding(bool failed);

    platform::MainLoop& loop_;
    const platform::Clock& clock_;
    platform::Environment environment_;
    std::optional<std::string> busy_, progress_, result_;
    bool failed_ = false;
    std::optional<HomeChoice> choice_;
    HomeInstall installed_ = HomeInstall::none;
    std::optional<std::filesystem::path> launcher_;
    std::filesystem::path root_;
    bool mustMove_ = false;
    platform::WeakPtrFactory<HomeSetup> weak_{this};
};

}  // namespace velto::connect
