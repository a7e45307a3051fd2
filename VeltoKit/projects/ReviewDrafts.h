#pragma once
// The outward reviews behind the queue's "draft:" cards, read on demand: for each review id the review
// last read, or the words of the problem that stopped the read. Main loop only.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <asio/awaitable.hpp>

#include "Platform/dispatch/ChangeTracking.h"
#include "Platform/dispatch/WeakPtr.h"
#include "VeltoKit/projects/Review.h"

namespace velto::kit {

class ReviewDrafts {
public:
    static std::shared_ptr<ReviewDrafts> make(std::shared_ptr<HubAPI> client);

    // The review id of a "draft:" key (exact, case-sensitive); none for any other key.
    static std::optional<std::string> id(std::string_view key);

    // Reads register with change tracking; an equal map is stored without telling anyone.
    const std::map<std::string, Review>& drafts() const {
        observed_[0].read();
        return drafts_;
    }
    const std::map<std::string, std::string>& problems() const {
        observed_[1].read();
        return problems_;
    }
    void setDrafts(std::map<std::string, Review> drafts);
    void setProblems(std::map<std::string, std::string> problems);

    // Never fails: a failed read becomes the id's problem and keeps the review shown before. A model
    // dropped while the read is out takes nothing more.
    asio::awaitable<void> load(std::string reviewId);

    const std::shared_ptr<HubAPI> client;

private:
    explicit ReviewDrafts(std::shared_ptr<HubAPI> c) : client(std::move(c)) {}

    std::map<std::string, Review> drafts_;
    std::map<std::string, std::string> problems_;
    mutable platform::Observed observed_[2];
    platform::WeakPtrFactory<ReviewDrafts> weak_{this};
};

}  // namespace velto::kit
