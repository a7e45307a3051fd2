#pragma once
// The secrets kept for one hub, for the views that show them, with a forget that reloads the list.
// Main loop only; its owner keeps it alive until its loads and forgets have ended.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>

#include "Platform/dispatch/Model.h"
#include "VeltoKit/approvals/SecretRequest.h"

namespace velto::kit {

class SavedSecrets {
public:
    explicit SavedSecrets(std::shared_ptr<HubAPI> hub) : hub_(std::move(hub)) {}

    const std::vector<SecretRequest>& cards() const { return cards_.get(); }
    bool loaded() const { return loaded_.get(); }
    const std::optional<std::string>& problem() const { return problem_.get(); }
    const std::optional<std::string>& forgetting() const { return forgetting_.get(); }
    const std::shared_ptr<HubAPI>& hub() const { return hub_; }
    void setHub(std::shared_ptr<HubAPI> hub) { hub_ = std::move(hub); }

    // The kept list; when loads overlap, the newest one's reply wins and older ones landing later are dropped.
    asio::awaitable<void> load();
    // One forget at a time; a second while one runs does nothing.
    asio::awaitable<void> forget(SecretRequest request);

private:
    std::shared_ptr<HubAPI> hub_;
    std::uint64_t loads_ = 0;
    // The one check that the properties share.
    platform::SequenceChecker sequence_;
    platform::Property<std::vector<SecretRequest>> cards_{sequence_};
    platform::Property<bool> loaded_{sequence_, false};
    platform::Property<std::optional<std::string>> problem_{sequence_};
    platform::Property<std::optional<std::string>> forgetting_{sequence_};
};

}  // namespace velto::kit
