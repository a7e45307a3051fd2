#pragma once
// The unsent work of one hub on disk: "Unsent.json" with the drafts and the outbox, and "Photos" with one
// "<id>.jpg" per photo they hold. Files are written whole (0600 in 0700 folders); photos go before the
// list that names them, so a kill at any point leaves one finished save, every photo it names there.
//
// A file that is there but can't be read is left alone and every save is refused; a file that doesn't
// decode is moved aside under a dated name first.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/chat/UnsentStore.h"

namespace velto::platform {
class BackgroundPool;
}

namespace velto::kit {

struct JoinedHub;

// The store's folder for a hub known by a text (its id, an address or its key): "Unsent" for none or an
// empty text, else "Unsent " and the 64 hex digits of the text's SHA-256; the text never shows.
std::string unsentFolderName(std::optional<std::string_view> hub);
// By the hub's id (an empty one counts as none), else its first address in lower case, else its key.
std::string unsentFolderName(const JoinedHub& hub);

// The store's work, done in place by whoever calls it (the owner below, on its strand).
class UnsentFiles {
public:
    enum class ReadState { notRead, ready, unreadable };
    static constexpr const char* listName = "Unsent.json";
    static constexpr const char* photosName = "Photos";

    // `now` stamps the name a file that didn't decode is moved to.
    UnsentFiles(std::filesystem::path folder, std::function<platform::Date()> now);

    const std::filesystem::path& folder() const { return folder_; }
    ReadState readState() const { return state_; }

    // Never fails: empty contents when nothing readable is there.
    UnsentStore::Contents load();
    platform::Result<platform::Done, UnsentStore::SaveError> save(const UnsentStore::Contents& contents);

    // The list's text as written, and read back without photo bytes.
    static std::string encode(const UnsentStore::Contents& contents);
    static platform::Result<UnsentStore::Contents, platform::json::DecodeError> decode(std::string_view bytes);
    // "Unsent.bad-2026-12-15T215216-123.json" for that moment in UTC.
    static std::string movedAsideName(platform::Date at);
    // One plain file name: no "/", no NUL, no leading dot, not empty.
    static bool plainPhotoId(std::string_view id);

private:
    void fillPhotos(Draft& draft) const;
    void fillPhotos(std::vector<DraftPhoto>& photos) const;

    std::filesystem::path folder_;
    std::filesystem::path list_;
    std::filesystem::path photos_;
    std::function<platform::Date()> now_;
    ReadState state_ = ReadState::notRead;
};

// The store the engine uses: the same work one call at a time, in the order made, on a strand of the
// background pool; answers come back on the main loop. The pool must outlive the calls.
class FileUnsentStore final : public UnsentStore {
public:
    FileUnsentStore(std::filesystem::path folder, platform::BackgroundPool& pool, std::function<platform::Date()> now);

    const std::filesystem::path& folder() const override;
    platform::Awaitable<Contents> load() override;
    platform::Awaitable<platform::Result<platform::Done, SaveError>> save(Contents contents) override;

    struct Owner;

private:
    std::shared_ptr<Owner> owner_;
};

}  // namespace velto::kit
