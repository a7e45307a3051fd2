/*
 * Checks how unsent drafts, outbox messages and their photos are kept on disk: a JSON list in
 * Unsent.json, and a Photos folder beside it with a .jpg named after each photo's id. Most tests
 * load a store, save Contents, then read back through a second store on the same folder, so what
 * they compare came from disk and not from memory. The load has to come first, because a store
 * that hasn't read its folder refuses to save. The last two tests cover the folder name derived
 * from a hub and the awaitable store that runs on a MainLoop and a BackgroundPool.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/dispatch/BackgroundPool.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/foundation/Date.h"
#include "Platform/foundation/Sha256.h"
#include "Platform/log/LogCapture.h"
#include "tests/support/RunOnLoop.h"
#include "tests/support/TempDir.h"
#include "VeltoKit/chat/FileUnsentStore.h"
#include "VeltoKit/discovery/JoinedHub.h"

namespace file_unsent_store_test {

using namespace velto::kit;
namespace fs = std::filesystem;
using velto::platform::Date;
using velto::platform::LogCapture;
using velto::test::TempDir;
using Contents = UnsentStore::Contents;
using SaveError = UnsentStore::SaveError;
using ReadState = UnsentFiles::ReadState;

namespace {

// Both constants spell one instant, so change them together: the name drops the colons of
// 21:52:16.123 and puts a hyphen before the milliseconds, giving 215216-123.
const Date movedAt = *velto::platform::iso8601::fast("2026-12-15T21:52:16.123Z");
const char* const movedName = "Unsent.bad-2026-12-15T215216-123.json";

// Bytes left empty are made from the id, so photo("p1") holds "jpeg of p1" and a test can tell
// whose bytes came back. The default has to be built before the id is moved away.
DraftPhoto photo(std::string id, std::string bytes = "") {
    if (bytes.empty()) bytes = "jpeg of " + id;
    return DraftPhoto{std::move(id), std::move(bytes), 4, 3};
}

OutgoingMessage queued(std::string clientId, std::vector<DraftPhoto> photos = {}) {
    OutgoingMessage m{.clientId = std::move(clientId), .route = Route::chat("c1"), .text = "hi"};
    m.photos = std::move(photos);
    return m;
}

// Kept apart from the gtest fixture so that a table test can build a new rig for each row. The
// folder path is made from dir, so dir must stay declared above it.
struct StoreRig {
    TempDir dir;
    // This names a path and creates nothing, which lets a test see the first save make the folder.
    fs::path folder = dir / "Unsent x";
    LogCapture log;

    // Each call gives a new store over the same folder, which is how the tests act out a restart.
    // Its clock is stuck at movedAt, so the name given to a file moved aside is known beforehand.
    UnsentFiles files() { return UnsentFiles(folder, [] { return movedAt; }); }
    std::vector<std::string> lines() { return log.messages("UnsentStore"); }
    // With the error code, a missing Photos folder, or a plain file in its place, gives an empty
    // list instead of an exception. Directory order isn't specified, hence the sort. Folders are
    // listed too, by name.
    std::vector<std::string> photoFiles() {
        std::vector<std::string> out;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder / "Photos", ec)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    // Goes around the store, so a test can plant text that the store itself wouldn't write. An
    // existing list is replaced.
    void writeList(const std::string& text) {
        fs::create_directories(folder);
        std::FILE* f = std::fopen((folder / "Unsent.json").c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
};

struct StoreFixture : ::testing::Test, StoreRig {};

TEST_F(StoreFixture, AFreshFolderLoadsEmptyAndTheFirstSaveMakesEverything) {
    auto store = files();
    EXPECT_EQ(store.load(), Contents{});
    EXPECT_TRUE(lines().empty());

    Contents c;
    c.drafts[Route::chat("c1")] = Draft{"hello", {photo("p1")}};
    c.drafts[Route::chat("empty")] = Draft{};
    // A single blank counts as text, so this draft must come back, unlike the empty one above.
    c.drafts[Route::new_(BotID::codex())] = Draft{" ", {}};
    c.projectDrafts[ProjectDraftKey{BotID::claude(), "proj", "ui"}] = Draft{"plan", {photo("p2")}};
    c.outbox = {queued("m1", {photo("p3")}), queued("m2")};
    ASSERT_TRUE(store.save(c));
    // Photos of chat drafts, project drafts and the outbox share one folder, told apart by id
    // alone.
    EXPECT_EQ(photoFiles(), (std::vector<std::string>{"p1.jpg", "p2.jpg", "p3.jpg"}));
    // The mask keeps the nine permission bits. What must remain is 0600 for the list and 0700 for
    // the folder, so other users of the machine can't read unsent words.
    EXPECT_EQ((fs::status(folder / "Unsent.json").permissions() & fs::perms::all), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ((fs::status(folder).permissions() & fs::perms::all), fs::perms::owner_all);

    auto again = files();
    Contents read = again.load();
    c.drafts.erase(Route::chat("empty"));  // empty drafts aren't written; a blank one is
    EXPECT_EQ(read, c);
    EXPECT_EQ(read.drafts.at(Route::chat("c1")).photos.at(0).jpeg, "jpeg of p1");
    EXPECT_EQ(read.outbox.at(0).photos.at(0).jpeg, "jpeg of p3");
    EXPECT_EQ(again.readState(), ReadState::ready);

    // An older file without project drafts; the next save writes the key.
    writeList(R"({"drafts":[],"outbox":[]})");
    auto old = files();
    EXPECT_TRUE(old.load().projectDrafts.empty());
    ASSERT_TRUE(old.save({}));
    // Comparing the whole text also pins the key order, the lack of blanks and that empty lists
    // are written out.
    EXPECT_EQ(velto::test::readWholeFile(folder / "Unsent.json"), R"({"drafts":[],"outbox":[],"projectDrafts":[]})");
}

// Saving empty contents is the case that would lose the most: without the refusal, the message in
// this list would be replaced by nothing before anyone had read it.
TEST_F(StoreFixture, ASaveBeforeALoadNeverWritesOverAFile) {
    writeList(R"({"drafts":[],"outbox":[{"clientId":"keep me"}]})");
    auto store = files();
    auto saved = store.save({});
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), SaveError::notRead());
    EXPECT_EQ(velto::test::readWholeFile(folder / "Unsent.json"), R"({"drafts":[],"outbox":[{"clientId":"keep me"}]})");
}

// A bad list has two possible ends. Text that doesn't decode is moved to the dated name, and the
// store goes on empty and ready. When the list can't be read or can't be moved, the store stays
// unreadable and refuses saves, so the file stays where it is.
TEST_F(StoreFixture, BadFilesAreMovedAsideOrLeftAloneNeverOverwritten) {
    // The base for two rows, each of which differs from it in one place.
    const std::string good = R"({"clientId":"m","route":{"chat":{"_0":"c"}},"text":"t","photos":[],"attachments":[],)"
                             R"("settings":{},"stage":"sending","landed":false,"unconfirmed":false})";
    std::string sent = good;
    // The 9 counts the quotes: seven letters of sending plus two.
    sent.replace(sent.find("\"sending\""), 9, "\"sent\"");
    std::string bothKeys = good;
    // Swaps the one opening brace for a brace and a second key, so the route becomes
    // {"new":{"_0":"claude"},"chat":{"_0":"c"}} and names two kinds of route at once.
    bothKeys.replace(bothKeys.find("{\"chat\""), 1, R"({"new":{"_0":"claude"},)");

    struct Case {
        const char* name;
        std::function<void(StoreRig&)> setUp;
        bool movedAside;
        // The start of the expected log line. Some lines end in the words of a decoding or system
        // error, which the test doesn't pin.
        std::string line;
    };
    const std::string moved = std::string("Unsent.json didn't decode, so it was moved to ") + movedName + ": ";
    const std::vector<Case> cases = {
        {"an empty object", [](StoreRig& f) { f.writeList("{}"); }, true, moved},
        {"cut short", [](StoreRig& f) { f.writeList(R"({"drafts":[],"outb)"); }, true, moved},
        {"a stage sent", [&](StoreRig& f) { f.writeList(R"({"drafts":[],"outbox":[)" + sent + "]}"); }, true, moved},
        {"both route keys", [&](StoreRig& f) { f.writeList(R"({"drafts":[],"outbox":[)" + bothKeys + "]}"); }, true,
         moved},
        {"a folder in its place", [](StoreRig& f) { fs::create_directories(f.folder / "Unsent.json"); }, false,
         "Unsent.json couldn't be read, so it is left alone: It is a folder."},
        {"100 MB",
         [](StoreRig& f) {
             f.writeList("{");
             // 100u << 20 is 104857600 bytes, above the 64 MB named in the expected line.
             // Stretching the file saves building that much text here.
             fs::resize_file(f.folder / "Unsent.json", 100u << 20);
         },
         false, "Unsent.json couldn't be read, so it is left alone: It is larger than 64 MB."},
        {"a folder at the dated name",
         [](StoreRig& f) {
             f.writeList("{}");
             // A file can't be renamed onto a folder, so taking the dated name makes the move
             // fail. This works because the clock, and so the name, is fixed.
             fs::create_directories(f.folder / movedName);
         },
         false, "Unsent.json didn't decode and couldn't be moved aside, so it is left alone: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A rig per row gives each an untouched folder and an empty log, which the check for
        // exactly one line needs. The fixture's own rig isn't used here.
        StoreRig f;
        c.setUp(f);
        // In the row where a folder stands in place of the list there is no text to read, so
        // before stays empty.
        const auto before = fs::is_regular_file(f.folder / "Unsent.json") ? velto::test::readWholeFile(f.folder / "Unsent.json") : "";
        auto store = f.files();
        EXPECT_EQ(store.load(), Contents{});
        ASSERT_EQ(f.lines().size(), 1u);
        EXPECT_EQ(f.lines()[0].substr(0, c.line.size()), c.line);

        Contents next;
        next.drafts[Route::chat("c")] = Draft{"new words", {}};
        auto saved = store.save(next);
        if (c.movedAside) {
            EXPECT_EQ(store.readState(), ReadState::ready);
            // The moved file must hold the same bytes as the bad list, so the words in it can
            // still be recovered by hand.
            EXPECT_EQ(velto::test::readWholeFile(f.folder / movedName), before);
            ASSERT_TRUE(saved);
            // A third reader proves that the new list took the place of the one moved aside.
            EXPECT_EQ(f.files().load(), next);
        } else {
            EXPECT_EQ(store.readState(), ReadState::unreadable);
            ASSERT_FALSE(saved);
            EXPECT_EQ(saved.error(), SaveError::notRead());
            // The size limit leaves out the 100 MB row, which would otherwise be read whole a
            // second time, and the first test leaves out the folder row. The row with the taken
            // name is the one compared byte for byte.
            if (fs::is_regular_file(f.folder / "Unsent.json") && before.size() < 100)
                EXPECT_EQ(velto::test::readWholeFile(f.folder / "Unsent.json"), before);
            EXPECT_TRUE(fs::exists(f.folder / "Unsent.json"));
        }
    }
}

// Each save brings the Photos folder in line with the ids in the contents: files for new ids are
// written, and files that no held photo names are removed.
TEST_F(StoreFixture, PhotoFilesFollowWhatIsHeld) {
    auto store = files();
    store.load();
    fs::create_directories(folder / "Photos");
    // Planted by hand before the first save. It must be gone afterwards, so the clearing isn't
    // limited to files the store wrote.
    std::FILE* stray = std::fopen((folder / "Photos" / "stray.txt").c_str(), "wb");
    std::fclose(stray);

    Contents c;
    c.drafts[Route::chat("a")] = Draft{"a", {photo("shared")}};
    // The same id with different bytes in two drafts still makes one file.
    c.drafts[Route::chat("b")] = Draft{"b", {photo("shared", "other bytes")}};
    ASSERT_TRUE(store.save(c));
    EXPECT_EQ(photoFiles(), (std::vector<std::string>{"shared.jpg"}));
    // Which of the two byte strings was written isn't pinned, so the test reads the file and
    // compares with that later.
    const std::string kept = velto::test::readWholeFile(folder / "Photos" / "shared.jpg");

    // One of two holders goes, and the file must stay because draft b still names it.
    c.drafts.erase(Route::chat("a"));
    c.drafts[Route::chat("b")].photos[0].jpeg = "changed in memory";
    ASSERT_TRUE(store.save(c));
    EXPECT_EQ(velto::test::readWholeFile(folder / "Photos" / "shared.jpg"), kept);  // written once per id

    // Now the last holder is gone, and the file goes with it.
    c.drafts.clear();
    ASSERT_TRUE(store.save(c));
    EXPECT_TRUE(photoFiles().empty());

    // A deleted photo file drops the photo; an unreadable one keeps it, without bytes, and its file.
    c.outbox = {queued("m", {photo("gone"), photo("locked"), photo("fine")})};
    ASSERT_TRUE(store.save(c));
    fs::remove(folder / "Photos" / "gone.jpg");
    fs::remove(folder / "Photos" / "locked.jpg");
    // A folder under the photo's name makes the read fail while the path still exists. That sets
    // locked apart from gone, whose path is missing.
    fs::create_directories(folder / "Photos" / "locked.jpg");
    auto again = files();
    const Contents read = again.load();
    ASSERT_EQ(read.outbox.at(0).photos.size(), 2u);
    EXPECT_EQ(read.outbox[0].photos[0].id, "locked");
    EXPECT_TRUE(read.outbox[0].photos[0].jpeg.empty());
    EXPECT_EQ(read.outbox[0].photos[1].jpeg, "jpeg of fine");
    // The locked photo is saved back with empty bytes. The save must neither drop its id nor clear
    // away what stands at its path, or a passing read error would cost the photo for good.
    ASSERT_TRUE(again.save(read));
    EXPECT_EQ(photoFiles(), (std::vector<std::string>{"fine.jpg", "locked.jpg"}));
    EXPECT_TRUE(lines().empty());
}

// Photo ids become file names, so an id with a slash could reach outside the Photos folder. Such
// photos are refused and counted, two here, while ok is still written.
TEST_F(StoreFixture, PhotoIdsThatArentFileNamesAreNeverPaths) {
    auto store = files();
    store.load();
    Contents c;
    c.drafts[Route::chat("a")] = Draft{"a", {photo("../x"), photo("a/b"), photo("ok")}};
    auto saved = store.save(c);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), SaveError::photosNotKept(2));
    EXPECT_EQ(photoFiles(), (std::vector<std::string>{"ok.jpg"}));
    // Joined to Photos, ../x.jpg would land in the store's folder. Joined to the store's folder,
    // it would land in dir. Both places must stay empty.
    EXPECT_FALSE(fs::exists(dir / "x.jpg"));
    EXPECT_FALSE(fs::exists(folder / "x.jpg"));
    EXPECT_EQ(lines().size(), 2u);

    // Cleared so that the lines below come from the load alone. They name both refused ids, which
    // shows that the save still wrote them into the list.
    log.clear();
    const Contents read = files().load();
    ASSERT_EQ(read.drafts.at(Route::chat("a")).photos.size(), 1u);
    EXPECT_EQ(read.drafts.at(Route::chat("a")).photos[0].id, "ok");
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "An unsent photo whose id isn't a file name was left out: ../x",
                           "An unsent photo whose id isn't a file name was left out: a/b"}));
}

// A plain file where the Photos folder belongs makes each photo fail, but the words must still be
// saved.
TEST_F(StoreFixture, APhotosFileInTheWayStillKeepsTheList) {
    auto store = files();
    store.load();
    fs::create_directories(folder);
    std::FILE* f = std::fopen((folder / "Photos").c_str(), "wb");
    std::fclose(f);
    Contents c;
    c.drafts[Route::chat("a")] = Draft{"words", {photo("p1"), photo("p2")}};
    c.outbox = {queued("m", {photo("p3")})};
    auto saved = store.save(c);
    ASSERT_FALSE(saved);
    // Two draft photos and one outbox photo make 3, yet the cause is logged once, for the folder.
    EXPECT_EQ(saved.error(), SaveError::photosNotKept(3));
    ASSERT_EQ(lines().size(), 1u);
    // Searching backwards from position 0 can match at the start alone, so this is a test for a
    // prefix. The system's own words follow it.
    EXPECT_EQ(lines()[0].rfind("The unsent photos folder couldn't be made: ", 0), 0u);
    // The list is written; the photos it names are dropped when read back.
    const Contents read = files().load();
    EXPECT_EQ(read.drafts.at(Route::chat("a")).text, "words");
    EXPECT_TRUE(read.drafts.at(Route::chat("a")).photos.empty());
    // The file in the way isn't deleted to make room.
    EXPECT_TRUE(fs::is_regular_file(folder / "Photos"));
}

// The folder name carries a SHA-256 of the id, address or key, so the text can't be read off the
// disk. For a hub the id is taken first, then the first address, then the key, and with none of
// them the plain name is used. The steps below empty these one after another.
TEST(UnsentFolderName, NamesNeverShowTheText) {
    const std::string hexOfC1 = "Unsent " + velto::platform::sha256Hex("c1");
    struct Case {
        const char* name;
        std::optional<std::string> text;
        std::string folder;
    };
    const std::vector<Case> cases = {
        {"none", std::nullopt, "Unsent"},
        {"empty", "", "Unsent"},
        {"an id", "c1", hexOfC1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(unsentFolderName(c.text ? std::optional<std::string_view>(*c.text) : std::nullopt), c.folder);
    }
    // Seven characters for "Unsent " and 64 hex digits for the 256-bit hash.
    EXPECT_EQ(hexOfC1.size(), 7u + 64u);

    JoinedHub hub;
    hub.key = "the-key";
    hub.addresses = {"HTTP://Hub.Local:8080", "http://other"};
    hub.hubID = "c1";
    EXPECT_EQ(unsentFolderName(hub), hexOfC1);
    hub.hubID = "";  // an empty id is no id
    EXPECT_EQ(unsentFolderName(hub), unsentFolderName(std::string_view("http://hub.local:8080")));
    hub.addresses.clear();
    EXPECT_EQ(unsentFolderName(hub), unsentFolderName(std::string_view("the-key")));
    hub.key.clear();
    EXPECT_EQ(unsentFolderName(hub), "Unsent");
}

TEST(FileUnsentStore, SavesAndLoadsOffTheMainLoopInOrder) {
    TempDir dir;
    velto::platform::MainLoop loop;
    velto::platform::BackgroundPool pool(loop, 2);
    auto store = std::make_shared<FileUnsentStore>(dir / "Unsent", pool, [] { return movedAt; });
    EXPECT_EQ(store->folder(), dir / "Unsent");
    Contents c;
    c.outbox = {queued("m1", {photo("p1")})};
    // The store and contents go in as parameters, which the coroutine keeps in its own frame, so
    // the body doesn't depend on the lambda object. Each step is awaited before the next begins.
    auto both = velto::test::runOnLoop(loop, [](std::shared_ptr<FileUnsentStore> s, Contents c) -> asio::awaitable<Contents> {
        (void)co_await s->load();
        // EXPECT and not ASSERT inside the coroutine, because a failed ASSERT does a plain return,
        // which a coroutine can't contain.
        auto saved = co_await s->save(c);
        EXPECT_TRUE(saved);
        co_return co_await s->load();
    }(store, c));
    EXPECT_EQ(both, c);
    EXPECT_EQ(both.outbox.at(0).photos.at(0).jpeg, "jpeg of p1");
}

}  // namespace

}  // namespace file_unsent_store_test
