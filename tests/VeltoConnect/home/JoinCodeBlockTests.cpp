// The join code on the manual clock, with a fake browser and a real connect folder.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "Platform/foundation/Date.h"
#include "Platform/ui/Query.h"
#include "Platform/foundation/Json.h"
#include "Platform/ui/Scene.h"
#include "VeltoConnect/home/JoinCodeBlock.h"
#include "tests/support/TempDir.h"

namespace velto::connect {
namespace {

using namespace std::chrono_literals;
using platform::Date;
using Line = JoinCodeBlock::StatusLine;
using Record = std::map<std::string, std::string>;

// Keeps the handlers for the test to call; a cancel leaves no trace.
struct JoinBrowser : kit::ServiceBrowser {
    Handlers handlers;
    void start(Handlers h) override { handlers = std::move(h); }
    void cancel() override {}
};

// Puts a block on a manual clock with its connect folder below a temporary one. The folder is not
// made here, so a test can tell whether a send made it. The block's callbacks capture this rig,
// which must therefore stay in place.
struct JoinRig {
    test::TempDir dir;
    std::filesystem::path folder = dir / "connect";
    platform::MainLoop loop;
    platform::ManualClock clock{loop, Date::fromUnix(1772357400)};  // 2026-03-01T09:30:00Z
    std::vector<std::shared_ptr<JoinBrowser>> browsers;
    // Counts the calls of the block's second callback, which a successful send makes once and a
    // failed one not at all.
    int looks = 0;
    JoinCodeBlock block{loop, clock,
                        [this](const std::string&) {
                            browsers.push_back(std::make_shared<JoinBrowser>());
                            return browsers.back();
                        },
                        [this] { ++looks; }, folder};

    // Replaces the list on the network. Hubs are numbered by position, so {"Kitchen", "Studio"}
    // become hub0.local and hub1.local, both on port 7480. A browse must have begun, as back()
    // needs a browser.
    void hubs(std::vector<std::string> names) {
        std::vector<kit::ServiceBrowser::Result> results;
        int n = 0;
        for (auto& name : names) {
            results.push_back({name, Record{{"id", "h" + std::to_string(n)}, {"host", "hub" + std::to_string(n) + ".local"},
                                            {"port", "7480"}}});
            ++n;
        }
        browsers.back()->handlers.results(std::move(results));
        loop.runUntilIdle();
    }
    void state(const std::string& json) { dir.write("connect/state.json", json); }
    // Writes an answer stamped relative to the send: -2 after a send at 09:30:00 gives
    // 09:29:58.000. It reads sentAt() unchecked, so a send must have succeeded before. The text
    // goes into the JSON unescaped and must hold no quotes or backslashes.
    void joinRecord(const std::string& state, double secondsFromSend, std::optional<std::string> text = std::nullopt) {
        const Date at = *block.sentAt() + platform::Duration(secondsFromSend);
        std::string record = R"({"hub":"http://studio.local:7480","join":{"at":")" + platform::iso8601::writeMillis(at) +
                             R"(","state":")" + state + "\"" + (text ? ",\"text\":\"" + *text + "\"" : "") + "}}";
        this->state(record);
    }
    // Time passes only here. One second is enough for the block to look at state.json and the
    // found hubs again.
    void tick(double seconds = 1) { clock.advance(platform::Duration(seconds)); }
    bool joinFile() const { return std::filesystem::exists(folder / "join.json"); }
    // Keeps the permission bits and drops the file type, so the result compares with plain octal
    // modes.
    unsigned mode(const std::filesystem::path& p) const {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_mode & 0777;
    }
};

// The address is filled in by itself only when there is no doubt: from the saved hub, else from
// the one hub found.
TEST(JoinCodeBlock, FillsTheAddressFromStateThenFromTheOnlyHub) {
    JoinRig rig;
    rig.block.watch();
    rig.loop.runUntilIdle();
    rig.hubs({"Kitchen", "Studio"});
    rig.tick();
    EXPECT_EQ(rig.block.address(), "");  // two hubs: the user chooses
    rig.hubs({"Kitchen"});
    rig.tick();
    EXPECT_EQ(rig.block.address(), "http://hub0.local:7480");

    // Here state.json already names a hub, and that wins over the single hub on the network.
    JoinRig other;
    other.state(R"({"hub":"https://velto.example.com"})");
    other.block.watch();
    other.loop.runUntilIdle();
    other.hubs({"Kitchen"});
    other.tick();
    EXPECT_EQ(other.block.address(), "https://velto.example.com");
}

// Return in either field sends, as "Add" does.
TEST(JoinCodeBlock, ReturnInEitherFieldSends) {
    for (const char* field : {"Velto address", "Code"}) {
        // Names the field in a failure, since both go through the same lines.
        SCOPED_TRACE(field);
        JoinRig rig;
        rig.block.watch();
        rig.loop.runUntilIdle();
        ui::Node tree = rig.block.body();
        ASSERT_TRUE(ui::type(tree, "Velto address", "studio.local:7480"));
        ASSERT_TRUE(ui::type(tree, "Code", "AB-12"));
        // The body is built again after the typing, so Return acts on a view that has both values.
        ASSERT_TRUE(ui::submit(rig.block.body(), field)) << "Return in the field does nothing";
        rig.loop.runUntilIdle();
        EXPECT_TRUE(rig.joinFile());
    }
}

// Follows one send nobody answers: the file and its modes, then the words as the clock moves on.
TEST(JoinCodeBlock, ASendIsWrittenPrivatelyAndWordedUntilItTimesOut) {
    JoinRig rig;
    rig.block.watch();
    rig.loop.runUntilIdle();
    rig.block.setAddress("studio.local:7480");
    rig.block.setCode(" AB-12 ");
    rig.block.send();
    rig.loop.runUntilIdle();
    ASSERT_TRUE(rig.joinFile());
    // The file holds the join code, so only its owner may read it, and the folder is closed to
    // others as well.
    EXPECT_EQ(rig.mode(rig.folder / "join.json"), 0600u);
    EXPECT_EQ(rig.mode(rig.folder), 0700u);
    // Each of the three fields is required, so a missing one fails the decoding instead of giving
    // an empty value.
    auto written = platform::json::decodeWith<Record>(test::readWholeFile(rig.folder / "join.json"), [](const platform::json::Obj& o) {
        return Record{{"hub", o.required<std::string>("hub")}, {"code", o.required<std::string>("code")},
                      {"at", o.required<std::string>("at")}};
    });
    ASSERT_TRUE(written);
    EXPECT_EQ(written.value(), (Record{{"hub", "http://studio.local:7480"}, {"code", "AB-12"}, {"at", "2026-03-01T09:30:00Z"}}));
    EXPECT_EQ(rig.looks, 1);
    EXPECT_EQ(rig.block.statusLine(), (Line{"Sending…", false}));
    // At 15 s the send still counts as under way; at 16 s it is told as not picked up.
    rig.tick(15);
    EXPECT_EQ(rig.block.statusLine(), (Line{"Sending…", false}));
    rig.tick();
    EXPECT_EQ(rig.block.statusLine(), (Line{std::string(JoinCodeBlock::notPickedUp), true}));
    // This makes 60 s since the send, and the file is still there for a late reader. One second
    // later it is removed, while the words stay.
    rig.tick(44);
    EXPECT_TRUE(rig.joinFile());
    rig.tick(1);
    EXPECT_FALSE(rig.joinFile());
    EXPECT_EQ(rig.block.statusLine(), (Line{std::string(JoinCodeBlock::notPickedUp), true}));
}

// An old state.json may hold the answer to an earlier send, so a record counts only if its time
// fits this one.
TEST(JoinCodeBlock, OnlyARecordOfThisSendAnswers) {
    struct Case {
        const char* what;
        std::string state;
        double at;
        std::optional<std::string> text;
        std::optional<Line> line;
    };
    // A record 0.5 s older than the send is accepted, one 2 s older is not. Empty words are shown
    // as they are; the stock sentence steps in only when "text" is absent.
    const Case cases[] = {
        {"2 s before the send", "claiming", -2, std::nullopt, Line{"Sending…", false}},
        {"0.5 s before the send", "claiming", -0.5, std::nullopt, Line{"Adding this computer…", false}},
        {"joined", "joined", 0.2, std::nullopt, Line{"Added. Connecting…", false}},
        {"failed with words", "failed", 1, "The code ran out.", Line{"The code ran out.", true}},
        {"failed with empty words", "failed", 1, "", Line{"", true}},
        {"failed without words", "expired", 1, std::nullopt, Line{std::string(JoinCodeBlock::didntWork), true}},
    };
    for (const auto& c : cases) {
        JoinRig rig;
        rig.block.watch();
        rig.block.setAddress("studio.local");
        rig.block.setCode("AB-12");
        rig.block.send();
        // No loop run is needed in between: send() has set sentAt() by the time it returns.
        rig.joinRecord(c.state, c.at, c.text);
        rig.tick();
        EXPECT_EQ(rig.block.statusLine(), c.line) << c.what;
        // Only a join clears the code and removes join.json. After a failure the code stays in the
        // field for another try.
        const bool joined = c.state == "joined";
        EXPECT_EQ(rig.block.code(), joined ? "" : "AB-12") << c.what;
        EXPECT_EQ(rig.joinFile(), !joined) << c.what;
    }
    JoinRig rig;  // a state.json without "hub" never answers
    rig.block.watch();
    rig.block.setAddress("studio.local");
    rig.block.setCode("AB-12");
    rig.block.send();
    // The time and the state would both fit this send, so the missing "hub" alone makes the record
    // count for nothing.
    rig.state(R"({"join":{"at":"2026-03-01T09:30:00Z","state":"joined"}})");
    rig.tick();
    EXPECT_EQ(rig.block.statusLine(), (Line{"Sending…", false}));
}

// Three sends that fail: without an address, with a failing write, and with the folder's place
// taken.
TEST(JoinCodeBlock, RefusedSendsWriteNothing) {
    JoinRig rig;
    rig.block.setCode("AB-12");
    rig.block.send();
    EXPECT_EQ(rig.block.statusLine(), (Line{std::string(JoinCodeBlock::unusable), true}));
    // The address is checked before the disk is touched, so not even the folder is made.
    EXPECT_FALSE(std::filesystem::exists(rig.folder));
    EXPECT_EQ(rig.block.sentAt(), std::nullopt);

    rig.block.setAddress("studio.local");
    // Stands in for the real writer, to fail at the write itself with a usable address and code.
    rig.block.write = [](const std::filesystem::path&, std::string_view) -> platform::Result<platform::Done> {
        return platform::Error{"disk full"};
    };
    rig.block.send();
    EXPECT_EQ(rig.block.statusLine(), (Line{std::string(JoinCodeBlock::couldNotSend), true}));
    EXPECT_EQ(rig.looks, 0);

    // A file where the folder should be: the send fails, nothing else is touched.
    JoinRig blocked;
    blocked.dir.write("connect", "not a folder");
    blocked.block.setAddress("studio.local");
    blocked.block.setCode("AB-12");
    blocked.block.send();
    EXPECT_EQ(blocked.block.statusLine(), (Line{std::string(JoinCodeBlock::couldNotSend), true}));
}

// The refusal comes after the hubs and leaves them listed, so the view shows both at once.
TEST(JoinCodeBlock, TheViewOffersHubsAndTellsTheRefusal) {
    JoinRig rig;
    rig.block.watch();
    rig.loop.runUntilIdle();
    rig.hubs({"Kitchen", "Studio"});
    rig.browsers.back()->handlers.state(kit::ServiceBrowser::State::waiting,
                                        kit::ServiceBrowser::Error{kit::ServiceBrowser::policyDenied, "denied"});
    rig.loop.runUntilIdle();
    // The body is built anew at each render, so a change in the block shows only after another
    // render().
    ui::Scene scene([&] { return rig.block.body(); });
    ui::Node tree = scene.render();
    EXPECT_TRUE(ui::hasText(tree, "Kitchen on this network"));
    EXPECT_TRUE(ui::hasText(tree, "Studio on this network"));
    EXPECT_TRUE(ui::hasText(tree, "Connect isn't allowed to look at your network. The Avahi daemon refused, so type the "
                                  "address."));
    // Both hubs offer "Use"; the press takes the first, which is Kitchen at hub0.
    ASSERT_TRUE(ui::press(tree, "Use"));
    EXPECT_EQ(rig.block.address(), "http://hub0.local:7480");
    tree = scene.render();
    EXPECT_TRUE(ui::findButton(tree, "Chosen"));
    rig.block.stopWatching();
    EXPECT_TRUE(rig.block.network().found().empty());
}

}  // namespace
}  // namespace velto::connect
