#pragma once
// Where the user's unsent work is kept for one hub: the draft of each route, the drafts of projects and
// the outbox. A serialised owner: load and save run one at a time, in the order called, off the main
// loop; callers await them. The file store comes with sending; tests give one in memory.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/dispatch/Awaitable.h"
#include "Platform/dispatch/SharedTask.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/chat/Draft.h"
#include "VeltoKit/chat/OutgoingMessage.h"
#include "VeltoKit/chat/ProjectDraftKey.h"
#include "VeltoKit/chat/Route.h"

namespace velto::kit {

class UnsentStore {
public:
    struct Contents {
        std::unordered_map<Route, Draft> drafts;
        std::vector<OutgoingMessage> outbox;  // in queue order
        std::unordered_map<ProjectDraftKey, Draft> projectDrafts;
        bool operator==(const Contents&) const = default;
    };

    struct SaveError {
        enum class Kind {
            photosNotKept,  // the list was written, `count` photos were not
            notRead,        // refused: a file is there that wasn't read
            fileSystem,     // nothing written; `description` says why
        };
        Kind kind = Kind::fileSystem;
        std::int64_t count = 0;
        std::string description;

        static SaveError photosNotKept(std::int64_t count) { return {Kind::photosNotKept, count, {}}; }
        static SaveError notRead() { return {Kind::notRead, 0, {}}; }
        static SaveError fileSystem(std::string description) { return {Kind::fileSystem, 0, std::move(description)}; }
        bool operator==(const SaveError&) const = default;
    };

    virtual ~UnsentStore() = default;

    // The store's folder, which also holds the kept chats ("Chats.json").
    virtual const std::filesystem::path& folder() const = 0;
    // What is kept; empty contents when nothing readable is there. Never fails.
    virtual platform::Awaitable<Contents> load() = 0;
    virtual platform::Awaitable<platform::Result<platform::Done, SaveError>> save(Contents contents) = 0;
};

// One save of the unsent work, after the save before it (when given) has ended: none when it was kept,
// else the sentence the chat screens show.
platform::Awaitable<std::optional<std::string>> unsentSave(
    std::shared_ptr<UnsentStore> store, UnsentStore::Contents contents,
    platform::SharedTask<std::optional<std::string>> previous = {});

}  // namespace velto::kit
