#pragma once
// The hub's backups and going back to its previous version, all learnt from the set-up tool's
// "status", "backup" and "go-back" runs. Nothing is kept on disk; everything lives on the main loop.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <unicode/calendar.h>
#include <unicode/locid.h>

#include "Platform/dispatch/Awaitable.h"
#include "Platform/dispatch/Model.h"
#include "Platform/dispatch/WeakPtr.h"
#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/Environment.h"
#include "VeltoConnect/connect/SetupLine.h"

namespace velto::platform {
class MainLoop;
}  // namespace velto::platform

namespace velto::connect {

struct KeptFacts {
    std::optional<platform::Date> backupAt;
    std::optional<std::string> backupFolder;
    std::optional<std::string> version;
    std::optional<std::string> previous;

    // All four from one status line; an absent key gives none.
    static KeptFacts from(const SetupLine& line);
    bool operator==(const KeptFacts&) const = default;
};

class ConnectKept : public platform::Model {
public:
    enum class Doing { backingUp, goingBack };
    struct Outcome {
        Doing what = Doing::backingUp;
        std::string text;
        bool ok = false;
        bool operator==(const Outcome&) const = default;
    };

    explicit ConnectKept(platform::MainLoop& loop, platform::Environment environment = platform::processEnvironment());
    ~ConnectKept();
    ConnectKept(const ConnectKept&) = delete;
    ConnectKept& operator=(const ConnectKept&) = delete;

    const KeptFacts& facts() const { return facts_; }
    std::optional<Doing> doing() const { return doing_; }
    const std::optional<std::string>& progress() const { return progress_; }
    const std::optional<Outcome>& result() const { return result_; }
    bool asking() const { return asking_; }
    void setAsking(bool on) { assign(asking_, on); }

    // Runs "status" and stores its facts, unless a long run is going on or a later refresh stored first.
    platform::Awaitable<void> refresh(std::filesystem::path launcher);
    // Starts a backup and returns at once; refused quietly without a tool, while one runs, or when blocked.
    void backUp(const std::optional<std::filesystem::path>& launcher, bool blocked);
    // The same for going back; it closes the confirmation whatever follows.
    void goBack(const std::optional<std::filesystem::path>& launcher, bool blocked);

    // The words for a past moment: "today at 9:05 AM", "yesterday at …", "Mar 3 at …".
    static std::string dayAndTime(platform::Date date, platform::Date now, const icu::Calendar& calendar,
                                  const icu::Locale& locale);
    // The path with the home folder written as "~".
    static std::string shortPath(const std::string& path, std::string home);

    platform::Duration statusLimit{60};
    platform::Duration longLimit{1200};

private:
    std::vector<std::string> arguments(const char* command) const;
    void startLong(Doing what, const std::filesystem::path& launcher);
    void endLong(Doing what, const SetupEnding& ending);

    platform::MainLoop& loop_;
    platform::Environment environment_;
    KeptFacts facts_;
    std::optional<Doing> doing_;
    std::optional<std::string> progress_;
    std::optional<Outcome> result_;
    bool asking_ = false;
    // Refreshes run side by side; only the latest started one that has answered may store its facts.
    std::uint64_t refreshesStarted_ = 0;
    std::uint64_t refreshStored_ = 0;
    platform::WeakPtrFactory<ConnectKept> weak_{this};
};

}  // namespace velto::connect
