/*
 * Sorts hub tools into titled sections and works out which permission level applies to a bot. The
 * section follows from the first word of the tool's action. A tool carries one level for every bot
 * plus a list of bots' own levels, and levelFor combines the two by comparing case-folded names.
 * Reading is lenient for all but the action, so one odd value doesn't lose the whole tool.
 */
#include "VeltoKit/bots/BotTool.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "Platform/foundation/Json.h"

namespace velto::kit {

// Built once, on the first call. Both the sections and botToolGroup() walk this list, so a group
// left out of it would have no section and its raw value wouldn't be recognised.
const std::vector<BotToolGroup>& allBotToolGroups() {
    static const std::vector<BotToolGroup> all = {BotToolGroup::chats,     BotToolGroup::plans, BotToolGroup::tasks,
                                                  BotToolGroup::asking,    BotToolGroup::computers,
                                                  BotToolGroup::notes,     BotToolGroup::other};
    return all;
}

std::string_view rawValue(BotToolGroup group) {
    switch (group) {
        case BotToolGroup::chats: return "chats";
        case BotToolGroup::plans: return "plans";
        case BotToolGroup::tasks: return "tasks";
        case BotToolGroup::asking: return "asking";
        case BotToolGroup::computers: return "computers";
        case BotToolGroup::notes: return "notes";
        // Leaves the switch so that this group and a value outside the enum share the return
        // below.
        case BotToolGroup::other: break;
    }
    return "other";
}

std::string_view title(BotToolGroup group) {
    switch (group) {
        case BotToolGroup::chats: return "Chats";
        case BotToolGroup::plans: return "Plans";
        case BotToolGroup::tasks: return "Tasks";
        case BotToolGroup::asking: return "Asking you";
        case BotToolGroup::computers: return "Devices";
        case BotToolGroup::notes: return "Notes from jobs";
        case BotToolGroup::other: break;
    }
    return "Other";
}

std::string_view symbol(BotToolGroup group) {
    switch (group) {
        case BotToolGroup::chats: return "bubble.left.and.bubble.right";
        case BotToolGroup::plans: return "checklist";
        case BotToolGroup::tasks: return "checkmark.circle";
        case BotToolGroup::asking: return "hand.raised";
        case BotToolGroup::computers: return "desktopcomputer";
        case BotToolGroup::notes: return "note.text";
        case BotToolGroup::other: break;
    }
    return "wrench.and.screwdriver";
}

std::optional<BotToolGroup> botToolGroup(std::string_view raw) {
    for (BotToolGroup g : allBotToolGroups())
        if (rawValue(g) == raw) return g;
    return std::nullopt;
}

// Finds the first non-empty piece between dots. "chat.send" gives "chat"; for "..task.add" the
// empty pieces at 0 and 1 are skipped and positions 2 to 5 give "task". An empty action, or one of
// dots alone, leaves the word empty and ends up in `other`.
BotToolGroup botToolGroupOf(std::string_view action) {
    std::string_view first;
    for (size_t from = 0; from <= action.size();) {
        size_t dot = action.find('.', from);
        if (dot == std::string_view::npos) dot = action.size();
        if (dot > from) {
            first = action.substr(from, dot - from);
            break;
        }
        // With no dot left, this steps past the end of the text and stops the loop.
        from = dot + 1;
    }
    if (first == "chat") return BotToolGroup::chats;
    if (first == "plan" || first == "project") return BotToolGroup::plans;
    if (first == "task") return BotToolGroup::tasks;
    if (first == "approval" || first == "outside") return BotToolGroup::asking;
    if (first == "machine") return BotToolGroup::computers;
    if (first == "notice") return BotToolGroup::notes;
    return BotToolGroup::other;
}

// Uses Unicode case folding, so letters outside ASCII match too, and "STRASSE" equals "straße".
// Nothing is normalized: an accented letter stored as one code point differs from the same letter
// stored as two.
bool sameBotName(std::string_view a, std::string_view b) {
    auto folded = [](std::string_view s) {
        return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())))
            .foldCase(U_FOLD_CASE_DEFAULT);
    };
    return folded(a) == folded(b);
}

// Goes from the most to the least permissive. With canAllow false and canAsk true the result is
// ask, then off.
std::vector<BotToolLevel> BotTool::choices() const {
    std::vector<BotToolLevel> out;
    if (canAllow) out.push_back(BotToolLevel::allow());
    if (canAsk) out.push_back(BotToolLevel::ask());
    out.push_back(BotToolLevel::off());
    return out;
}

BotToolLevel BotTool::levelFor(std::string_view bot) const {
    if (level == BotToolLevel::off()) return level;
    // When a bot is listed twice under names that fold alike, the first entry counts.
    for (const auto& own : bots)
        if (sameBotName(own.bot, bot)) return own.level;
    return level;
}

std::optional<std::string> BotTool::note() const {
    std::string out;
    auto line = [&](const std::string& l) {
        if (!out.empty()) out += ' ';
        out += l;
    };
    if (!canAllow) line("Can't be Allowed, because it can't be undone.");
    if (!canAsk) line("Can't be Ask first, because a bot reads your answers with it.");
    std::string differing;
    for (const auto& own : bots) {
        // An entry equal to the shared level isn't worth telling. With the level at ask, one bot
        // on allow and another on ask, only the first is named.
        if (own.level == level) continue;
        if (!differing.empty()) differing += ", ";
        differing += own.bot + " " + std::string(own.level.word());
    }
    if (!differing.empty()) line("Set on its own for " + differing + ". A pick here sets every bot.");
    if (out.empty()) return std::nullopt;
    return out;
}

BotTool::Own BotTool::Own::read(const platform::json::Obj& o) {
    return Own{o.required<std::string>("bot"), o.required<BotToolLevel>("level")};
}

BotTool BotTool::read(const platform::json::Obj& o) {
    BotTool t;
    t.action = o.required<std::string>("action");
    // The action has to be read first, because it stands in for a missing title.
    t.title = o.lenient<std::string>("title", t.action);
    t.risk = o.lenient<std::string>("risk", "risky");
    t.level = o.lenient<BotToolLevel>("level", BotToolLevel::unknown(""));
    t.starts = o.lenient<BotToolLevel>("starts", BotToolLevel::unknown(""));
    // With both flags missing, choices() offers ask and off but not allow.
    t.canAllow = o.lenient<bool>("canAllow", false);
    t.canAsk = o.lenient<bool>("canAsk", true);
    t.bots = o.lenientList<Own>("bots");
    return t;
}

}  // namespace velto::kit
