#pragma once
// The hub's queue of review cards (decisions, questions and checks a bot puts before the user), the
// counts per project, the six card actions, and how a card is worded and its pictures arranged.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/plans/PlanActions.h"

namespace velto::kit {

enum class ReviewKind { decision, question, check };
std::string_view rawValue(ReviewKind kind);

struct ReviewOption {
    int64_t index = 0;
    std::string label;
    std::optional<std::string> hint;

    int64_t id() const { return index; }
    static ReviewOption read(const platform::json::Obj& o);
    bool operator==(const ReviewOption&) const = default;
};

struct ReviewPicture {
    std::string attachment;
    std::optional<std::string> caption;
    std::optional<std::string> tag;  // "before" and "after" make a pair
    std::optional<int64_t> option;   // the index of the option it shows

    // "a1|2|-|-": attachment, option, tag, caption, a hyphen for each none.
    std::string id() const;
    static ReviewPicture read(const platform::json::Obj& o);
    bool operator==(const ReviewPicture&) const = default;
};

struct ReviewChat {
    std::string id;
    std::string bot;
    static ReviewChat read(const platform::json::Obj& o);
    bool operator==(const ReviewChat&) const = default;
};

struct ReviewPair {
    ReviewPicture before;
    ReviewPicture after;
    bool operator==(const ReviewPair&) const = default;
};

struct ReviewRow {
    std::string label;
    std::string words;
    bool operator==(const ReviewRow&) const = default;
};

struct ReviewCard {
    std::string key;
    ReviewKind kind = ReviewKind::question;
    std::optional<std::string> project;
    std::optional<std::string> projectName;
    std::string title;
    std::optional<std::string> what;
    std::optional<std::string> checked;
    std::optional<std::string> call;
    std::optional<std::string> note;
    std::optional<ReviewChat> chat;
    std::vector<ReviewOption> options;
    bool reply = false;
    std::vector<std::string> checklist;
    std::vector<ReviewPicture> pictures;
    std::optional<std::string> from;
    bool outward = false;
    bool urgent = false;
    std::optional<platform::Date> at;
    bool skipped = false;
    int64_t position = 1;

    const std::string& id() const { return key; }
    // "key" and "title" are required; a wrong type of an optional field fails the card.
    static ReviewCard read(const platform::json::Obj& o);
    bool operator==(const ReviewCard&) const = default;

    // 0 is A; held between A and Z.
    static char letter(int64_t index);
    std::string kindWords() const;
    std::string whatWords() const;
    std::optional<std::string> checkedWords() const;
    std::string checkedLine() const;
    std::optional<std::string> moreWords() const;
    std::vector<ReviewRow> rows() const;
    std::string buttonWords(const ReviewOption& option) const;
    std::string caption(const ReviewPicture& picture) const;
    std::string footHint() const;
    bool hasVerdict() const { return kind == ReviewKind::check; }
    bool takesWords() const { return reply && kind != ReviewKind::check; }
    bool choicesAreBlocks() const;
    std::optional<ReviewPair> beforePair() const;
    std::optional<ReviewPicture> picture(int64_t optionIndex) const;
    std::vector<ReviewPicture> strip() const;
    std::vector<ReviewPicture> gallery() const;
};

struct ReviewList {
    std::vector<ReviewCard> cards;
    int64_t open = 0;
    int64_t skipped = 0;

    ReviewList() = default;
    // None open is the number of cards.
    ReviewList(std::vector<ReviewCard> cards, std::optional<int64_t> open, int64_t skipped);
    static ReviewList read(const platform::json::Obj& o);
    bool operator==(const ReviewList&) const = default;
};

struct ReviewCounts {
    struct Project {
        std::string project;
        std::string projectName;
        int64_t open = 0;
        const std::string& id() const { return project; }
        static Project read(const platform::json::Obj& o);
        bool operator==(const Project&) const = default;
    };
    int64_t open = 0;
    int64_t skipped = 0;
    std::vector<Project> byProject;

    static ReviewCounts read(const platform::json::Obj& o);
    bool operator==(const ReviewCounts&) const = default;
};

// The reply of "review.answer" and "review.verdict", whatever it holds.
struct ReviewDone {
    static ReviewDone read(const platform::json::Val&) { return {}; }
};

// "review.list": {"project"} when given, else {}.
PlanCall<ReviewList> reviewList(HubAPI& api, std::optional<std::string> project);
// "review.counts" {}.
PlanCall<ReviewCounts> reviewCounts(HubAPI& api);
// "review.answer" {key, clientId, answer?, note?}.
PlanCall<ReviewDone> reviewAnswer(HubAPI& api, std::string key, std::optional<std::string> answer,
                                  std::optional<std::string> note, std::string clientId);
// "review.verdict" {key, verdict: "good" or "needs-work", clientId, reason only when sent back}.
PlanCall<ReviewDone> reviewVerdict(HubAPI& api, std::string key, bool good, std::optional<std::string> reason,
                                   std::string clientId);
// "review.skip" {key, clientId}: the queue as the hub sends it back.
PlanCall<ReviewList> reviewSkip(HubAPI& api, std::string key, std::string clientId);
// "review.ask" {key, text, clientId, bot when given, about when not empty, cut to 3,900 characters}.
PlanCall<ReviewChat> reviewAsk(HubAPI& api, std::string key, std::string text, std::optional<std::string> bot,
                               std::optional<std::string> about, std::string clientId);

}  // namespace velto::kit
