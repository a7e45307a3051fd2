#include "VeltoKit/approvals/SavedSecrets.h"

#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/problems/PlainWords.h"

namespace velto::kit {

void SavedSecrets::setCards(std::vector<SecretRequest> cards) {
    if (cards == cards_) return;
    cards_ = std::move(cards);
    cardsSeen_.changed();
}

void SavedSecrets::setLoaded() {
    if (loaded_) return;
    loaded_ = true;
    loadedSeen_.changed();
}

void SavedSecrets::setProblem(std::optional<std::string> problem) {
    if (problem == problem_) return;
    problem_ = std::move(problem);
    problemSeen_.changed();
}

void SavedSecrets::setForgetting(std::optional<std::string> id) {
    if (id == forgetting_) return;
    forgetting_ = std::move(id);
    forgettingSeen_.changed();
}

asio::awaitable<void> SavedSecrets::load() {
    auto hub = hub_;
    if (!hub) {
        setProblem("No Velto");
        setLoaded();
        co_return;
    }
    std::uint64_t mine = ++loads_;
    auto reply = co_await SecretCards::list(*hub, std::nullopt, std::string("kept"));
    if (mine != loads_) co_return;  // a newer load started meanwhile: its reply is the one to show
    if (reply) {
        setCards(std::move(reply).value());
        setProblem(std::nullopt);
    } else {
        setProblem(failureDescription(reply.error()));
    }
    setLoaded();
}

asio::awaitable<void> SavedSecrets::forget(SecretRequest request) {
    auto hub = hub_;
    if (!hub || forgetting_) co_return;
    setForgetting(request.id);
    auto done = co_await SecretCards::forget(request, *hub);
    co_await load();
    if (!done) setProblem(failureDescription(done.error()));
    setForgetting(std::nullopt);
}

}  // namespace velto::kit
