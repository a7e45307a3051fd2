/*
 * Turns one reading of the agents' state into the values the panel draws. Panel::make() is the way
 * in: it settles the health first, because the line, the loudness of the last trouble and the
 * lists that get filled all follow from it. botLine() then joins each bot's reported state with
 * the user's switches and the progress of its set-up. The current time comes in with the facts, so
 * one panel is judged at a single moment, and nothing is kept between calls.
 */
#include "VeltoConnect/panel/Panel.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "Platform/foundation/Text.h"
#include "VeltoConnect/connect/AgoText.h"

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
    return "notChecked";
}

// The stamp is tested before the connection word, since agents that stopped may have left
// "connected" behind. A stamp 30 seconds old still counts; 31 seconds old, 31 seconds ahead or
// none at all means not running.
Health healthOf(const ConnectState& state, platform::Date now) {
    const auto& at = state.at;
    // Stale either way: agents that still run stamp a new state soon after a clock is set back, and ones
    // that stopped before it must not read as running for as long as the clock moved.
    if (!at || std::fabs((*at - now).count()) > 30) return Health::notRunning;
    const std::string& c = state.connection;
    if (c == "connected") return Health::online;
    if (c == "connecting") return Health::connecting;
    if (c == "pairing") return Health::waiting;
    if (c == "refused") return Health::removed;
    // The words are matched exactly, so an unknown or differently cased one ends here and is never
    // taken for a healthy connection.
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
    // The bot has a home but no copy of Velto's own. `used` below relies on this: it reads
    // *bot.home only once this is true, so the home is known to be there.
    line.existingOnly = !bot.own && bot.home.has_value();
    line.switchedOff = facts.off.contains(bot.id);
    line.home = bot.home;
    line.own = bot.own;
    line.lacks = bot.lacks;
    // A bot that isn't existingOnly always counts as used, and switching it off makes a ready one
    // read "Off". An existingOnly one must work linked, be switched on, and be either online or
    // picked. Mode "separate" with "linked" asked for, while waiting, is used if picked is true
    // and not if picked is unset.
    const bool used = !line.existingOnly ||
                      (effectiveMode(*bot.home) == "linked" &&
                       (health == Health::online || bot.home->picked == true) && !line.switchedOff);
    // The step, test, phase and skipped fields keep their defaults here. The status stays as
    // found, so anyChecking() counts an unused bot too.
    if (!used) {
        line.isOn = false;
        line.tone = Tone::faint;
        line.word = "Not used";
        line.unused = true;
    } else {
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
                // Says which sign-in is missing. With an own copy, mode "linked" and "separate"
                // asked for, the asked mode wins and the words name Velto's copy.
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
        // A phase or skip left over from setting up is ignored once the bot is ready.
        if (line.status != BotStatus::ready) {
            if (auto p = facts.steps.phases.find(bot.id); p != facts.steps.phases.end()) line.phase = p->second;
            line.skipped = facts.steps.skipped.contains(bot.id);
        }
    }
    // A ready bot shows only a problem, even if it has a detail; in the other statuses the detail
    // comes first and the problem fills in for it.
    line.detail = line.status == BotStatus::ready ? bot.problem : (bot.detail ? bot.detail : bot.problem);
    return line;
}

bool Panel::anyChecking() const {
    return std::any_of(bots.begin(), bots.end(), [](const BotLine& b) { return b.status == BotStatus::checking; });
}

// `attention` matters only while online; the other healths have one fixed answer each.
StatusWord healthStatus(Health health, bool attention) {
    switch (health) {
        case Health::online: return attention ? StatusWord{"Needs attention", Tone::attention} : StatusWord{"Running", Tone::good};
        case Health::connecting: return {"Connecting", Tone::live};
        case Health::waiting: return {"Needs attention", Tone::attention};
        case Health::removed: return {"Needs attention", Tone::bad};
        case Health::notRunning: return {"Needs attention", Tone::bad};
        case Health::notSetUp: return {"Not set up", Tone::faint};
        case Health::notChecked: return {"Needs attention", Tone::attention};
    }
    return {"Needs attention", Tone::attention};
}

namespace {

// "Last heard " and how long ago, or the words for never.
std::string heardLine(Health health, const ConnectState& s, platform::Date now) {
    switch (health) {
        case Health::waiting: return "This computer isn't approved yet";
        case Health::removed: return "Velto turned off this computer's access";
        case Health::notRunning:
            // Counts from the stamp of the state itself, while the default case counts from the
            // last contact. With the 30 seconds in healthOf(), a stamp ahead of the clock gets
            // here only when it is further ahead than that.
            if (const auto& at = s.at) {
                // "Just now" would be untrue of a state stamped in this clock's future.
                if (*at > now) return "Velto on this computer has stopped. Its last word is dated ahead of this computer's clock";
                return "Velto on this computer has stopped. Last heard " + agoText(*at, now);
            }
            return "Velto on this computer has stopped";
        default:
            if (const auto& contact = s.lastContact) return "Last heard " + agoText(*contact, now);
            return "Hasn't reached Velto yet";
    }
}

// The address when its scheme, in any case, is http or https and something follows it.
std::optional<std::string> webAddress(const std::string& text) {
    auto colon = text.find("://");
    if (colon == std::string::npos || colon + 3 >= text.size()) return std::nullopt;
    const std::string scheme = platform::asciiLowercased(text.substr(0, colon));
    if (scheme != "http" && scheme != "https") return std::nullopt;
    // A blank or control character anywhere refuses the whole text. The unsigned type matters: as
    // negative chars, the bytes of non-ASCII letters would compare below a space and be refused
    // too.
    for (unsigned char c : text)
        if (c <= ' ' || c == 0x7f) return std::nullopt;
    return text;
}

}  // namespace

Panel Panel::make(const Reading& reading, const PanelFacts& facts) {
    Panel panel;
    // No file gives the panel its defaults, which is not the same as a file that can't be read,
    // reported just below.
    if (reading.isNoFile()) return panel;
    const ConnectState* s = reading.stateIfAny();
    if (!s) {
        panel.health = Health::notChecked;
        panel.line = "Couldn't read this computer's status";
        return panel;
    }
    panel.health = healthOf(*s, facts.now);
    panel.line = heardLine(panel.health, *s, facts.now);
    if (!s->machine.empty()) panel.name = s->machine;
    panel.hub = webAddress(s->hub);
    if (s->lastError) {
        Trouble trouble;
        // Known problems get their own words; for others the agents' text is shown as it came.
        trouble.text = providerProblemText(s->lastError->text, "Velto on this computer").value_or(s->lastError->text);
        if (const auto& at = s->lastError->at) trouble.ago = agoText(*at, facts.now);
        trouble.loud = panel.health != Health::online;
        panel.trouble = std::move(trouble);
    }
    // While waiting, only the bots and the code are filled, without running work or shares. When
    // not running, all the lists stay empty, as a stale state can't vouch for them; the line and
    // the last trouble are still set.
    switch (panel.health) {
        case Health::waiting:
            for (const auto& bot : s->bots) panel.bots.push_back(botLine(bot, panel.health, facts));
            panel.code = codeToApprove(s->pairing, facts.now);
            break;
        case Health::notRunning: break;
        default:
            for (const auto& bot : s->bots) panel.bots.push_back(botLine(bot, panel.health, facts));
            for (const auto& r : s->running) panel.running.push_back(r.name);
            panel.shares = shareRows(s->features, facts.off);
            break;
    }
    return panel;
}

}  // namespace velto::connect
