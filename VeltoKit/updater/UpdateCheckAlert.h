#pragma once
// A check asked for from a menu answers in a modal alert: the words of the outcome, and, when an update
// is offered and the user accepts, its install and how that went.

#include <asio/awaitable.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/dispatch/Clock.h"
#include "VeltoKit/updater/UpdateRecords.h"

namespace velto::kit {

class AppUpdater;

struct UpdateCheckWords {
    std::string title;
    std::string body;
    bool offersInstall = false;
    bool ready = false;

    static UpdateCheckWords of(const UpdateOutcome& outcome, const std::string& appName, const std::string& restartWords,
                               bool ready);
    // The buttons, first the one that accepts.
    std::vector<std::string> buttons() const;
    bool operator==(const UpdateCheckWords&) const = default;
};

struct UpdateCheckAlert {
    // Shows one modal alert and answers the index of the button chosen.
    using Show = std::function<asio::awaitable<int>(const std::string& title, const std::string& body,
                                                    const std::vector<std::string>& buttons)>;

    static constexpr double pollSeconds = 0.25;
    static constexpr int pollRounds = 120;

    // True exactly when the alert offers to install and the first button was chosen.
    static asio::awaitable<bool> show(Show present, UpdateCheckWords words);
    static asio::awaitable<void> run(AppUpdater& updater, std::string appName, std::string restartWords,
                                     platform::Clock& clock, Show present);
};

}  // namespace velto::kit
