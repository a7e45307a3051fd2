/*
 * Fetches one outward review from the hub and files the outcome under its id, as a draft or as a
 * problem in words. Changes are made by copying the held map, editing the copy and setting it back
 * through the property.
 */
#include "VeltoKit/projects/ReviewDrafts.h"

#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/problems/PlainWords.h"

namespace velto::kit {

std::shared_ptr<ReviewDrafts> ReviewDrafts::make(std::shared_ptr<HubAPI> client) {
    return std::shared_ptr<ReviewDrafts>(new ReviewDrafts(std::move(client)));
}

std::optional<std::string> ReviewDrafts::id(std::string_view key) {
    constexpr std::string_view prefix = "draft:";
    if (!key.starts_with(prefix)) return std::nullopt;
    return std::string(key.substr(prefix.size()));
}

asio::awaitable<void> ReviewDrafts::load(std::string reviewId) {
    platform::WeakPtr<ReviewDrafts> weak = weak_.weak();
    // A shared copy in the coroutine keeps the hub alive during the wait, even if the model goes.
    // The model itself is looked up again afterwards, because the earlier pointer may dangle by
    // then.
    std::shared_ptr<HubAPI> hub;
    if (auto* self = weak.get()) {
        if (!self->client) {
            auto problems = self->problems_.held();
            problems[reviewId] = errorDescription(HubError::notJoined());
            self->setProblems(std::move(problems));
            co_return;
        }
        hub = self->client;
    } else {
        co_return;
    }
    auto read = co_await review(*hub, reviewId);
    auto* self = weak.get();
    if (!self) co_return;
    if (read) {
        auto drafts = self->drafts_.held();
        drafts.insert_or_assign(reviewId, std::move(read).value());
        self->setDrafts(std::move(drafts));
        auto problems = self->problems_.held();
        problems.erase(reviewId);
        self->setProblems(std::move(problems));
    } else {
        auto problems = self->problems_.held();
        problems[reviewId] = failureDescription(read.error());
        self->setProblems(std::move(problems));
    }
}

}  // namespace velto::kit
