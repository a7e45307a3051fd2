#pragma once
// Bringing a bot in: what the hub found in a provider's own folders (skills, rules files, tools, apps),
// what would happen to each, and bringing the chosen ones in; adding one of its tools to the home
// library. The kit shows what the hub found and sends back only (kind, name) pairs, never a path.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/dispatch/Awaitable.h"
#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/connection/HubFailure.h"
#include "VeltoKit/library/ImportEntry.h"
#include "VeltoKit/library/ImportReceipt.h"

namespace velto::kit {

class HubAPI;

struct BotImportItem {
    std::string kind = "skill";
    std::string name;
    std::string state = "new";  // "new", "same", "differs", "secret", "blocked"; another word is new
    std::string detail;
    std::string preview;
    bool secrets = false;
    std::optional<std::string> title;
    std::optional<std::string> place;  // "where"
    std::optional<std::string> hint;
    std::optional<std::string> category;
    std::vector<std::string> warnings;
    bool startsOff = false;
    std::optional<std::string> secretWhy;

    // Only "name" is needed; anything else missing or odd takes its default.
    static BotImportItem read(const platform::json::Obj& o);
    bool operator==(const BotImportItem&) const = default;
};

struct BotImportPreview {
    std::string state = "failed";
    std::string detail;
    std::string bot;
    std::optional<std::string> computer;
    std::vector<std::string> from;
    std::vector<BotImportItem> items;  // rows that don't read are dropped
    bool linked = false;  // the bot reads its rules files where they are

    bool ok() const { return state == "done"; }
    static BotImportPreview read(const platform::json::Obj& o);
    bool operator==(const BotImportPreview&) const = default;
};

struct BotImportApplied {
    struct Copied {
        std::string kind;
        std::string name;
        static Copied read(const platform::json::Obj& o);
        bool operator==(const Copied&) const = default;
    };
    struct Skipped {
        std::string kind;
        std::string name;
        std::string why;
        static Skipped read(const platform::json::Obj& o);
        bool operator==(const Skipped&) const = default;
    };

    std::string state = "unknown";
    std::string detail;
    std::vector<Copied> copied;
    std::vector<Skipped> skipped;

    static BotImportApplied read(const platform::json::Obj& o);
    bool operator==(const BotImportApplied&) const = default;
};

using NewClientId = std::function<std::string()>;

// "bot.import.preview" (60 s): {"bot", "computer"?}.
platform::Awaitable<platform::Result<BotImportPreview, HubFailure>> previewBotImport(
    HubAPI& api, std::string bot, std::optional<std::string> computer);
// "bot.import.apply" (120 s): {"bot", "computer"?, "items": [{"kind", "name"}], "includeSecrets",
// "clientId"}, with a new client id each call (a random UUID unless `newId` gives one).
platform::Awaitable<platform::Result<BotImportApplied, HubFailure>> applyBotImport(
    HubAPI& api, std::string bot, std::optional<std::string> computer,
    std::vector<std::pair<std::string, std::string>> items, bool includeSecrets, NewClientId newId = {});
// "tool.add": {"server", "bot", "computer"?, "clientId"}, a new client id each call; the reply is not read.
platform::Awaitable<platform::Result<platform::Done, HubFailure>> addToolToLibrary(
    HubAPI& api, std::string server, std::string from, std::optional<std::string> computer, NewClientId newId = {});

// The text a name is looked up by in the home library: its plain name as a skill's, lower-cased, letters
// and numbers only (of any script).
std::string importKey(std::string_view name);
// What the import list shows for a found thing, for the bot named `botName`; `inLibrary` holds the keys of
// what the home library has.
ImportEntry importEntry(const BotImportItem& item, std::string_view botName, bool linked,
                        const std::set<std::string>& inLibrary);
// The receipt line of an entry's outcome.
ImportReceipt::Line receiptLine(const ImportEntry& entry, ImportReceipt::Result result, std::string why);

}  // namespace velto::kit
