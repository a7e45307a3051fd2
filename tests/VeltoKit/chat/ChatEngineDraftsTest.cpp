/*
 * Checks how the engine keeps unsent drafts, text and photos held by route. A change shows in
 * draft() at once, while the write to the store waits until the changes have paused; store->saves
 * then holds what was written. The tests move the clock by hand, so they can look on both sides of
 * that pause. Photos left behind by a move and saves that fail are told as a sentence in
 * problem(), which the tests reset before looking for a new one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/VeltoKit/chat/EngineTesting.h"

namespace velto::kit::test {
namespace {

struct DraftsFixture : EngineFixture {
    void SetUp() override {
        EngineFixture::SetUp();
        run(engine->start());
    }
    static DraftPhoto photo(int n) { return DraftPhoto{"p" + std::to_string(n), "jpeg", 4, 3}; }
    static std::vector<DraftPhoto> photos(int from, int to) {
        std::vector<DraftPhoto> out;
        for (int n = from; n <= to; ++n) out.push_back(photo(n));
        return out;
    }
};

const Route chatA = Route::chat("a");
const Route chatB = Route::chat("b");

TEST_F(DraftsFixture, TenChangesInABurstAreWrittenOnce) {
    const std::size_t before = store->saves.size();
    std::string typed;
    for (int i = 0; i < 10; ++i) {
        typed += "x";
        engine->setDraftText(typed, chatA);
        advance(0.02);
    }
    EXPECT_EQ(store->saves.size(), before);
    advance(0.27);  // 0.29 after the last change
    // 0.47 seconds have gone by since the first change, so the wait runs from the last one and
    // starts over with each change.
    EXPECT_EQ(store->saves.size(), before);
    advance(0.02);
    ASSERT_EQ(store->saves.size(), before + 1);
    EXPECT_EQ(store->saves.back().drafts.at(chatA).text, "xxxxxxxxxx");

    // The same text again is no change; emptying it removes the draft.
    engine->setDraftText("xxxxxxxxxx", chatA);
    advance(1);
    EXPECT_EQ(store->saves.size(), before + 1);
    engine->setDraftText("", chatA);
    advance(1);
    EXPECT_TRUE(engine->drafts().empty());
    EXPECT_TRUE(store->saves.back().drafts.empty());
}

TEST_F(DraftsFixture, PhotosStopAtSixAndMovingKeepsWhatDoesntFit) {
    engine->addPhotos(photos(1, 4), chatA);
    engine->addPhotos(photos(5, 8), chatA);
    EXPECT_EQ(engine->draft(chatA).photos, photos(1, 6));
    engine->removePhoto(photo(2), chatA);
    // Photo 9 isn't in the draft, so this changes nothing.
    engine->removePhoto(photo(9), chatA);
    EXPECT_EQ(engine->draft(chatA).photos.size(), 5u);
    engine->setDraftText("from a", chatA);

    engine->addPhotos(photos(20, 22), chatB);
    engine->setDraftText("to b", chatB);
    // b has three photos and room for three more, so 1, 3 and 4 go over, ahead of b's own, while 5
    // and 6 stay. The text moves whole, with a's line first.
    engine->moveDraft(chatA, chatB);
    const Draft b = engine->draft(chatB);
    EXPECT_EQ(b.text, "from a\nto b");
    std::vector<DraftPhoto> expected = {photo(1), photo(3), photo(4), photo(20), photo(21), photo(22)};
    EXPECT_EQ(b.photos, expected);
    EXPECT_EQ(engine->draft(chatA), (Draft{"", {photo(5), photo(6)}}));
    EXPECT_EQ(engine->problem(), "Only 6 photos fit in a message, so the rest are still with your other draft.");

    engine->setProblem(std::nullopt);
    engine->moveDraft(chatB, chatB);
    EXPECT_EQ(engine->draft(chatB), b);
    EXPECT_FALSE(engine->problem());
}

TEST_F(DraftsFixture, AFailedSaveIsWorded) {
    struct Case {
        UnsentStore::SaveError error;
        std::string words;
    };
    const std::vector<Case> cases = {
        {UnsentStore::SaveError::photosNotKept(2), "Couldn't keep a photo in your unsent message on this device."},
        {UnsentStore::SaveError::notRead(), "Couldn't keep your unsent message on this device."},
        {UnsentStore::SaveError::fileSystem("No space left on device"), "Couldn't keep your unsent message on this device."},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        // Rows two and three expect the same sentence, so it is cleared to keep a later row from
        // passing on an earlier row's words.
        engine->setProblem(std::nullopt);
        store->failing = c.error;
        // Words of their own per row: the same text again is no change and saves nothing.
        const std::string typed = "words " + std::to_string(i);
        engine->setDraftText(typed, chatA);
        advance(0.31);
        EXPECT_EQ(engine->problem(), c.words);
        EXPECT_EQ(engine->draft(chatA).text, typed);  // kept in memory
    }
}

}  // namespace
}  // namespace velto::kit::test
