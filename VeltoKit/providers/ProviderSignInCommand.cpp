/*
 * Chooses the command that signs a provider in, from the text of the agents' state.json and the
 * hub's own command. The caller reads the file and passes its text in. A usable entry for the
 * provider decides by its mode; otherwise usesOwnCopy does.
 */
#include "VeltoKit/providers/ProviderSignInCommand.h"

#include <vector>

#include "Platform/foundation/Json.h"

namespace velto::kit {
namespace {

using platform::json::Obj;

// The part of the agents' state.json read here; every other key is ignored.
struct State {
    struct Step {
        std::string command;
        static Step read(const Obj& o) { return Step{o.required<std::string>("command")}; }
    };
    struct Setup {
        std::optional<Step> signIn;
        static Setup read(const Obj& o) { return Setup{o.optional<Step>("signIn")}; }
    };
    struct Home {
        std::string mode;
        // mode is required once home is present, so a home without it makes the state unreadable
        // and leaves the choice to usesOwnCopy.
        static Home read(const Obj& o) { return Home{o.required<std::string>("mode")}; }
    };
    struct Bot {
        std::string id;
        std::optional<Home> home;
        std::optional<Setup> setup;
        static Bot read(const Obj& o) {
            return Bot{o.required<std::string>("id"), o.optional<Home>("home"), o.optional<Setup>("setup")};
        }
    };
    std::vector<Bot> bots;
    static State read(const Obj& o) { return State{o.required<std::vector<Bot>>("bots")}; }
};

}  // namespace

std::string ProviderSignInCommand::stateFile(const VeltoPlaces& places) { return places.connect + "state.json"; }

ProviderSignInCommand::Choice ProviderSignInCommand::choose(std::string_view provider, bool usesOwnCopy,
                                                            const std::string& hubCommand,
                                                            const std::optional<std::string>& state) {
    if (state) {
        auto read = platform::json::decode<State>(*state);
        if (read) {
            for (const auto& bot : read->bots) {
                if (bot.id != provider) continue;
                // Only the first entry of the provider counts.
                const std::string mode = bot.home ? bot.home->mode : std::string();
                if (bot.home && mode == "separate") {
                    if (bot.setup && bot.setup->signIn && !bot.setup->signIn->command.empty())
                        return Choice::runCommand(bot.setup->signIn->command);
                    // The hub's command isn't offered here, because it would sign in the linked
                    // copy and not the separate one.
                    return Choice::folderUnknown();
                }
                if (bot.home && mode == "linked") return Choice::runCommand(hubCommand);
                // A missing home or another mode settles nothing, so the choice drops to the last
                // line without trying later entries of the same id.
                break;
            }
        }
    }
    // With no answer from the state, usesOwnCopy true gives no command and false gives the hub's.
    return usesOwnCopy ? Choice::folderUnknown() : Choice::runCommand(hubCommand);
}

}  // namespace velto::kit
