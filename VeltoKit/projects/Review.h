#pragma once
// An outward review: work a bot prepared that waits for the user before it goes on, with the rounds of
// its draft, read with "review.read", and the words drawn from it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/plans/PlanActions.h"

namespace velto::kit {

class ReviewState {
public:
    enum class Case { asking, approved, revising, stopped, expired, withdrawn, unknown };
    // Never fails: any other text, the empty one too, is kept as unknown.
    static ReviewState fromRaw(std::string_view raw);
    Case kind() const { return case_; }
    std::string rawValue() const;
    bool operator==(const ReviewState&) const = default;

private:
    Case case_ = Case::unknown;
    std::string unknown_;
};

enum class ReviewDecision { looksGood, changes, send };
std::string_view rawValue(ReviewDecision decision);
std::optional<ReviewDecision> reviewDecisionFromRaw(std::string_view raw);

struct ReviewAttachment {
    std::string name;
    std::optional<std::string> path;
    std::optional<std::string> url;

    std::string id() const;
    // "LINK", the extension in capitals (at most 4 characters), or "FILE".
    std::string badge() const;
    // A link's host and path; else "In <folder>", or "On the bot's computer".
    std::string detail() const;
    static ReviewAttachment read(const platform::json::Obj& o);
    bool operator==(const ReviewAttachment&) const = default;
};

struct ReviewRound {
    int64_t round = 1;
    std::string title;
    std::string body;
    std::optional<std::string> details;
    std::vector<ReviewAttachment> attachments;
    std::optional<platform::Date> requestedAt;
    std::optional<ReviewDecision> decision;
    std::optional<std::string> note;
    std::optional<platform::Date> decidedAt;

    int64_t id() const { return round; }
    // "you said it looks good", "you asked: “<note>”", ...; none without a decision.
    std::optional<std::string> outcome() const;
    static ReviewRound read(const platform::json::Obj& o);
    bool operator==(const ReviewRound&) const = default;
};

struct Review {
    std::string id;
    std::string title;
    std::string from;
    std::optional<std::string> project;
    bool outward = false;
    std::optional<std::string> outwardStep;
    ReviewState state = ReviewState::fromRaw("");
    bool sending = false;  // the stage is "send"
    int64_t round = 1;
    int64_t roundsAllowed = 1;
    std::vector<ReviewRound> rounds;
    bool approved = false;
    std::optional<platform::Date> updatedAt;

    // Only "id" is required.
    static Review read(const platform::json::Obj& o);
    std::optional<ReviewRound> latest() const;
    // Highest round first.
    std::vector<ReviewRound> history() const;
    // "Draft", or "Draft 2 of up to 3".
    std::string draftLine() const;
    // "Ready to <step>", "Ready to go ahead".
    std::string readyLine() const;
    bool operator==(const Review&) const = default;
};

// "review.read" {"reviewId"}: the reply's "review".
PlanCall<Review> review(HubAPI& api, std::string id);

}  // namespace velto::kit
