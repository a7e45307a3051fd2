/*
 * Chooses an alert's sound by its kind alone, through one switch for the rules' kinds and one for
 * a chat alert's. The two agree on the kinds they share, so a failed routine sounds the same
 * whichever type carries it.
 */
#include "VeltoKit/chat/AlertSound.h"

namespace velto::kit {

SoundKind soundKind(const AlertRules::Kind& kind) {
    using Case = AlertRules::Kind::Case;
    switch (kind.kind) {
        case Case::question:
        case Case::ask: return SoundKind::question;
        case Case::approval: return SoundKind::approval;
        case Case::failed:
        case Case::routineFailed: return SoundKind::failure;
        case Case::reply:
        case Case::handback:
        case Case::result:
        case Case::note: return SoundKind::report;
    }
    // Reached only by a value outside the enumeration; every named kind has returned above.
    return SoundKind::report;
}

SoundKind soundKind(const ChatAlert& alert) {
    switch (alert.kind) {
        case ChatAlert::Kind::failed:
        case ChatAlert::Kind::routineFailed: return SoundKind::failure;
        case ChatAlert::Kind::question: return SoundKind::question;
        case ChatAlert::Kind::finished:
        case ChatAlert::Kind::note:
        case ChatAlert::Kind::result: return SoundKind::report;
    }
    return SoundKind::report;
}

}  // namespace velto::kit
