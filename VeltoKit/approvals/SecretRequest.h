#pragma once
// A bot's request for a secret as the hub lists it, and the four hub calls that list, fill, decline and
// forget them. Filling seals the typed value, so the value never reaches the hub in the clear.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <asio/awaitable.hpp>

#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/approvals/SecretSeal.h"
#include "VeltoKit/connection/HubFailure.h"
#include "VeltoKit/foundation/StatusWord.h"

namespace velto::kit {

class HubAPI;

enum class SecretState { asking, saved, declined, forgotten };

std::string_view rawValue(SecretState state);
// Exact match of the four raw values, else none.
std::optional<SecretState> secretStateFromRaw(std::string_view text);
std::string_view secretWord(SecretState state);
StatusWord secretStatus(SecretState state);

struct SecretRequest {
    std::string id;
    std::string handle;
    std::string name;
    std::string purpose;
    std::optional<std::string> service;
    std::optional<std::string> account;
    std::string bot;
    std::string botName;
    std::optional<std::string> chatId;
    std::optional<std::string> project;
    std::string computer;
    std::optional<std::string> kept;
    SecretState state = SecretState::asking;  // an unknown word reads as asking
    std::string askedAt;
    std::optional<std::string> answeredAt;
    std::string updatedAt;
    std::string words;
    std::optional<std::string> expiredAt;

    bool ranOut() const { return state == SecretState::declined && expiredAt.has_value(); }
    // "Ended" for a declined request that ran out.
    std::string_view word() const;
    StatusWord status() const { return secretStatus(state); }

    static SecretRequest read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const SecretRequest&) const = default;
};

// A fill fails at the hub or at the seal.
using SecretSaveFailure = std::variant<HubFailure, SecretSealError>;
std::string saveFailureDescription(const SecretSaveFailure& failure);

namespace SecretCards {
template <class T>
using Call = asio::awaitable<platform::Result<T, HubFailure>>;

// The hub's order; one row that doesn't read fails the call.
Call<std::vector<SecretRequest>> list(HubAPI& hub, std::optional<std::string> chatId, std::optional<std::string> show);
// Seals to the key "secret.seal" gives and fills with it. A key that names another computer than the
// request's is refused as badKey, and nothing is filled.
asio::awaitable<platform::Result<SecretRequest, SecretSaveFailure>> save(std::string value, SecretRequest request,
                                                                        HubAPI& hub);
Call<SecretRequest> decline(SecretRequest request, HubAPI& hub);
Call<SecretRequest> forget(SecretRequest request, HubAPI& hub);
}  // namespace SecretCards

}  // namespace velto::kit
