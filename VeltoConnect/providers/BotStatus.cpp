/*
 * Reduces a provider's record to one status through ordered checks, in which an earlier match
 * hides the later ones.
 */
#include "VeltoConnect/providers/BotStatus.h"

namespace velto::connect {

std::string_view name(BotStatus status) {
    switch (status) {
        case BotStatus::checking: return "checking";
        case BotStatus::ready: return "ready";
        case BotStatus::needsSignIn: return "needsSignIn";
        case BotStatus::notInstalled: return "notInstalled";
        case BotStatus::notSure: return "notSure";
        case BotStatus::unreadable: return "unreadable";
    }
    return "notSure";
}

BotStatus botStatus(const ConnectState::Bot& bot, bool asking, bool askingLong) {
    if (bot.problem && !bot.from) return BotStatus::unreadable;
    if (bot.checking == true) return askingLong ? BotStatus::notSure : BotStatus::checking;
    // A recheck that has waited too long no longer hides the record: with both flags set, the
    // proofs below decide.
    if (asking && !askingLong) return BotStatus::checking;
    if (bot.installed == Proof::no) return BotStatus::notInstalled;
    if (bot.signedIn == Proof::no) return BotStatus::needsSignIn;
    // Unknown proofs of installation or sign-in pass the two checks above, so ready still needs an
    // outright yes here.
    if (bot.proof != Proof::yes) return BotStatus::notSure;
    return BotStatus::ready;
}

}  // namespace velto::connect
