#pragma once
// A Hermes job as the user edits it, with what is wrong with it, and the inputs and calls of the hub's
// actions on Hermes jobs. The calls send their action with the client's own time limit; the caller
// gives the clientId and sends the same one again when it repeats a change.

#include <optional>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>

#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/foundation/Bot.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/routines/HermesCronList.h"
#include "VeltoKit/routines/RoutineChoices.h"

namespace velto::kit {

struct HermesCronDraft {
    // The job being changed; none for a new one. Fixed when the draft is made.
    std::optional<HermesCronJob> original;
    std::optional<std::string> machine;
    std::string profile;
    std::string name;
    // In the user's words ("every 2h").
    std::string schedule;
    std::string prompt;
    HermesDelivery delivery = HermesDelivery::Case::botChat;
    // A file in Hermes's scripts folder; empty for none.
    std::string script;
    // The script runs alone, without waking the agent.
    bool checkOnly = false;
    std::string model;
    std::string effort;
    std::optional<bool> catchUp;
    // A new job is made switched off.
    bool startOff = false;

    HermesCronDraft(std::string profile, std::optional<std::string> machine);
    explicit HermesCronDraft(const HermesCronJob& job);

    // The efforts Hermes takes, in order.
    static const std::vector<std::string>& efforts();

    bool isNew() const { return !original; }
    // Saving moves the job to another profile's bot.
    bool moves() const { return original && original->profile != profile; }
    // The first thing wrong with the draft; none when it can be saved.
    std::optional<std::string> problem() const;

    // What the job's bot offers: its own bot's (Hermes's for a new job), else the first Hermes bot's.
    RoutineChoices choices(const std::vector<Bot>& bots) const;
    // The model and effort in one line.
    std::string choiceWords() const;

    bool operator==(const HermesCronDraft&) const = default;
};

namespace HermesCronInput {

// The input of "hermes.cron.save".
struct Save {
    std::optional<std::string> machine;
    std::string profile;
    std::optional<std::string> jobId;
    std::optional<std::string> moveTo;
    std::string name;
    std::string schedule;
    std::optional<std::string> prompt;
    std::string deliver;
    std::optional<std::string> script;
    bool noAgent = false;
    std::optional<std::string> model;
    std::optional<std::string> effort;
    std::optional<bool> catchUp;
    std::optional<bool> paused;
    std::string clientId;

    // An edit sends the job's present profile, the new one in `moveTo`, and its prompt only when changed.
    Save(const HermesCronDraft& draft, std::string clientId);
    // In field order; none is left out or written as null, key by key as the hub expects.
    platform::json::Ordered toJson() const;

    bool operator==(const Save&) const = default;
};

}  // namespace HermesCronInput

template <class T>
using HermesCronCall = asio::awaitable<platform::Result<T, HubFailure>>;

HermesCronCall<HermesCronResult> saveHermesCron(HubAPI& api, const HermesCronDraft& draft, std::string clientId);
HermesCronCall<HermesCronResult> switchHermesCron(HubAPI& api, const HermesCronJob& job, bool on, std::string clientId);
HermesCronCall<HermesCronResult> runHermesCron(HubAPI& api, const HermesCronJob& job, std::string clientId);
HermesCronCall<HermesCronResult> removeHermesCron(HubAPI& api, const HermesCronJob& job, std::string clientId);

}  // namespace velto::kit
