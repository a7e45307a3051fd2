/*
 * Loads the kept secret cards of one hub and forgets single ones, publishing each result through
 * observable properties.
 */
#include "VeltoKit/approvals/SavedSecrets.h"

#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/problems/PlainWords.h"

namespace velto::kit {

asio::awaitable<void> SavedSecrets::load() {
    auto hub = hub_;
    if (!hub) {
        problem_.set("No Velto");
        loaded_.set(true);
        co_return;
    }
    // Taken before the wait: if load 1 is still waiting when load 2 starts, loads_ is 2 and reply
    // 1 is dropped.
    std::uint64_t mine = ++loads_;
    auto reply = co_await SecretCards::list(*hub, std::nullopt, std::string("kept"));
    if (mine != loads_) co_return;  // a newer load started meanwhile: its reply is the one to show
    if (reply) {
        cards_.set(std::move(reply).value());
        problem_.set(std::nullopt);
    } else {
        problem_.set(failureDescription(reply.error()));
    }
    loaded_.set(true);
}

asio::awaitable<void> SavedSecrets::forget(SecretRequest request) {
    auto hub = hub_;
    if (!hub || forgetting_.held()) co_return;
    forgetting_.set(request.id);
    auto done = co_await SecretCards::forget(request, *hub);
    co_await load();
    // Set after the reload, because a successful load clears problem_ and would hide why the
    // forget failed.
    if (!done) problem_.set(failureDescription(done.error()));
    forgetting_.set(std::nullopt);
}

}  // namespace velto::kit
