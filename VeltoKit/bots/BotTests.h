#pragma once
// Whether a bot is ready on each of the user's computers, as the hub last tested it, and the two hub
// actions that read the results and test again on one computer.

#include <optional>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/connection/HubFailure.h"
#include "VeltoKit/foundation/BotID.h"
#include "VeltoKit/foundation/BotTestRan.h"
#include "VeltoKit/foundation/StatusWord.h"

namespace velto::kit {

class HubAPI;

enum class BotCheckOutcome { pass, fail, unknown, attention };
enum class BotProof { yes, no, unknown };
std::string word(BotCheckOutcome outcome);
std::string word(BotProof proof);

struct BotCheck {
    std::string code;
    std::string level;  // "error", "warn", "info" or another word (passed)
    std::string message;
    std::optional<std::string> hint;
    std::optional<std::string> words;
    std::optional<std::string> detail;
    std::optional<std::string> action;

    std::string id() const { return code + message; }
    bool isProblem() const { return level == "error"; }
    bool isWarning() const { return level == "warn"; }
    BotCheckOutcome outcome() const;

    static BotCheck read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const BotCheck&) const = default;
};

struct BotTest {
    std::string status;
    platform::Date at;
    std::vector<BotCheck> checks;

    std::string words() const;
    StatusWord look() const;
    bool isWarning() const { return status == "warn"; }

    static BotTest read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const BotTest&) const = default;
};

struct BotComputerTest {
    std::string machine;
    bool online = false;
    std::optional<std::string> version;
    std::optional<BotTest> test;
    std::optional<std::string> problem;
    std::optional<std::string> engine;

    std::optional<std::string> versionShown() const;
    BotProof installed() const;
    BotProof signedIn() const;
    // Proved unable when its program is missing; proved able only by a chat that opened.
    BotProof canRun() const;

    static BotComputerTest read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const BotComputerTest&) const = default;
};

// The reply of both actions; one computer that doesn't read fails it.
struct BotTests {
    std::string bot;
    std::vector<BotComputerTest> computers;
    std::optional<BotTestRan> ran;

    static BotTests read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const BotTests&) const = default;
};

// "bot.tests": the last results.
asio::awaitable<platform::Result<BotTests, HubFailure>> botTests(HubAPI& api, BotID bot);
// "bot.test": tests again on one computer (up to 90 s).
asio::awaitable<platform::Result<BotTests, HubFailure>> runBotTest(HubAPI& api, BotID bot, std::string computer);

}  // namespace velto::kit
