/*
 * Picks one computer out of a control view, sorts its power actions into allowed and undecided,
 * and turns that picture into the sentences under its buttons. The free function power() fills a
 * MachinePower; the const methods then work from its fields and their arguments alone. They meet
 * in notes(), where a wait reported by stateWords() hides what result() and why() would say.
 */
#include "VeltoKit/computers/MachinePower.h"

#include <algorithm>

namespace velto::kit {

namespace {

bool listsPower(const std::vector<PowerAction>& list, PowerAction action) {
    return std::find(list.begin(), list.end(), action) != list.end();
}

std::string_view powerWord(PowerAction action) {
    switch (action) {
    case PowerAction::sleep: return "sleep";
    case PowerAction::restartMac: return "restart";
    case PowerAction::shutDown: return "shut down";
    }
    // Reached only by a value outside the three enumerators.
    return "sleep";
}

std::string replyLine(std::int64_t busy) {
    if (busy == 1) return "1 reply is running on it and will drop.";
    return std::to_string(busy) + " replies are running on it and will drop.";
}

}  // namespace

std::optional<MachinePower> power(const ControlView& view, std::string_view id) {
    auto machine = std::find_if(view.machines.begin(), view.machines.end(),
                                [&](const ControlMachine& m) { return m.id == id; });
    if (machine == view.machines.end()) return std::nullopt;
    // With both lists empty the answer is none, even if an action is still open on the machine.
    if (machine->system.empty() && machine->systemUnknown.empty()) return std::nullopt;
    MachinePower out;
    out.machine = machine->id;
    for (PowerAction action : allPowerActions) {
        // An action named in both lists lands only in `actions`, and walking allPowerActions fixes
        // the order whatever order the lists have.
        if (listsPower(machine->system, action)) out.actions.push_back(action);
        else if (listsPower(machine->systemUnknown, action)) out.unknown.push_back(action);
    }
    out.reachable = machine->online;
    out.busy = machine->busy;
    // The first match wins for `open` and `latest`, so this counts on view.recent running newest
    // first. One entry can fill both: an open restart does.
    for (const auto& action : view.recent) {
        if (action.machine != id) continue;
        if (!out.open && action.isOpen()) out.open = action;
        if (!out.latest && action.power()) out.latest = action;
        if (out.open && out.latest) break;
    }
    return out;
}

std::optional<std::string> MachinePower::why(std::string_view machineLabel) const {
    if (reachable) {
        if (!open) return std::nullopt;
        return "Not heard back yet on how the last action went.";
    }
    return "Can't reach " + std::string(machineLabel) + " right now, so its buttons are off.";
}

std::optional<std::string> MachinePower::unknownLine(std::string_view machineLabel) const {
    if (unknown.empty()) return std::nullopt;
    std::string words;
    // Two words become "sleep or restart", three "sleep, restart or shut down".
    for (std::size_t i = 0; i < unknown.size(); ++i) {
        if (i > 0) words += i + 1 == unknown.size() ? " or " : ", ";
        words += powerWord(unknown[i]);
    }
    return "Not sure whether " + std::string(machineLabel) + " can " + words + " from here. Its last check didn't finish.";
}

std::vector<std::string> MachinePower::warning(PowerAction action) const {
    // The qualifier is needed because the member of the same name hides the free function.
    std::vector<std::string> out{std::string(kit::warning(action))};
    if (busy > 0) out.push_back(replyLine(busy));
    return out;
}

std::optional<std::string> MachinePower::stateWords(std::optional<PowerAction> asking) const {
    if (asking) return std::string(kit::working(*asking));
    if (!open) return std::nullopt;
    // The open action can be of another kind, such as a job switch; it has no power action and
    // gets the general sentence.
    if (auto action = open->power()) return std::string(kit::working(*action));
    return "Not heard back yet on how the last action went.";
}

std::optional<ControlOutcome> MachinePower::result(double within, platform::Date now) const {
    if (!latest || latest->isOpen()) return std::nullopt;
    auto action = latest->power();
    if (!action) return std::nullopt;
    const auto& moment = latest->finishedAt ? latest->finishedAt : latest->at;
    // The limit is exclusive: with 600, an action that ended 599 seconds ago counts and one at 600
    // doesn't. A moment later than `now` gives a negative age and counts too.
    if (!moment || !((now - *moment).count() < within)) return std::nullopt;
    ControlOutcome outcome = latest->outcome();
    if (latest->state == ControlState::done && !latest->detail.empty()) outcome.words = latest->detail;
    outcome.words = std::string(title(*action)) + ": " + outcome.words;
    return outcome;
}

std::vector<PowerNote> MachinePower::notes(std::optional<PowerAction> asking, std::string_view machineLabel,
                                           platform::Date now) const {
    std::vector<PowerNote> out;
    if (auto words = stateWords(asking)) {
        out.push_back(PowerNote{*words, StatusWord::working});
    } else {
        if (auto done = result(600, now)) {
            std::optional<StatusWord> status = done->status;
            // A good result is shown without a status; other statuses stay on the note.
            if (status == StatusWord::online) status.reset();
            out.push_back(PowerNote{done->words, status});
        }
        // An open action has already made stateWords() answer, so here why() can only add the
        // sentence about an unreachable machine.
        if (auto sentence = why(machineLabel)) out.push_back(PowerNote{*sentence, std::nullopt});
    }
    if (auto line = unknownLine(machineLabel)) out.push_back(PowerNote{*line, std::nullopt});
    return out;
}

}  // namespace velto::kit
