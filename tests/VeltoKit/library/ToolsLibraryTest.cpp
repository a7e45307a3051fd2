/*
 * Checks how the tools library is read from a hub's reply, what it answers about itself, and how
 * it is changed through hub calls. Hand-written JSON goes through json::decode into a
 * ToolsLibrary, whose servers and tools then answer about levels, places and search. The call
 * tests run against a RecordingHub: a reply is set under an action's name first, runToEnd drives
 * the call to its result, and the recorded calls are compared with the inputs that should have
 * gone out. toolsReply serves both halves, while toolAt and serverOn build small values directly
 * where no JSON is needed.
 */
#include "VeltoKit/library/ToolsLibrary.h"

#include <gtest/gtest.h>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Uuid.h"
#include "tests/fakes/RecordingHub.h"
#include "tests/support/RunOnLoop.h"

namespace velto::kit {
namespace {

namespace json = platform::json;
using Texts = std::vector<std::string>;
using ToolPlaces = std::map<std::string, ToolPlace>;

// Mixes good words with two the reader doesn't know, the place "Own" and the level "Later". The
// decoding test and the call test both need this text to read, so an unknown word must not turn
// the whole reply down.
const char* const toolsReply = R"({"servers":[
    {"name":"files","description":"Reads files","inLibrary":true,"computers":["Studio","air"],"wanted":["quill"],
     "on":{"quill":{"Studio":"own","air":"Own"},"ivy":{"mini":"own-off"}},
     "tools":[{"name":"files/read","title":"Read","description":"","risk":"read","level":"allow","canAllow":true,
               "bots":[{"bot":"ivy","level":"Later"}]}]}],
    "bots":[{"id":"quill","name":"Quill","count":1}]})";

// The defaults give a tool that no bot has its own level for and that may be set to allow.
LibraryTool toolAt(BotToolLevel level, std::vector<LibraryTool::Own> bots = {}, bool canAllow = true) {
    return LibraryTool{"t", "", "", "change", std::move(level), canAllow, std::move(bots)};
}

// Computers and tools stay empty, so what such a server answers rests on its name, description,
// wanted and on.
LibraryServer serverOn(std::string name, std::string description, Texts wanted,
                       std::map<std::string, ToolPlaces> on = {}) {
    return LibraryServer{std::move(name), std::move(description), true, {}, std::move(wanted), std::move(on), {}};
}

Texts serverNames(const std::vector<LibraryServer>& list) {
    Texts out;
    for (const auto& s : list) out.push_back(s.name);
    return out;
}

// Strict about shape but lenient about words: a missing key or a wrong type fails the whole
// decode, while an unfamiliar place or level is kept as unknown.
TEST(ToolsLibrary, ReadsStrictly) {
    auto lib = json::decode<ToolsLibrary>(toolsReply);
    ASSERT_TRUE(lib) << lib.error().message();
    const LibraryServer& files = lib->servers.at(0);
    EXPECT_EQ(files.on.at("quill").at("air"), ToolPlace::unknown) << "a capitalised place word reads as unknown";
    EXPECT_EQ(files.tools.at(0).bots.at(0).level, BotToolLevel::unknown("Later"));
    // Writing and reading again must change nothing. The texts are compared too because they take
    // in the bots list, which comparing servers leaves out.
    auto back = json::decode<ToolsLibrary>(json::text(lib->toJson()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->servers, lib->servers);
    EXPECT_EQ(json::text(back->toJson()), json::text(lib->toJson()));

    // These fragments are left open: server and tool end in a comma so that a case can add its own
    // last key, and bots closes the outer object.
    const std::string server = R"({"name":"s","description":"","inLibrary":true,"computers":[],"wanted":[],"on":{},)";
    const std::string tool = R"({"name":"t","title":"","description":"","risk":"","level":"ask","canAllow":true,)";
    const std::string bots = R"("bots":[{"id":"q","name":"Q","count":0}]})";
    // The cases leave out computers, a tool's title, canAllow, a bot's level on a tool, a bot's
    // count and the bots list, put a number where a place word belongs, and end with a top-level
    // array and a page of HTML.
    for (const std::string& bad : std::vector<std::string>{
             R"({"servers":[{"name":"s","description":"","inLibrary":true,"wanted":[],"on":{},"tools":[]}],)" + bots,
             R"({"servers":[)" + server + R"("tools":[{"name":"t","description":"","risk":"","level":"ask","canAllow":true,"bots":[]}]}],)" + bots,
             R"({"servers":[)" + server + R"("tools":[{"name":"t","title":"","description":"","risk":"","level":"ask","bots":[]}]}],)" + bots,
             R"({"servers":[)" + server + R"("tools":[)" + tool + R"("bots":[{"bot":"q"}]}]}],)" + bots,
             R"({"servers":[{"name":"s","description":"","inLibrary":true,"computers":[],"wanted":[],"on":{"q":{"m":1}},"tools":[]}],)" + bots,
             R"({"servers":[],"bots":[{"id":"q","name":"Q"}]})",
             std::string(R"({"servers":[]})"),
             std::string(R"([{"servers":[],"bots":[]}])"),
             std::string("<html><body>OK</body></html>"),
         })
        EXPECT_FALSE(json::decode<ToolsLibrary>(bad)) << bad;
    EXPECT_TRUE(json::decode<ToolsLibrary>(R"({"servers":[)" + server + R"("tools":[)" + tool + R"("bots":[]}]}],)" + bots))
        << "the good twin of the cases above reads";
}

TEST(ToolsLibrary, PlacesAndTools) {
    // read is the answer of readToolPlace, which turns a strange word into unknown; strict is that
    // of toolPlace, which gives nothing for it. The literal word "unknown" is a proper value to
    // both, so the strict reader can tell it from a misspelt "Own".
    struct Place {
        const char* word;
        ToolPlace read;
        std::optional<ToolPlace> strict;
    };
    for (const auto& c : {Place{"own", ToolPlace::own, ToolPlace::own}, Place{"own-off", ToolPlace::ownOff, ToolPlace::ownOff},
                          Place{"Own", ToolPlace::unknown, std::nullopt}, Place{"unknown", ToolPlace::unknown, ToolPlace::unknown},
                          Place{"", ToolPlace::unknown, std::nullopt}}) {
        EXPECT_EQ(readToolPlace(c.word), c.read) << c.word;
        EXPECT_EQ(toolPlace(c.word), c.strict) << c.word;
    }

    const auto b1 = LibraryTool::Own{"b1", BotToolLevel::ask()};
    const auto b2 = LibraryTool::Own{"b2", BotToolLevel::off()};
    // A bot is listed when its level differs from the tool's. The tool is at ask, so b1, also at
    // ask, is left out and b2 remains; when no bot differs there is no value at all, not an empty
    // text.
    EXPECT_EQ(toolAt(BotToolLevel::ask(), {b1, b2}).exceptions(), "b2: Off");
    EXPECT_EQ(toolAt(BotToolLevel::ask(), {b1}).exceptions(), std::nullopt);
    EXPECT_EQ(toolAt(BotToolLevel::ask(), {}, false).choices(), (std::vector{BotToolLevel::ask(), BotToolLevel::off()}));
    EXPECT_EQ(toolAt(BotToolLevel::ask()).choices(), BotToolLevel::all());
    // The first slash alone divides, so a/b/c keeps b/c. An empty side is passed over, which makes
    // both /x and x/ give x, and a name that is just a slash stays whole.
    for (auto [name, shortName] : {std::pair{"files/read", "read"}, {"a/b/c", "b/c"}, {"/x", "x"}, {"x/", "x"}, {"x", "x"}, {"/", "/"}}) {
        LibraryTool t = toolAt(BotToolLevel::ask());
        t.name = name;
        EXPECT_EQ(t.shortName(), shortName) << name;
    }

    LibraryServer counted = serverOn("s", "", {});
    // Two allow, one off and one unknown: the unknown level is left out of the words, and so is
    // ask, which no tool here has.
    for (auto level : {BotToolLevel::allow(), BotToolLevel::unknown("x"), BotToolLevel::off(), BotToolLevel::allow()})
        counted.tools.push_back(toolAt(level));
    EXPECT_EQ(counted.levelCounts(), "2 Allowed \u00b7 1 Off");
    EXPECT_EQ(serverOn("s", "", {}).levelCounts(), "");
}

TEST(ToolsLibrary, WhereABotHasAServer) {
    // wanted decides viaDoor, and an own place decides ownOn. "own" also has a switched-off copy
    // on "old", which must not count, and "off" has nothing but such a copy. "Both" differs from
    // "both" in case and so matches neither list.
    const LibraryServer s = serverOn("s", "", {"both", "door"},
                                     {{"both", {{"studio", ToolPlace::own}}},
                                      {"own", {{"mini", ToolPlace::own}, {"Studio", ToolPlace::own}, {"air", ToolPlace::own},
                                               {"old", ToolPlace::ownOff}}},
                                      {"off", {{"mini", ToolPlace::ownOff}}}});
    struct Case {
        const char* bot;
        bool viaDoor, ownOn;
        std::optional<std::string> words;
    };
    for (const auto& c : {Case{"both", true, true, "Its own copy is on too"}, Case{"own", false, true, "Its own copy only"},
                          Case{"door", true, false, std::nullopt}, Case{"off", false, false, std::nullopt},
                          Case{"Both", false, false, std::nullopt}}) {
        EXPECT_EQ(s.viaDoor(c.bot), c.viaDoor) << c.bot;
        EXPECT_EQ(s.ownOn(c.bot), c.ownOn) << c.bot;
        EXPECT_EQ(s.has(c.bot), c.viaDoor || c.ownOn) << c.bot;
        EXPECT_EQ(s.words(c.bot), c.words) << c.bot;
    }
    // "old" is missing because its copy is off. The order is by bytes, as in the map's keys, so
    // the capital S comes before the small letters.
    EXPECT_EQ(s.ownComputers("own"), (Texts{"Studio", "air", "mini"}));
    // An empty list of bots is on nowhere, where a plain all-of check would have said yes.
    EXPECT_FALSE(s.onEvery({}));
    EXPECT_TRUE(s.onEvery({"both", "door"}));
    EXPECT_FALSE(s.onEvery({"both", "own"})) << "an own copy doesn't count";
}

TEST(ToolsLibrary, SearchKeepsTheLibrarysOrder) {
    // The order is neither alphabetical nor by quality of match, so a sorted result would show up:
    // "Files" matches by name yet must stay behind "zeta", which matches by description.
    const ToolsLibrary lib{{serverOn("zeta", "Reads files", {"q"}), serverOn("Files", "", {}, {{"q", {{"m", ToolPlace::own}}}}),
                            serverOn("alpha", "mail", {"q"}), serverOn("beta", "FILES\u0130", {})},
                           {}};
    EXPECT_EQ(serverNames(lib.top("   ")), (Texts{"zeta", "Files", "alpha", "beta"}));
    EXPECT_EQ(serverNames(lib.top(" Files")), (Texts{"zeta", "Files", "beta"}));
    // U+0130 lower-cases to two code points, i and the combining dot U+0307. The search text
    // spells out those two, so lower-casing one character to one would miss beta.
    EXPECT_EQ(serverNames(lib.top("files\u0069\u0307")), (Texts{"beta"})) << "full lower-casing";
    // column first needs the bot to have the server, through wanted or an own copy. beta matches
    // the words but has no "q", so it drops out here although top finds it.
    EXPECT_EQ(serverNames(lib.column("q", "files")), (Texts{"zeta", "Files"}));
    EXPECT_EQ(serverNames(lib.column("q", "")), (Texts{"zeta", "Files", "alpha"}));
}

// The order of the five calls matters, because the checks at the end pick them out of hub.calls by
// position.
TEST(ToolsLibraryCalls, ActionsAndInputs) {
    velto::test::RecordingHub hub;
    hub.reply("tools.library", toolsReply);
    hub.reply("tool.give", R"([{"computer":"studio","state":"done","detail":"Added."}])");
    hub.reply("tool.take", "[]");
    hub.reply("tool.set", R"({"name":"files/read","title":"Read","description":"","risk":"read","level":"off","canAllow":true,"bots":[]})");

    ASSERT_TRUE(velto::test::runToEnd(toolsLibrary(hub)));
    auto given = velto::test::runToEnd(giveTool(hub, "files", "quill"));
    ASSERT_TRUE(given);
    EXPECT_EQ(SkillResult::words(*given), "Added.");
    ASSERT_TRUE(velto::test::runToEnd(takeTool(hub, "files", "quill")));
    auto set = velto::test::runToEnd(setToolLevel(hub, "files/read", BotToolLevel::off(), std::nullopt));
    ASSERT_TRUE(set);
    EXPECT_EQ(set->level, BotToolLevel::off());
    // The canned reply still says off, so what this call proves is its input: an unknown level
    // goes out as the word it was made from.
    ASSERT_TRUE(velto::test::runToEnd(setToolLevel(hub, "files/read", BotToolLevel::unknown("sometimes"), "ivy")));

    ASSERT_EQ(hub.calls.size(), 5u);
    EXPECT_EQ(hub.calls[0].name, "tools.library");
    EXPECT_EQ(json::text(hub.calls[0].input), "{}");
    Texts ids;
    for (const auto& call : hub.calls) {
        EXPECT_FALSE(call.timeout) << call.name;
        // The library call carries no clientId and is skipped, so ids runs one behind hub.calls:
        // ids[1] belongs to calls[2].
        if (!call.input.contains("clientId")) continue;
        const std::string id = call.input["clientId"].get<std::string>();
        auto parsed = platform::Uuid::parse(id);
        ASSERT_TRUE(parsed) << id;
        // Writing the parsed id back must give the same text, so the id was sent in the very
        // spelling that Uuid writes.
        EXPECT_EQ(parsed->text(), id);
        ids.push_back(id);
    }
    ASSERT_EQ(ids.size(), 4u);
    // Two calls must not share an id, even two of the same action, as with the two tool.set calls
    // below.
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[2], ids[3]);
    EXPECT_EQ(hub.calls[2].name, "tool.take");
    // Comparing the whole text also pins the order of the keys and shows that nothing extra is
    // sent.
    EXPECT_EQ(json::text(hub.calls[2].input), R"({"server":"files","bot":"quill","clientId":")" + ids[1] + R"("})");
    EXPECT_EQ(json::text(hub.calls[3].input), R"({"tool":"files/read","level":"off","clientId":")" + ids[2] + R"("})")
        << "no bot key without a bot";
    EXPECT_EQ(json::text(hub.calls[4].input),
              R"({"tool":"files/read","level":"sometimes","bot":"ivy","clientId":")" + ids[3] + R"("})");
}

// A reply of the wrong shape becomes a failed result, and an error from the hub reaches the caller
// as the same value, its sentence intact.
TEST(ToolsLibraryCalls, FailuresPassUnchanged) {
    velto::test::RecordingHub hub;
    hub.reply("tools.library", R"([{"servers":[],"bots":[]}])");
    auto array = velto::test::runToEnd(toolsLibrary(hub));
    ASSERT_FALSE(array);
    hub.fail("tool.give", HubError::server("Not allowed."));
    auto given = velto::test::runToEnd(giveTool(hub, "files", "quill"));
    ASSERT_FALSE(given);
    EXPECT_EQ(given.error(), HubFailure(HubError::server("Not allowed.")));
    hub.reply("tool.set", R"({"name":"files/read"})");
    EXPECT_FALSE(velto::test::runToEnd(setToolLevel(hub, "files/read", BotToolLevel::ask(), std::nullopt)))
        << "the tool that comes back is read strictly";
}

}  // namespace
}  // namespace velto::kit
