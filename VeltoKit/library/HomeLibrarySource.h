#pragma once
// The kit's client of the hub's home library of skills and connectors: each operation sends one named
// action and reads its reply. On a hub of an older build, which has no home library, the two list calls
// read the older skills and tools libraries instead and give the same records; giving, taking and a tool's
// level then go through the older actions, and every other operation fails at once without asking.
//
// Changes send a new client id each time, so a caller's retry after a time-out is a new request.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>

#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/foundation/BotToolLevel.h"
#include "VeltoKit/library/ConnectorCall.h"
#include "VeltoKit/library/HomeConnectors.h"
#include "VeltoKit/library/HomeLibraryContract.h"
#include "VeltoKit/library/HomeLibraryError.h"
#include "VeltoKit/library/HomeSkills.h"
#include "VeltoKit/library/NewConnector.h"
#include "VeltoKit/library/Reach.h"

namespace velto::kit {

class HubAPI;

class HomeLibrarySource {
public:
    template <class T>
    using Call = asio::awaitable<platform::Result<T, HomeLibraryFailure>>;
    using Text = std::optional<std::string>;

    // What the hub said to a change. Reading never fails: a list of a give's answers gives their words
    // (none for no answers) and whether any failed; an object its "detail" text and whether its "state"
    // is exactly "failed" or "unknown"; anything else says nothing and didn't fail.
    struct Said {
        std::optional<std::string> detail;
        bool failed = false;

        static Said read(const platform::json::Val& v);
        bool operator==(const Said&) const = default;
    };

    // The answer to adding a connector: where to sign in, if the connector asks for it. Never fails to
    // read: anything but a readable "signIn" object gives none.
    struct Added {
        std::optional<SignInStart> signIn;

        static Added read(const platform::json::Val& v);
        bool operator==(const Added&) const = default;
    };

    // The recent calls of the connectors; one call that doesn't read fails the reply.
    struct CallsReply {
        std::vector<ConnectorCall> calls;

        static CallsReply read(const platform::json::Obj& o);
        bool operator==(const CallsReply&) const = default;
    };

    // Calls go to `api`, which must outlive every call; what the hub offers is learned in `contract`.
    explicit HomeLibrarySource(HubAPI& api, HomeLibraryContract& contract = HomeLibraryContract::shared())
        : api_(&api), contract_(&contract) {}

    // The list calls learn whether the hub has the home library: without it they give the older libraries
    // in the same records, asking the home library again at the first call more than a minute later.
    Call<HomeSkills> skills();
    Call<HomeConnectors> connectors();

    Call<SkillBody> skillBody(std::string id, std::optional<std::int64_t> version = std::nullopt);
    // The hub's word on each change is given back: a "failed" or "unknown" state reaches the caller.
    Call<Said> saveSkill(Text id, std::string name, std::string description, std::string body,
                         std::vector<SkillBody::File> files);
    Call<Said> revertSkill(std::string id, std::int64_t version);
    // `source` is what the source's prompt asks for: a bot's folder, a repository, an address or an archive.
    Call<Said> importSkill(SkillImportSource from, std::string source, Text bot = std::nullopt,
                           Text computer = std::nullopt, Text fileName = std::nullopt, Text id = std::nullopt);
    Call<Said> deleteSkill(std::string id);
    // Gives the skill to the bot, or takes it away.
    Call<Said> assignSkill(std::string id, std::string bot, bool on);
    Call<Said> setSkillReach(std::string id, Reach reach);
    // Also puts the skill into the bot's own app, or takes it out.
    Call<Said> setAlsoInApp(std::string id, std::string bot, bool on);

    // Where to sign in when the new connector needs it. The connector's access key goes into this one
    // request's body and nowhere else.
    Call<std::optional<SignInStart>> addConnector(NewConnector connector);
    Call<SignInStart> signIn(std::string id);
    Call<Said> assignConnector(std::string id, std::string bot, bool on);
    Call<Said> setConnectorReach(std::string id, Reach reach);
    // The level for every bot, or for one bot only.
    Call<Said> setToolLevel(std::string connector, std::string tool, BotToolLevel level, Text bot = std::nullopt);
    // The latest calls of one connector, or of every connector; at most `limit`.
    Call<std::vector<ConnectorCall>> calls(Text connector, std::int64_t limit);
    Call<Said> deleteConnector(std::string id);

private:
    HubAPI* api_;
    HomeLibraryContract* contract_;
};

}  // namespace velto::kit
