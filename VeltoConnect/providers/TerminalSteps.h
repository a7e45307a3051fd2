#pragma once
// Set-up steps that run in a terminal window, where the user can watch and answer. Each run writes a
// script into the private steps folder and opens it; the script leaves its process id while it runs and
// the command's exit status (the marker) when it has ended. The model never waits for the window: every
// apply asks which steps ended. Markers live in memory only. Main loop only.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/dispatch/BackgroundPool.h"
#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/Model.h"
#include "Platform/foundation/Environment.h"
#include "Platform/workspace/Workspace.h"
#include "VeltoConnect/providers/SetupStep.h"

namespace velto::connect {

class TerminalSteps : public platform::Model {
public:
    // The text of the script that runs a step and writes its exit status to `marker`.
    using Script = std::function<std::string(const SetupStep& step, const std::filesystem::path& marker)>;

    struct Setup {
        platform::Workspace& workspace;
        platform::BackgroundPool& pool;
        const platform::Clock& clock;
        // The steps folder; used only while it is this user's alone.
        std::filesystem::path folder;
        platform::Environment environment;
        Script script;
        // A test run: the script runs under /bin/zsh with its output in "<bot>.text", no window.
        bool withoutTerminal = false;
    };

    enum class Start {
        started,
        // The bot's script still runs; nothing was started.
        stillRunning,
        // No terminal, or the folder or script couldn't be made: the bot's phase stays.
        notWritten,
        // The script was written but couldn't be opened: the bot's marker went again.
        notOpened,
    };

    explicit TerminalSteps(Setup setup) : setup_(std::move(setup)) {}

    // Bot id to its marker file ("<bot>.finished").
    const std::map<std::string, std::filesystem::path>& markers() const { return markers_; }

    // Runs the step for the bot; `running` says the bot's phase is that a step runs in a terminal.
    Start start(const SetupStep& step, const std::string& bot, bool running);

    struct Finished {
        std::string bot;
        // None when the status file held no number.
        std::optional<int> status;
    };
    // The steps whose status file has appeared: each is read, removed and its marker forgotten.
    std::vector<Finished> takeFinished();
    // Of the bots whose phase says `running`, those whose script vanished without a status; their markers
    // are forgotten.
    std::vector<std::string> takeVanished(const std::function<bool(const std::string&)>& running);

private:
    void forget(const std::string& bot);
    bool runWithoutTerminal(const std::filesystem::path& script, const std::string& bot) const;

    Setup setup_;
    std::map<std::string, std::filesystem::path> markers_;
};

// A bot id that can name files in the steps folder: letters, digits, ".", "_" and "-", not starting with
// a dot. The agents' state supplies the id, so nothing else may reach a path.
bool isStepName(std::string_view bot);
// True only when the step's recorded process id (the marker's "pid" file) names no process (ESRCH).
bool stepProcessGone(const std::filesystem::path& marker);
// The exit status in a marker file: a decimal number with white space around it; none otherwise.
std::optional<int> readStepStatus(const std::filesystem::path& marker);
// Removes the folder's entries last modified more than `olderThan` before `now`; only in a private folder.
void pruneSteps(const std::filesystem::path& folder, platform::Date now, platform::Duration olderThan);

}  // namespace velto::connect
