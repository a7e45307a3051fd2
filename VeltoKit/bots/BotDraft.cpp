/*
 * Checks, fills and writes out the settings of a bot being made or changed, and words its
 * approval. Saving rests on canSave, which joins the two problem checks with the need for a name
 * and a provider. The name check alone stays silent about an empty name, so it can't stand in for
 * canSave. The draft keeps its approval as raw text, which botApproval turns into the enum.
 */
#include "VeltoKit/bots/BotDraft.h"

#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/bots/BotStarters.h"
#include "VeltoKit/library/LibraryText.h"

namespace velto::kit {

const std::vector<BotApproval>& allBotApprovals() {
    static const std::vector<BotApproval> all = {BotApproval::ask, BotApproval::autoApprove};
    return all;
}

std::string_view rawValue(BotApproval approval) { return approval == BotApproval::ask ? "ask" : "auto"; }

std::string_view label(BotApproval approval) { return approval == BotApproval::ask ? "Ask first" : "Auto"; }

std::string_view says(BotApproval approval) {
    return approval == BotApproval::ask ? "It asks before it changes a file or runs a command."
                                        : "It works without asking. Sending, spending and deleting for good still ask.";
}

std::optional<BotApproval> botApproval(std::string_view raw) {
    if (raw == "ask") return BotApproval::ask;
    if (raw == "auto") return BotApproval::autoApprove;
    return std::nullopt;
}

BotDraft::BotDraft(const MadeBot& made)
    : name(made.name),
      provider(made.provider),
      model(made.model),
      effort(made.effort),
      instructions(made.instructions),
      approval(made.approval),
      places(made.places),
      look(made.look) {}

std::optional<std::string> BotDraft::nameProblem(const std::vector<std::string>& others) const {
    const std::string_view trimmed = platform::trimWhitespace(name);
    // The sentence says "under 40" while exactly 40 passes; kept as the screens word it.
    if (platform::graphemeCount(trimmed) > nameLimit) return "Keep the name under 40 letters.";
    // Both sides are compared in lower case, so "Scout " clashes with "scout". When an existing
    // bot is changed, its own name must be left out of the others, or it would clash with itself.
    const std::string mine = platform::lowercased(trimmed);
    for (const auto& other : others) {
        // Only blanks are trimmed from the others: a line break keeps a name apart.
        if (platform::lowercased(platform::trimBlanks(other)) != mine) continue;
        // An empty name can match an empty one among the others; that is no clash to report.
        if (trimmed.empty()) return std::nullopt;
        return "There is already a bot called " + std::string(trimmed) + ".";
    }
    return std::nullopt;
}

std::optional<std::string> BotDraft::instructionsProblem() const {
    // Counted without trimming, so blanks at the ends count too: 8000 letters pass and 8001 don't.
    if (platform::graphemeCount(instructions) > instructionsLimit)
        return "Keep the instructions under " + std::to_string(instructionsLimit) + " letters.";
    return std::nullopt;
}

bool BotDraft::canSave(const std::vector<std::string>& others) const {
    // The cheap tests come first, so the instructions are counted only once the name and provider
    // pass.
    return !platform::trimWhitespace(name).empty() && !provider.empty() && !nameProblem(others) &&
           !instructionsProblem();
}

void BotDraft::fill(const BotStarter& starter) {
    approval = starter.approval;
    if (starter.isBlank()) {
        // Clears what an earlier starter filled in, so going back to the blank one leaves none of
        // its text or look behind.
        name.clear();
        instructions.clear();
        look.reset();
        return;
    }
    name = starter.name;
    instructions = starter.filledInstructions();
    look = BotLook{starter.symbol, starter.color};
}

void BotDraft::writeInto(platform::json::Ordered& out) const {
    // Writes into the caller's object, where other keys stay as they are. An empty model or effort
    // goes out as empty text and isn't left out.
    out["name"] = name;
    out["provider"] = provider;
    out["model"] = model;
    out["effort"] = effort;
    out["instructions"] = instructions;
    out["approval"] = approval;
    out["places"] = places;
    if (look) out["look"] = look->toJson();
}

}  // namespace velto::kit
