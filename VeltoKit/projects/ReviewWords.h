#pragma once
// Around the review queue's cards: the user's tally, the project filter, the screen's fixed words and
// the preparation of what the user types, and the conversation with a bot asked about a card.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "VeltoKit/connection/HubFailure.h"
#include "VeltoKit/foundation/Bot.h"
#include "VeltoKit/foundation/Message.h"
#include "VeltoKit/problems/PlainProblem.h"
#include "VeltoKit/projects/ReviewCard.h"

namespace velto::kit {

class HubSignals;

struct ReviewProgress {
    struct Entry {
        int64_t count = 0;
        std::string label;
        bool operator==(const Entry&) const = default;
    };
    int64_t answered = 0;
    int64_t checked = 0;
    int64_t sentBack = 0;

    int64_t handled() const { return answered + checked + sentBack; }
    int64_t total(int64_t open) const { return handled() + open; }
    int64_t current(int64_t open) const { return open != 0 ? handled() + 1 : handled(); }
    // "3 of 7".
    std::string words(int64_t open) const;
    // 1 when the total is 0.
    double fraction(int64_t open) const;
    std::vector<Entry> summary() const;
    bool operator==(const ReviewProgress&) const = default;
};

struct ReviewFilter {
    struct Choice {
        std::optional<std::string> project;  // none is all projects
        std::string title;
        int64_t count = 0;
        std::string id() const { return project.value_or(""); }
        bool operator==(const Choice&) const = default;
    };
    static std::vector<Choice> choices(const std::optional<ReviewCounts>& counts);
    static std::string title(const std::optional<std::string>& project, const std::optional<ReviewCounts>& counts);
    bool operator==(const ReviewFilter&) const = default;
};

struct ReviewWords {
    static constexpr std::string_view rowTitleText = "Review";
    static constexpr std::string_view rowAbout = "Answer, check or skip. One at a time.";
    static constexpr std::string_view finishedTitle = "Nothing left to review";
    static constexpr std::string_view finishedAbout =
        "Everything that was asking you is answered, checked or sent back. New items show up here and in Projects as "
        "they come in.";
    static constexpr std::string_view needsWorkPrompt = "One line on what is wrong";
    static constexpr std::string_view skipNote = "Skipped items come back at the end";
    static constexpr std::string_view notChecked = "No bot has checked this yet, so it needs your own look.";
    static constexpr std::string_view askPrompt = "Ask about this or reply";
    static constexpr std::string_view askSend = "Ask";
    static constexpr std::string_view askAbout =
        "Ask a bot, or reply with a note. Nothing changes until you choose below.";
    static constexpr std::string_view moreTitle = "More";
    static constexpr std::string_view lessTitle = "Less";

    // "Review 4".
    static std::string rowTitle(int64_t open);
    // "3 asking".
    static std::string asking(int64_t count);
    // Trimmed, none when empty, at most 4,000 characters.
    static std::optional<std::string> asked(std::string_view text);
    // Trimmed, none when empty, at most 2,000 characters.
    static std::optional<std::string> typed(std::string_view text);
    // One line of at most 200 characters, line breaks made single spaces.
    static std::optional<std::string> reason(std::string_view text);
    // The first available claude bot, else the first available one, else the first.
    static std::optional<BotID> defaultBot(const std::vector<Bot>& bots);
    // The hub's own refusal shows its words; anything else "Velto couldn't <doing>, so try again.".
    static PlainProblem problem(const HubFailure& error, std::string_view doing, platform::Date now,
                                const HubSignals& signals);
};

struct ReviewConversation {
    static constexpr std::string_view marker = "My question or reply:\n";
    static constexpr std::string_view failedWords = "The bot couldn't answer that, so ask again.";
    static constexpr std::string_view workingWords = "Working on it";

    struct Entry {
        std::string id;
        bool mine = false;
        std::string text;
        bool working = false;
        bool failed = false;
        bool operator==(const Entry&) const = default;
    };
    std::vector<Entry> entries;

    ReviewConversation() = default;
    explicit ReviewConversation(const std::vector<Message>& messages);
    bool working() const { return !entries.empty() && !entries.back().mine && entries.back().working; }
    static std::string words(const Entry& entry);
    bool operator==(const ReviewConversation&) const = default;
};

}  // namespace velto::kit
