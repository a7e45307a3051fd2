/*
 * Words and prepares what surrounds the cards: the progress tally, the project filter, the user's
 * typed text, hub problems and the talk with a bot. Apart from the conversation, which is built
 * once from its messages, these are calculations on their arguments and the tally's counts. Typed
 * text passes through asked, typed or reason before sending, and none from them means there is
 * nothing to send.
 */
#include "VeltoKit/projects/ReviewWords.h"

#include "Platform/foundation/Utf8.h"
#include "VeltoKit/problems/ReadProblem.h"

namespace velto::kit {
namespace {

std::optional<std::string> readyToSend(std::string_view text, std::size_t limit) {
    // Trimmed before the cut, so spaces at the front don't use up the limit.
    const std::string_view t = platform::trimWhitespace(text);
    if (t.empty()) return std::nullopt;
    return std::string(platform::graphemePrefix(t, limit));
}

}  // namespace

std::string ReviewProgress::words(int64_t open) const {
    // With 2 handled and 5 open this is "3 of 7", the card now in view. With 7 handled and none
    // open it is "7 of 7".
    return std::to_string(current(open)) + " of " + std::to_string(total(open));
}

double ReviewProgress::fraction(int64_t open) const {
    const int64_t t = total(open);
    // Counts finished cards, not the current one, so "3 of 7" goes with 2/7. The test for 0 avoids
    // a division by zero.
    return t == 0 ? 1.0 : static_cast<double>(handled()) / static_cast<double>(t);
}

std::vector<ReviewProgress::Entry> ReviewProgress::summary() const {
    std::vector<Entry> out;
    if (answered >= 1) out.push_back({answered, "Answered"});
    if (checked >= 1) out.push_back({checked, "Checked"});
    if (sentBack >= 1) out.push_back({sentBack, "Sent back with a line"});
    return out;
}

std::vector<ReviewFilter::Choice> ReviewFilter::choices(const std::optional<ReviewCounts>& counts) {
    if (!counts) return {Choice{std::nullopt, "All projects", 0}};
    std::vector<Choice> out{Choice{std::nullopt, "All projects", counts->open}};
    for (const auto& p : counts->byProject) out.push_back(Choice{p.project, p.projectName, p.open});
    return out;
}

// Also gives "All projects" when the counts haven't come or don't list the project.
std::string ReviewFilter::title(const std::optional<std::string>& project, const std::optional<ReviewCounts>& counts) {
    if (project && counts)
        for (const auto& p : counts->byProject)
            if (p.project == *project) return p.projectName;
    return "All projects";
}

std::string ReviewWords::rowTitle(int64_t open) { return "Review " + std::to_string(open); }
std::string ReviewWords::asking(int64_t count) { return std::to_string(count) + " asking"; }
std::optional<std::string> ReviewWords::asked(std::string_view text) { return readyToSend(text, 4000); }
std::optional<std::string> ReviewWords::typed(std::string_view text) { return readyToSend(text, 2000); }

std::optional<std::string> ReviewWords::reason(std::string_view text) {
    std::string joined;
    for (std::string_view piece : platform::splitAtLineBreaks(text)) {
        // No space is added while nothing has been gathered, so "a" and "b" on two lines become "a
        // b".
        if (!joined.empty()) joined += ' ';
        joined += piece;
    }
    const std::string_view t = platform::trimBlanks(joined);
    if (t.empty()) return std::nullopt;
    return std::string(platform::graphemePrefix(t, 200));
}

std::optional<BotID> ReviewWords::defaultBot(const std::vector<Bot>& bots) {
    // A bot that doesn't say whether it is available counts as available.
    auto mayAnswer = [](const Bot& b) { return b.available.value_or(true); };
    for (const auto& b : bots)
        if (b.id == BotID::claude() && mayAnswer(b)) return b.id;
    for (const auto& b : bots)
        if (mayAnswer(b)) return b.id;
    if (!bots.empty()) return bots.front().id;
    return std::nullopt;
}

PlainProblem ReviewWords::problem(const HubFailure& error, std::string_view doing, platform::Date now,
                                  const HubSignals& signals) {
    const ReadProblem read = ReadProblem::make(error, now, signals, now);
    // A refusal by the server keeps its own text and offers no action. For other failures the
    // general title moves into the detail, and the user may try again.
    if (const auto* hub = std::get_if<HubError>(&error))
        if (const auto* server = std::get_if<HubError::Server>(&hub->value))
            return PlainProblem{server->text, read.detail, std::nullopt};
    return PlainProblem{"Velto couldn't " + std::string(doing) + ", so try again.", read.title + "\n" + read.detail,
                        ProblemAction(ProblemAction::tryAgain)};
}

ReviewConversation::ReviewConversation(const std::vector<Message>& messages) {
    for (const auto& m : messages) {
        if (m.switched) continue;
        Entry e{m.id, m.role == Message::Role::you, {}, false, false};
        if (e.mine) {
            std::string_view text = m.text;
            // The user's message may carry lead-in text up to the marker. Just what follows the
            // first marker is shown; without one the whole message is kept.
            if (auto at = text.find(marker); at != std::string_view::npos) text.remove_prefix(at + marker.size());
            e.text = std::string(platform::trimWhitespace(text));
        } else {
            e.text = std::string(platform::trimWhitespace(m.text));
            const auto s = m.status.kind();
            e.working = s == MessageStatus::Case::waiting || s == MessageStatus::Case::running;
            e.failed = s == MessageStatus::Case::failed;
        }
        entries.push_back(std::move(e));
    }
}

std::string ReviewConversation::words(const Entry& entry) {
    // The stock words stand in for empty text alone, so a partial answer stays visible even after
    // a failure.
    if (entry.failed && entry.text.empty()) return std::string(failedWords);
    if (entry.working && entry.text.empty()) return std::string(workingWords);
    return entry.text;
}

}  // namespace velto::kit
