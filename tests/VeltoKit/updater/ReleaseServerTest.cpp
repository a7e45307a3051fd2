/*
 * Runs update checks and downloads over real HTTP against a server on this machine. A test first
 * registers the answers by path, then hands a check or a fetcher call to runOnLoop, which gives
 * back the finished result to compare. Checks go through the fixture's check helper, while the
 * size and download tests also call the fetcher directly. The tests look at the outcome, at the
 * paths the server was asked for, and at what is left on disk.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>

#include "Platform/dispatch/MainLoop.h"
#include "VeltoKit/updater/URLSessionFetcher.h"
#include "tests/fakes/FakeHub.h"
#include "tests/support/RunOnLoop.h"
#include "tests/support/TempDir.h"

using namespace velto::kit;
using velto::test::runOnLoop;

namespace {

const char* const later = "Couldn't check for updates right now, and Velto will try again later.";

// The notes sit in a raw string, so each \n reaches the parser as a JSON escape. Once decoded they
// start with an empty line and an indented "Faster panel.", which is the line the offer has to
// show. The digest and size match no real file; a check reads the manifest without downloading
// what it lists.
std::string manifest(const std::string& version, const std::string& name, const std::string& kind = "connect") {
    return R"({"schema":1,"version":")" + version + R"(","notes":"\n  Faster panel.  \nMore.","files":[{"name":")" +
           name + R"(","kind":")" + kind + R"(","sha256":"ab","size":4}]})";
}

// Members are destroyed in reverse order, so the fetcher goes before the server and the loop goes
// last. GoogleTest builds a new fixture for each test, so replies and seen requests don't carry
// over.
struct ReleaseServer : ::testing::Test {
    velto::platform::MainLoop loop;
    velto::test::FakeHub server;
    URLSessionFetcher fetcher;

    // The default installed version is one day behind the 2026.11.9.0 most manifests here carry,
    // so a plain check finds an update. Passing nullopt means the installed version is unknown.
    UpdateOutcome check(const std::string& address, std::optional<std::string> installed = "2026.11.8.0") {
        return runOnLoop(loop, AppUpdates::check(address, installed, ReleaseFileKind::connect, fetcher));
    }
};

}  // namespace

TEST_F(ReleaseServer, CheckOutcomes) {
    const auto base = server.address();
    server.reply("GET", "/releases/manifest.json", 200, manifest("2026.11.9.0", "Velto.tar.xz"));
    server.reply("GET", "/same.json", 200, manifest("2026.11.8.0", "Velto.tar.xz"));
    server.reply("GET", "/other.json", 200, manifest("2026.11.9.0", "Velto.tar.xz", "velto"));
    server.reply("GET", "/slash.json", 200, manifest("2026.11.9.0", "a/Velto.tar.xz"));
    // The Location has no host, so it has to be resolved against the address that was asked.
    server.on("GET", "/moved.json", [&](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", "/releases/manifest.json");
    });
    server.on("GET", "/to-http.json", [&](const httplib::Request&, httplib::Response& res) {
        res.status = 301;
        res.set_header("Location", "http://example.com/manifest.json");
    });

    auto found = check(base + "/releases/manifest.json");
    ASSERT_EQ(found.kind, UpdateOutcome::Kind::available);
    // The file name takes the place of the manifest's last path part: /releases/manifest.json with
    // Velto.tar.xz gives /releases/Velto.tar.xz.
    EXPECT_EQ(found.offer->downloadURL, base + "/releases/Velto.tar.xz");
    EXPECT_EQ(found.offer->manifestURL, base + "/releases/manifest.json");
    EXPECT_EQ(found.offer->notes, "Faster panel.");
    // After a redirect the offer keeps the address that was asked, not the one that answered.
    EXPECT_EQ(check(base + "/moved.json").offer->manifestURL, base + "/moved.json");
    EXPECT_EQ(check(base + "/releases/manifest.json", std::nullopt).kind, UpdateOutcome::Kind::available);
    EXPECT_EQ(check(base + "/same.json"), UpdateOutcome::upToDate("2026.11.8.0", "2026.11.8.0"));

    struct Case {
        std::string address;
        UpdateOutcome outcome;
    } cases[] = {
        {"  \n", UpdateOutcome::off()},
        {"http://example.com/m.json",
         UpdateOutcome::failed("Updates need an https address. Plain http is only for this computer's own test server.")},
        // A check that fails says what answered, not that an install failed.
        {base + "/missing.json", UpdateOutcome::failed("The update address answered 404, not a release.")},
        {base + "/other.json", UpdateOutcome::failed("Version 2026.11.9.0 isn't ready for this app yet.")},
        {base + "/slash.json",
         UpdateOutcome::failed("The release lists a download name that isn't a plain file name, so it was not used.")},
        {base + "/to-http.json",
         UpdateOutcome::failed("Updates need an https address. Plain http is only for this computer's own test server.")},
    };
    // Drops the requests made above, so the list compared below holds just those of the failing
    // cases.
    server.clearSeen();
    for (const auto& c : cases) EXPECT_EQ(check(c.address), c.outcome) << c.address;
    // Neither the empty nor the refused address was asked for, nor the redirect's target.
    std::vector<std::string> asked;
    for (const auto& s : server.seen()) asked.push_back(s.path);
    EXPECT_EQ(asked, (std::vector<std::string>{"/missing.json", "/other.json", "/slash.json", "/to-http.json"}));

    server.stop();
    // With the server stopped there is no status to quote, so the outcome carries the
    // try-again-later words.
    EXPECT_EQ(check(base + "/releases/manifest.json"), UpdateOutcome::failed(later));
}

TEST_F(ReleaseServer, ManifestReadIsBounded) {
    server.reply("GET", "/big.json", 200, std::string(3'000'000, ' '));
    auto read = runOnLoop(loop, fetcher.manifestData(server.address() + "/big.json"));
    ASSERT_TRUE(read.ok());
    // The read stops one byte past the 1,000,000 limit. That extra byte is what lets the parser
    // tell an oversized manifest from one exactly at the limit.
    EXPECT_EQ(read->size(), 1'000'001u);
    EXPECT_EQ(check(server.address() + "/big.json"), UpdateOutcome::failed("The release's manifest is too large to be one."));
}

TEST_F(ReleaseServer, DownloadProgressAndFailures) {
    velto::test::TempDir dir;
    const std::string body(100'000, 'x');
    server.reply("GET", "/r/A.tar.xz", 200, body);
    server.reply("GET", "/r/broken.tar.xz", 500, "no");
    auto to = dir / "A.tar.xz";

    // The progress callback may run on another thread than the test's, so the list is filled under
    // a lock.
    std::mutex lock;
    std::vector<double> fractions;
    auto got = runOnLoop(loop, fetcher.download(server.address() + "/r/A.tar.xz", to, 100'000, [&](double f) {
        std::lock_guard g(lock);
        fractions.push_back(f);
    }));
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(velto::test::readWholeFile(to), body);
    ASSERT_FALSE(fractions.empty());
    EXPECT_EQ(fractions.back(), 1.0);
    for (std::size_t i = 1; i < fractions.size(); ++i) EXPECT_LE(fractions[i - 1], fractions[i]);

    // Without a callback nothing is reported; the file still arrives.
    EXPECT_TRUE(runOnLoop(loop, fetcher.download(server.address() + "/r/A.tar.xz", dir / "B", std::nullopt, nullptr)).ok());

    auto failed = runOnLoop(loop, fetcher.download(server.address() + "/r/broken.tar.xz", to, 100'000, nullptr));
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().failure, UpdateFailure::couldntInstall("The download address answered 500. Nothing was changed."));
    // The failed download aimed at the same path as the good one, so the earlier file must survive
    // with its bytes unchanged.
    EXPECT_EQ(velto::test::readWholeFile(to), body);

    // A body longer than the release lists is cut off and kept nowhere.
    auto cut = runOnLoop(loop, fetcher.download(server.address() + "/r/A.tar.xz", dir / "C", 99'999, nullptr));
    // The body is 100,000 bytes and the limit 99,999, so a single byte too many is enough to fail.
    ASSERT_FALSE(cut.ok());
    ASSERT_TRUE(cut.error().failure);
    EXPECT_FALSE(std::filesystem::exists(dir / "C"));
    EXPECT_FALSE(std::filesystem::exists(dir / "C.download"));
}
