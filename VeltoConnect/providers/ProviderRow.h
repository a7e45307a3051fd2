#pragma once
// One provider's row on the providers screen: its stage, words, tone, button, two-step progress and
// details, worked out from the agents' line, this application's install run and the user's choice.
// Pure: it changes nothing.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "VeltoConnect/connect/Tone.h"
#include "VeltoConnect/providers/BotLine.h"
#include "VeltoConnect/providers/ProviderSetup.h"

namespace velto::connect {

enum class ProviderStage { start, installing, confirming, readying, signIn, signingIn, ready, looking, failed, unsure, unused };

std::string_view name(ProviderStage stage);
// Installing, confirming, readying, signing in or looking: a spinner, and the controls held still.
bool isWorking(ProviderStage stage);

struct ProviderRow {
    struct Steps {
        bool getDone = false;
        bool signInNow = false;
        bool operator==(const Steps&) const = default;
    };

    // The words of the sign-in stages while something runs.
    static constexpr std::string_view signingInLine = "Signing in…";

    std::string id;
    std::string name;
    std::string blurb;
    ProviderStage stage = ProviderStage::start;
    std::string line;
    Tone tone = Tone::faint;
    std::optional<std::string> action;
    std::optional<Steps> steps;
    std::optional<std::string> doing;
    std::optional<std::string> quiet;
    std::optional<std::string> command;
    std::optional<std::string> output;
    ProviderChoice choice = ProviderChoice::ownCopy;
    std::optional<std::string> caption;
    bool cleanChoice = false;
    std::optional<bool> used;
    std::optional<TerminalState> terminal;

    static ProviderRow make(const BotLine& line, const std::optional<ProviderRun>& run, platform::Date now,
                            bool checking, const ProviderContext& context);
    static bool anyReady(const std::vector<ProviderRow>& rows);
    static std::optional<std::string> maker(std::string_view id);
    // The line has an own-copy record, or no home record at all.
    static bool offersOwnCopy(const std::optional<ConnectState::Own>& own, const std::optional<ConnectState::Home>& home);
    void addCaption(const BotLine& line, const ProviderContext& context, bool existingKnown);

    bool operator==(const ProviderRow&) const = default;
};

}  // namespace velto::connect
