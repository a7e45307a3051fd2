#pragma once
// The outward reviews behind the queue's "draft:" cards, read on demand: for each review id the review
// last read, or the words of the problem that stopped the read. Main loop only.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <asio/awaitable.hpp>

#include "Platform/dispatch/Model.h"
#include "Platform/dispatch/WeakPtr.h"
#include "VeltoKit/projects/Review.h"

namespace velto::kit {

class ReviewDrafts {
public:
    static std::shared_ptr<ReviewDrafts> make(std::shared_ptr<HubAPI> client);

    // The review id of a "draft:" key (exact, case-sensitive); none for any other key.
    static std::optional<std::string> id(std::string_view key);

    // Reads register with change tracking; an equal map is stored without telling anyone.
    const std::map<std::string, Review>& drafts() const { return drafts_.get(); }
    const std::map<std::string, std::string>& problems() const { return problems_.get(); }
    void setDrafts(std::map<std::string, Review> drafts) { drafts_.set(std::move(drafts)); }
    void setProblems(std::map<std::string, std::string> problems) { problems_.set(std::move(problems)); }

    // Never fails: a failed read becomes the id's problem and keeps the review shown before. A model
    // dropped while the read is out takes nothing more.
    asio::awaitable<void> load(std::string reviewId);

    const std::shared_ptr<HubAPI> client;

private:
    explicit ReviewDrafts(std::shared_ptr<HubAPI> c) : client(std::move(c)) {}

    // The one check that the properties share.
    platform::SequenceChecker sequence_;
    platform::Property<std::map<std::string, Review>> drafts_{sequence_};
    platform::Property<std::map<std::string, std::string>> problems_{sequence_};
    platform::WeakPtrFactory<ReviewDrafts> weak_{this};
};

}  // namespace velto::kit
