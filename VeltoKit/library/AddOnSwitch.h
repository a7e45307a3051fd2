#pragma once
// Switching a skill or connected tool on or off in one of the three assistants' apps, or copying a
// connected tool into an app that lacks it: what can be offered, the request and question, and the two
// hub actions (a preview with the planned file edit, then the switch itself).

#include <asio/awaitable.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/connection/HubFailure.h"
#include "VeltoKit/foundation/SwitchState.h"
#include "VeltoKit/library/AddOnApp.h"

namespace velto::kit {

class HubAPI;

// What can be done with one add-on in one app.
struct SwitchOffer {
    enum class Kind { toggle, copy, none };
    Kind kind = Kind::none;
    bool on = false;            // toggle: whether it is on there now
    std::string name;           // toggle: its name in the app; copy: its name in `from`
    std::optional<AddOnApp> from;  // copy
    std::string reason;         // none: why nothing can be switched

    static SwitchOffer toggle(bool on, std::string name) { return {Kind::toggle, on, std::move(name), {}, {}}; }
    static SwitchOffer copy(AddOnApp from, std::string name) { return {Kind::copy, false, std::move(name), std::move(from), {}}; }
    static SwitchOffer nothing(std::string why) { return {Kind::none, false, {}, {}, std::move(why)}; }

    bool isOn() const { return kind == Kind::toggle && on; }
    bool canSwitch() const { return kind != Kind::none; }
    std::optional<std::string> why() const { return kind == Kind::none ? std::optional(reason) : std::nullopt; }
    bool operator==(const SwitchOffer&) const = default;
};

// The request of both actions; "from" only for a copy.
struct AddOnSwitchRequest {
    struct Source {
        std::string bot;
        std::string name;
        bool operator==(const Source&) const = default;
    };

    std::string bot;  // the app's identifier
    std::string kind;
    std::string name;
    bool on = false;
    std::optional<Source> from;

    static AddOnSwitchRequest make(const AddOnApp& app, std::string kind, std::string name, bool on,
                                   const std::optional<std::pair<AddOnApp, std::string>>& from = std::nullopt);
    platform::json::Ordered toJson() const;
    bool operator==(const AddOnSwitchRequest&) const = default;
};

// The input of "addon.switch": the request's keys, then "hash" and "clientId", in one flat object.
struct SwitchInput {
    AddOnSwitchRequest request;
    std::string hash;
    std::string clientId;

    platform::json::Ordered toJson() const;
};

// The planned change; a plan without a readable "hash" doesn't read.
struct SwitchPlan {
    std::string file;
    std::vector<SwitchHunk> hunks;
    std::string hash;
    std::string pickup;
    std::optional<std::string> then;
    std::vector<std::string> notes;

    static SwitchPlan read(const platform::json::Obj& o);
    bool operator==(const SwitchPlan&) const = default;
};

struct SwitchAnswer {
    SwitchState state = SwitchState::unknown;
    std::string detail;
    std::optional<SwitchPlan> plan;

    static SwitchAnswer read(const platform::json::Obj& o);
    bool operator==(const SwitchAnswer&) const = default;
};

// A connected tool a built-in app lacks and another built-in app has.
struct MissingServer {
    status::AddOn addOn;
    AddOnApp target;
    AddOnApp source;

    // The add-on's id, a blank and the target's identifier.
    std::string id() const { return addOn.id() + " " + target.rawValue; }
    bool operator==(const MissingServer&) const = default;
};

// Skills and connected tools switch.
bool switches(const status::AddOn& addOn);
std::optional<std::string> nameIn(const status::AddOn& addOn, const AddOnApp& app);
// The first other built-in app that names it and has it on, else the first that names it.
std::optional<AddOnApp> sourceFor(const status::AddOn& addOn, const AddOnApp& target);
SwitchOffer offer(const status::AddOn& addOn, const AddOnApp& app);
// None when the offer can't give the wanted state (or already is in it).
std::optional<AddOnSwitchRequest> switchRequest(const status::AddOn& addOn, const AddOnApp& app, bool on);
std::string switchQuestion(const status::AddOn& addOn, const AddOnApp& app, bool on);
// By the target's place among the built-in apps, then by lowered name in code-point order.
std::vector<MissingServer> missingServers(const std::vector<status::AddOn>& addOns);
// The add-ons of the kind the app has or names: those it has first, then by lowered name.
std::vector<status::AddOn> held(const AddOnApp& app, std::string_view kind, const std::vector<status::AddOn>& addOns);

// "addon.preview" with the request.
asio::awaitable<platform::Result<SwitchAnswer, HubFailure>> previewSwitch(HubAPI& api, AddOnSwitchRequest request);
// "addon.switch" with the plan's hash and the caller's client id, which a retry of the same switch reuses.
asio::awaitable<platform::Result<SwitchAnswer, HubFailure>> switchAddOn(HubAPI& api, AddOnSwitchRequest request,
                                                                      std::string hash, std::string clientId);

}  // namespace velto::kit
