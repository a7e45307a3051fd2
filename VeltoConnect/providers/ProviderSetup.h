#pragma once
// The providers on this computer as the application sees them: the user's choice between Velto's own
// copy and the computer's copy (told to the agents through "choices.json"), the program found here and
// its version, whether Terminal finds it, and installs the application runs itself. Main loop only; the
// searches and programs run elsewhere and bring their answers back before any map changes.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <asio/awaitable.hpp>

#include "Platform/dispatch/BackgroundPool.h"
#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/Model.h"
#include "Platform/dispatch/WeakPtr.h"
#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/Environment.h"
#include "VeltoConnect/providers/BotLine.h"

namespace velto::connect {

enum class ProviderChoice { ownCopy, computer };

std::string_view name(ProviderChoice choice);
// The word the agents read in "choices.json": "separate" for the own copy, "linked" for the computer's.
std::string_view modeWord(ProviderChoice choice);
// A local pick wins; else the agents' mode word ("linked" counts only with `takeLinked`).
ProviderChoice providerChoiceFrom(std::optional<ProviderChoice> picked, const std::optional<std::string>& mode,
                                  bool takeLinked);

// An install this application started.
struct ProviderRun {
    enum class Kind { finished, failed, installing };
    Kind kind = Kind::installing;
    platform::Date at{};
    std::string output;

    static ProviderRun finished(platform::Date at) { return ProviderRun{Kind::finished, at, {}}; }
    static ProviderRun failed(std::string output) { return ProviderRun{Kind::failed, {}, std::move(output)}; }
    static ProviderRun installing() { return ProviderRun{}; }
    bool operator==(const ProviderRun&) const = default;
};

enum class TerminalState { works, needsFix, asking, failed };
std::string_view name(TerminalState state);

struct FoundProgram {
    std::string path;
    std::optional<std::string> version;
    // "Found on this computer", with " · version …" when the version is known.
    std::string caption() const;
    bool operator==(const FoundProgram&) const = default;
};

struct ProviderContext {
    ProviderChoice choice = ProviderChoice::ownCopy;
    std::optional<FoundProgram> found;
    bool ownAsked = false;
    std::optional<TerminalState> terminal;
    bool operator==(const ProviderContext&) const = default;
};

class ProviderSetup : public platform::Model {
public:
    // How long an own-copy ask counts as asked.
    static constexpr platform::Duration ownAskShown{20};
    static constexpr platform::Duration versionLimit{5};
    static constexpr platform::Duration terminalLimit{6};
    static constexpr platform::Duration installLimit{1200};

    // HOME and SHELL (else /bin/zsh) come from `environment`; programs are looked for along its
    // VELTO_PROGRAM_PATH or PATH.
    ProviderSetup(platform::MainLoop& loop, platform::Clock& clock, platform::BackgroundPool& pool,
                  platform::Environment environment, std::filesystem::path folder);
    ~ProviderSetup();
    ProviderSetup(const ProviderSetup&) = delete;
    ProviderSetup& operator=(const ProviderSetup&) = delete;

    const std::map<std::string, ProviderRun>& runs() const { return runs_; }
    const std::map<std::string, ProviderChoice>& picks() const { return picks_; }
    const std::map<std::string, platform::Date>& ownAsks() const { return ownAsks_; }
    const std::map<std::string, FoundProgram>& found() const { return found_; }
    const std::map<std::string, TerminalState>& terminal() const { return terminal_; }
    const std::map<std::string, std::string>& terminalChecked() const { return terminalChecked_; }
    const std::string& home() const { return home_; }
    const std::string& shell() const { return shell_; }

    // Writes the choice (once per change) and runs `then`. A failed write keeps no pick and is logged.
    void pick(ProviderChoice choice, const std::string& id, std::function<void()> then);
    // Always writes the own copy with a fresh install stamp and runs `then`.
    void askOwnCopy(const std::string& id, platform::Date now, std::function<void()> then);
    ProviderContext context(const BotLine& line, bool online, platform::Date now) const;
    std::optional<ProviderRun> run(const std::string& id) const;
    // Drops picks the agents now agree with, and own-copy asks they have taken up.
    void settle(const std::vector<BotLine>& lines, bool online);

    // One search pass: each id's program, its version, and a Terminal check for a path not yet checked.
    asio::awaitable<void> look(std::vector<std::string> ids);
    asio::awaitable<void> checkTerminal(std::string id);
    void askTerminalFix(const std::string& id);
    void skipTerminalFix(const std::string& id);
    asio::awaitable<void> addTerminalLine(std::string id);
    // The same in a task of its own, which finds nothing to do once the model has gone.
    void addTerminalLineSoon(const std::string& id);
    // Starts the install step in the background unless one runs for the provider; `then` runs only
    // after a success.
    void install(const std::string& id, std::string command, platform::Environment environment,
                 std::function<void()> then);

private:
    template <class K, class V>
    void setEntry(std::map<K, V>& map, const K& key, V value);
    template <class K, class V>
    void removeEntry(std::map<K, V>& map, const K& key);
    bool save(const std::string& id, ProviderChoice choice, const std::optional<std::string>& stamp);
    asio::awaitable<void> lookOne(std::string id, platform::WeakPtr<ProviderSetup> self);

    platform::MainLoop& loop_;
    platform::Clock& clock_;
    platform::BackgroundPool& pool_;
    platform::Environment environment_;

    std::map<std::string, ProviderRun> runs_;
    std::map<std::string, ProviderChoice> picks_;
    std::map<std::string, platform::Date> ownAsks_;
    std::map<std::string, FoundProgram> found_;
    std::map<std::string, TerminalState> terminal_;
    std::map<std::string, std::string> terminalChecked_;
    std::filesystem::path folder_;
    std::string home_;
    std::string shell_;

    platform::WeakPtrFactory<ProviderSetup> weak_{this};
};

}  // namespace velto::connect
