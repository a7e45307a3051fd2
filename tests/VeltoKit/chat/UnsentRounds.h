#pragma once
// The contents a saving program writes in round i, so a test can tell which round it finds on disk:
// drafts, a project draft and outbox messages whose words and photos change every round.

#include <string>

#include "VeltoKit/chat/UnsentStore.h"

namespace velto::test {

inline std::string roundPhotoBytes(const std::string& id) { return std::string(3000, 'j') + id; }

inline kit::UnsentStore::Contents unsentRound(long i) {
    using namespace kit;
    auto photo = [](long n) {
        const std::string id = "p" + std::to_string(n);
        return DraftPhoto{id, roundPhotoBytes(id), 4, 3};
    };
    UnsentStore::Contents c;
    c.drafts[Route::chat("c1")] = Draft{"draft " + std::to_string(i), {photo(i), photo(i - 1)}};
    if (i % 2) c.drafts[Route::new_(BotID::codex())] = Draft{"odd " + std::to_string(i), {photo(i + 1000)}};
    c.projectDrafts[ProjectDraftKey{BotID::claude(), "proj", std::nullopt}] = Draft{"plan " + std::to_string(i), {}};
    for (long m = i; m < i + 3; ++m) {
        OutgoingMessage out{.clientId = "m" + std::to_string(m), .route = Route::chat("c1"), .text = "send " + std::to_string(m)};
        out.photos = {photo(m + 2000)};
        c.outbox.push_back(std::move(out));
    }
    return c;
}

}  // namespace velto::test
