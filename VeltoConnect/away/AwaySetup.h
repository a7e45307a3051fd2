#pragma once
// Away-from-home access through the set-up tool in the bundle: asking it how phones reach the hub when
// away, and running its commands that set up Tailscale, a Cloudflare tunnel or an own https address, or
// turn away access off, with the step rows that the away screens show while a run goes on. Main loop only.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/Model.h"
#include "Platform/dispatch/WeakPtr.h"
#include "Platform/foundation/Environment.h"
#include "VeltoKit/setup/AwayProgress.h"
#include "VeltoKit/setup/AwayStatus.h"

namespace velto::connect {

// The test desktop's VELTO_TEST_SETUP_LAUNCHER when it names an executable file, else the bundle's set-up
// tool.
std::optional<std::filesystem::path> awaySetupToolURL(const platform::Environment& env,
                                                      const std::optional<std::filesystem::path>& bundled);
// For this process and its bundle.
std::optional<std::filesystem::path> awaySetupToolURL();

// Why a Cloudflare host name can't go to the set-up tool (it follows "--hostname" there): it must be a
// plain host name such as "velto.example.com"; none when it can. Blanks at either end don't count.
std::optional<std::string> cloudflareHostProblem(std::string_view hostname);

class AwaySetup : public platform::Model {
public:
    using AwayKind = kit::setup::AwayKind;
    using AwayStatus = kit::setup::AwayStatus;
    using AwayStepRow = kit::setup::AwayStepRow;

    static constexpr std::string_view didntSay = "Velto didn't say.";
    static constexpr std::string_view couldntAsk = "Couldn't ask Velto.";
    static constexpr std::string_view didntFinish =
        "That didn't finish. Try again; if it keeps happening, use Check this computer.";
    // Looks closer together than this are skipped unless forced.
    static constexpr platform::Duration lookEvery{60};
    static constexpr platform::Duration lookLimit{90};
    // A run may take its wait and this much more.
    static constexpr platform::Duration runLimit{600};

    // `environment` is the tool's, and tells where the data places are.
    AwaySetup(platform::MainLoop& loop, platform::Clock& clock, std::optional<std::filesystem::path> launcher,
              platform::Environment environment = platform::processEnvironment());
    ~AwaySetup();
    AwaySetup(const AwaySetup&) = delete;
    AwaySetup& operator=(const AwaySetup&) = delete;

    const std::optional<AwayStatus>& status() const { return status_; }
    bool looking() const { return looking_; }
    const std::optional<std::string>& lookProblem() const { return lookProblem_; }
    const std::optional<platform::Date>& lookedAt() const { return lookedAt_; }
    const std::optional<AwayKind>& kind() const { return kind_; }
    const std::vector<AwayStepRow>& rows() const { return rows_; }
    bool running() const { return running_; }
    const std::optional<std::string>& result() const { return result_; }
    bool worked() const { return worked_; }
    const std::optional<std::filesystem::path>& launcher() const { return launcher_; }

    bool canSetUp() const { return launcher_.has_value(); }

    // Asks the tool for the away status; skipped while a look or a run goes on, and within a minute of
    // the last look unless forced.
    void look(bool force);
    // Sets up a way (or turns away access off). `wait` is how long, in seconds, the tool may wait for the
    // user to finish something outside the app. A custom address that isn't a usable https address
    // outside the home network, or a Cloudflare host name that isn't a host name, runs nothing and
    // becomes the result.
    void run(AwayKind kind, std::string_view hostname, std::string_view address, int wait);
    // Outside a run: the rows of the known status, without a result.
    void showStatus();
    // Outside a run: no rows, kind or result.
    void clear();

private:
    void finishRun(int32_t status, const std::vector<kit::setup::AwayProgress>& lines);

    platform::MainLoop& loop_;
    platform::Clock& clock_;
    platform::Environment environment_;
    std::optional<std::filesystem::path> launcher_;

    std::optional<AwayStatus> status_;
    bool looking_ = false;
    std::optional<std::string> lookProblem_;
    std::optional<platform::Date> lookedAt_;
    // On the uptime clock, so that a wall clock set back doesn't hold looks off.
    std::optional<platform::Duration> lookedUptime_;
    std::optional<AwayKind> kind_;
    std::vector<AwayStepRow> rows_;
    bool running_ = false;
    std::optional<std::string> result_;
    bool worked_ = false;
    platform::WeakPtrFactory<AwaySetup> weak_{this};
};

}  // namespace velto::connect
