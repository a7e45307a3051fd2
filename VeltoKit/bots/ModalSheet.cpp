/*
 * Gives each sheet its text, finds a sheet by that text, and picks one when several flags are set.
 * The lookup walks the list from allModalSheets, so a sheet left out of that list could be written
 * as text but not read back.
 */
#include "VeltoKit/bots/ModalSheet.h"

namespace velto::kit {

const std::vector<ModalSheet>& allModalSheets() {
    static const std::vector<ModalSheet> all = {ModalSheet::review, ModalSheet::archived, ModalSheet::addProject,
                                                ModalSheet::newBot, ModalSheet::newGroup};
    return all;
}

std::string_view rawValue(ModalSheet sheet) {
    switch (sheet) {
        case ModalSheet::review: return "review";
        case ModalSheet::archived: return "archived";
        case ModalSheet::addProject: return "addProject";
        case ModalSheet::newBot: return "newBot";
        case ModalSheet::newGroup: return "newGroup";
    }
    return "review";
}

std::optional<ModalSheet> modalSheet(std::string_view raw) {
    for (ModalSheet s : allModalSheets())
        if (rawValue(s) == raw) return s;
    return std::nullopt;
}

// All five parameters are bools, and review comes last though it is checked first. With archived
// and review both true the answer is review.
std::optional<ModalSheet> currentSheet(bool archived, bool addProject, bool newBot, bool newGroup, bool review) {
    if (review) return ModalSheet::review;
    if (archived) return ModalSheet::archived;
    if (addProject) return ModalSheet::addProject;
    if (newBot) return ModalSheet::newBot;
    if (newGroup) return ModalSheet::newGroup;
    return std::nullopt;
}

}  // namespace velto::kit
