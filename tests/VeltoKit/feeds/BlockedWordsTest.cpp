/*
 * Checks the words that tell why something is blocked and what it waits for. Records are read from
 * JSON, and the caller passes a function that turns an owner's ID into a name, so a screen can use
 * its own names.
 */
#include <gtest/gtest.h>

#include "VeltoKit/feeds/BlockedWords.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"

namespace velto::kit {
namespace {

using velto::test::mustRead;

TEST(BlockedWords, DefaultName) {
    for (const auto& [in, out] : std::vector<std::pair<std::string, std::string>>{
             {"you", "You"}, {"You", "You"}, {"Ann", "Ann"}, {"scout bot", "Scout bot"}, {"", ""},
             {"\u00DFx", "SSx"}, {"\u00E9b\u00E8ne", "\u00C9b\u00E8ne"}, {"you2", "You2"}, {"1st", "1st"}})
        EXPECT_EQ(BlockedWords::defaultName(in), out) << in;
    EXPECT_EQ(BlockedWords::word, "Blocked");
}

TEST(BlockedWords, WaitingWordsAndLine) {
    const BlockedWords::NameOf plain = [](const std::string& id) { return BlockedWords::defaultName(id); };
    struct Case {
        const char* json;
        std::optional<std::string> waiting;
        std::string line;
    };
    // IDs in waitingOn alone give no words. An entry without a title is left out, an owner that is
    // missing or not text becomes "No one yet", and a waiting value that isn't a list is ignored
    // without failing the record. An empty reason still keeps the separator before the waiting
    // words.
    const std::vector<Case> cases{
        {R"({"reason":"Needs keys","waitingOn":["t1"]})", std::nullopt, "Needs keys"},
        {R"({"reason":"Needs keys","waiting":[{"id":"t1","title":"Fix login","owner":"you"},{"id":"t2","title":"Ship notes"}]})",
         "Blocked by \u201CFix login\u201D (You), \u201CShip notes\u201D (No one yet)",
         "Needs keys \u00B7 Blocked by \u201CFix login\u201D (You), \u201CShip notes\u201D (No one yet)"},
        {R"({"reason":"","waiting":[{"id":"t","title":"Deploy","owner":"codex"}]})",
         "Blocked by \u201CDeploy\u201D (Codex)", " \u00B7 Blocked by \u201CDeploy\u201D (Codex)"},
        {R"({"reason":"r","waiting":[{"id":"t","title":"T","owner":4},{"id":"u"}]})",
         "Blocked by \u201CT\u201D (No one yet)", "r \u00B7 Blocked by \u201CT\u201D (No one yet)"},
        {R"({"reason":"r","waiting":{"id":"t","title":"T"},"since":"soon"})", std::nullopt, "r"},
    };
    for (const auto& c : cases) {
        auto b = mustRead<Blocked>(c.json);
        EXPECT_EQ(BlockedWords::waitingWords(b, plain), c.waiting) << c.json;
        EXPECT_EQ(BlockedWords::line(b, plain), c.line) << c.json;
    }
    // The screen's own names.
    auto b = mustRead<Blocked>(R"({"reason":"r","waiting":[{"id":"t","title":"T","owner":"u7"}]})");
    EXPECT_EQ(BlockedWords::waitingWords(b, [](const std::string& id) { return "<" + id + ">"; }),
              "Blocked by \u201CT\u201D (<u7>)");
}

}  // namespace
}  // namespace velto::kit
