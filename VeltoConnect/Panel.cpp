/*
 * Turns the last reading of the state and the panel's own facts into plain values for display.
 * Panel::make() judges the health first and passes it to botLine(), which builds one line per bot;
 * a missing or stale state ends early without lines. The current time comes in with the facts, so
 * equal input gives an equal panel.
 */
#include "VeltoConnect/Panel.h"

#include <algorithm>
#include <cmath>

#include "VeltoConnect/PanelWords.h"

namespace velto::connect {

std::string_view name(Health health) {
    switch (health) {
        case Health::online: return "online";
        case Health::connecting: return "connecting";
        case Health::waiting: return "waiting";
        case Health::removed: return "removed";
        case Health::notRunning: return "notRunning";
        case Health::notSetUp: return "notSetUp";
        case Health::notChecked: return "notChecked";
    }
    // Reached for a value that no case names. Leaving out a default lets the compiler warn about
    // an enumerator missing above.
    return "notChecked";
}

Health healthOf(const ConnectState& state, platform::Date now) {
    auto at = isoDate(state.at);
    // The age is tested before the connection, since an old file may still say "connected". A time
    // up to 30 s away in either direction passes; 31 s, or a date that can't be parsed, means
    // notRunning.
    if (!at || std::fabs((*at - now).count()) > 30) return Health::notRunning;
    const std::string& c = state.connection;
    if (c == "connected") return Health::online;
    if (c == "connecting") return Health::connecting;
    if (c == "pairing") return Health::waiting;
    if (c == "refused") return Health::removed;
    return Health::notChecked;
}

namespace {

// The mode the agents work by: the asked one when there is one.
std::string effectiveMode(const ConnectState::Home& home) { return home.asked.value_or(home.mode); }

}  // namespace

BotLine botLine(const ConnectState::Bot& bot, Health health, const PanelFacts& facts) {
    BotLine line;
    line.id = bot.id;
    line.name = bot.name;
    line.status = botStatus(bot, facts.steps.asking, facts.steps.askingLong);
    line.existingOnly = !bot.own && bot.home.has_value();
    line.switchedOff = facts.off.contains(bot.id);
    line.home = bot.home;
    line.own = bot.own;
    line.lacks = bot.lacks;
    // A bot with its own copy, or without a home, counts as used. An existing-only bot must be in
    // "linked" mode, not switched off, and either online or explicitly picked. So a linked bot
    // with no picked value reads "Not used" while connecting and becomes used once online.
    const bool used = !line.existingOnly ||
                      (effectiveMode(*bot.home) == "linked" &&
                       (health == Health::online || bot.home->picked == true) && !line.switchedOff);
    if (!used) {
        line.isOn = false;
        line.tone = Tone::faint;
        line.word = "Not used";
        line.unused = true;
    } else {
        // Off is possible here just for bots that aren't existing-only; a switched-off
        // existing-only bot already took the branch above.
        line.isOn = !line.switchedOff;
        line.step = setupStep(bot, line.status);
        line.test = bot.test;
        switch (line.status) {
            case BotStatus::checking:
                line.word = "Checking";
                line.tone = Tone::live;
                break;
            case BotStatus::ready:
                line.word = line.isOn ? "Ready" : "Off";
                line.tone = line.isOn ? Tone::good : Tone::faint;
                break;
            case BotStatus::needsSignIn:
                // The copy is named when the bot is an own one and has no home or works in
                // "separate" mode; an asked mode counts before the current one.
                line.word = bot.own && (!bot.home || effectiveMode(*bot.home) == "separate") ? "Velto's copy needs sign-in"
                                                                                          : "Needs sign-in";
                line.tone = Tone::attention;
                break;
            case BotStatus::notInstalled:
                line.word = "Not installed";
                line.tone = Tone::attention;
                break;
            case BotStatus::notSure:
                line.word = "Not sure";
                line.tone = Tone::faint;
                break;
            case BotStatus::unreadable:
                line.word = "Couldn't read";
                line.tone = Tone::attention;
                break;
        }
        // A phase or skip still recorded for a bot that is ready by now must not reach its line.
        if (line.status != BotStatus::ready) {
            if (auto p = facts.steps.phases.find(bot.id); p != facts.steps.phases.end()) line.phase = p->second;
            line.skipped = facts.steps.skipped.contains(bot.id);
        }
    }
    // A ready bot shows just its problem. Otherwise the detail comes first and the problem fills
    // in when there is none; unused lines follow this too.
    line.detail = line.status == BotStatus::ready ? bot.problem : (bot.detail ? bot.detail : bot.problem);
    return line;
}

bool Panel::anyChecking() const {
    return std::any_of(bots.begin(), bots.end(), [](const BotLine& b) { return b.status == BotStatus::checking; });
}

Panel Panel::make(const Reading& reading, const PanelFacts& facts) {
    Panel panel;
    // No file leaves the panel at its declared defaults, whereas a file that yields no state is
    // reported as notChecked below.
    if (reading.isNoFile()) return panel;
    const ConnectState* s = reading.stateIfAny();
    if (!s) {
        panel.health = Health::notChecked;
        return panel;
    }
    panel.health = healthOf(*s, facts.now);
    // The bots in a stale state are as old as the state itself, so none are listed.
    if (panel.health == Health::notRunning) return panel;
    for (const auto& bot : s->bots) panel.bots.push_back(botLine(bot, panel.health, facts));
    return panel;
}

}  // namespace velto::connect
