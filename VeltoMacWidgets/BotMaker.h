#pragma once
// The state of a maker screen, as the extension declares it; nothing in the extension makes or reads one.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "VeltoKit/bots/BotDraft.h"
#include "VeltoKit/foundation/Bot.h"
#include "VeltoKit/foundation/BotID.h"

namespace velto::kit {
class HubAPI;
}  // namespace velto::kit

namespace velto::widgets {

// Whether the bot answered its greeting.
struct BotHelloState {
    struct Works {
        std::string text;
        bool operator==(const Works&) const = default;
    };
    struct Failed {
        std::string text;
        bool operator==(const Failed&) const = default;
    };
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    struct Saying {
        bool operator==(const Saying&) const = default;
    };

    std::variant<Works, Failed, Idle, Saying> value = Idle{};
    bool operator==(const BotHelloState&) const;
};

// Main loop only.
struct BotMakerModel {
    std::shared_ptr<kit::HubAPI> api;
    bool showing = false;
    kit::BotDraft draft;
    std::optional<std::string> editing;
    std::optional<std::string> madeID;
    std::optional<std::string> problem;
    bool working = false;
    bool closing = false;
    bool removeFailed = false;
    bool confirmingRemove = false;
    std::optional<std::vector<kit::Bot>> providers;
    std::string attempt;
    bool picking = false;
    std::string describing;
    bool writing = false;
    std::optional<std::string> writeNote;
    BotHelloState hello;
    bool wasDraft = false;
    std::string startedProvider;
    std::function<void(std::optional<kit::BotID>)> onChanged;
};

}  // namespace velto::widgets
