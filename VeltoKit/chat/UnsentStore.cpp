#include "VeltoKit/chat/UnsentStore.h"

#include <asio/awaitable.hpp>

namespace velto::kit {

platform::Awaitable<std::optional<std::string>> unsentSave(std::shared_ptr<UnsentStore> store,
                                                           UnsentStore::Contents contents,
                                                           platform::SharedTask<std::optional<std::string>> previous) {
    // Saves reach the store in the order they were asked for, each with the state of its moment.
    if (previous.valid()) co_await previous.wait();
    auto saved = co_await store->save(std::move(contents));
    if (saved) co_return std::nullopt;
    if (saved.error().kind == UnsentStore::SaveError::Kind::photosNotKept)
        co_return std::string("Couldn't keep a photo in your unsent message on this device.");
    co_return std::string("Couldn't keep your unsent message on this device.");
}

}  // namespace velto::kit
