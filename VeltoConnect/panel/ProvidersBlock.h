#pragma once
// The panel's providers: one foldable block that counts the providers signed in, one line per provider
// with its dot, status word, switch, advice, sign-in card, buttons and details, and the ask to check them
// all again; and the line shown when Terminal couldn't open for a step.

#include <functional>
#include <optional>
#include <string>

#include "Platform/ui/Environment.h"
#include "Platform/ui/Node.h"
#include "Platform/ui/ViewState.h"
#include "VeltoConnect/look/CopiedMark.h"
#include "VeltoConnect/panel/Panel.h"
#include "VeltoConnect/providers/BotLine.h"
#include "VeltoConnect/providers/SetupStep.h"
#include "VeltoKit/problems/PlainProblem.h"

namespace velto::connect {

// What a provider line can ask of the central model.
struct ProviderActions {
    std::function<void(const SetupStep& step, const std::string& bot)> runStep;
    std::function<void(const std::string& bot)> skip;
    std::function<void(const std::string& bot)> unskip;
    std::function<void()> askRecheck;
    std::function<void(const std::string& bot, bool on)> setShared;
    // Picks the copy of the provider already on this computer.
    std::function<void(const std::string& bot)> useComputersCopy;
    // The card of a sign-in under way for the provider; empty when there is none.
    std::function<ui::Node(const BotLine& line)> signInCard;
};

// VELTO_DETAILS_OPEN=1 opens every line's details at first; a subtree may say so instead.
inline const ui::EnvKey<std::optional<bool>> detailsOpenOverride{"detailsOpen", std::nullopt};
bool detailsOpenAtFirst(const ui::ViewState& state);

// The Linked or Separate sentence of a provider's home, unless it gives its own reason.
std::string homeWords(const ConnectState::Home& home);

struct RecheckButton {
    static constexpr std::string_view viewName = "RecheckButton";
    bool checking = false;
    std::function<void()> action;
    ui::Node body() const;
};

// The buttons under a provider line.
struct Actions {
    static constexpr std::string_view viewName = "Actions";
    BotLine line;
    ProviderActions actions;
    // Opens the line's details.
    std::function<void()> openDetails;
    ui::Node body() const;
};

struct ConnectDetails {
    static constexpr std::string_view viewName = "ConnectDetails";
    BotLine line;
    // What "Copy for an AI" copies.
    kit::PlainProblem problem() const;
    ui::Node body() const;
};

struct BotLineView {
    static constexpr std::string_view viewName = "BotLineView";
    BotLine line;
    ProviderActions actions;
    ui::Node body(ui::ViewState& state) const;
};

struct BotsBlock {
    static constexpr std::string_view viewName = "BotsBlock";
    Panel panel;
    ProviderActions actions;
    // The step Terminal couldn't open, said under its provider's line (under the lines when that isn't one).
    std::optional<SetupStep> failedStep;
    std::string failedBot = {};

    bool allReady() const;
    // "Checking…" while any line checks, else how many of the lines are signed in.
    std::pair<std::string, Tone> summary() const;
    ui::Node body() const;
};

struct TerminalFailedLine {
    static constexpr std::string_view viewName = "TerminalFailedLine";
    std::optional<SetupStep> failedStep;
    ui::Node body(ui::ViewState& state) const;
};

}  // namespace velto::connect
