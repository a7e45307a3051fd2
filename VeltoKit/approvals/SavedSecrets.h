#pragma once
// The secrets kept for one hub, for the views that show them, with a forget that reloads the list.
// Main loop only; its owner keeps it alive until its loads and forgets have ended.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>

#include "Platform/dispatch/ChangeTracking.h"
#include "VeltoKit/approvals/SecretRequest.h"

namespace velto::kit {

class SavedSecrets {
public:
    explicit SavedSecrets(std::shared_ptr<HubAPI> hub) : hub_(std::move(hub)) {}

    const std::vector<SecretRequest>& cards() const {
        cardsSeen_.read();
        return cards_;
    }
    bool loaded() const {
        loadedSeen_.read();
        return loaded_;
    }
    const std::optional<std::string>& problem() const {
        problemSeen_.read();
        return problem_;
    }
    const std::optional<std::string>& forgetting() const {
        forgettingSeen_.read();
        return forgetting_;
    }
    const std::shared_ptr<HubAPI>& hub() const { return hub_; }
    void setHub(std::shared_ptr<HubAPI> hub) { hub_ = std::move(hub); }

    // The kept list; when loads overlap, the newest one's reply wins and older ones landing later are dropped.
    asio::awaitable<void> load();
    // One forget at a time; a second while one runs does nothing.
    asio::awaitable<void> forget(SecretRequest request);

private:
    void setCards(std::vector<SecretRequest> cards);
    void setLoaded();
    void setProblem(std::optional<std::string> problem);
    void setForgetting(std::optional<std::string> id);

    std::shared_ptr<HubAPI> hub_;
    std::vector<SecretRequest> cards_;
    bool loaded_ = false;
    std::optional<std::string> problem_;
    std::optional<std::string> forgetting_;
    std::uint64_t loads_ = 0;
    platform::Observed cardsSeen_, loadedSeen_, problemSeen_, forgettingSeen_;
};

}  // namespace velto::kit
