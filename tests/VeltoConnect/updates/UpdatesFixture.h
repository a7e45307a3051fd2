#pragma once
// The application's update model over a fake release server: an app bundle of version 2026.11.8.0, a
// manifest (and, where asked, a signed release) served from a table, a hand-off file in a temp connect
// folder, and the quit, reopen and exit hooks recorded.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>

#include <nlohmann/json.hpp>

#include "Platform/defaults/MemoryDefaults.h"
#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "VeltoConnect/home/HomeSetup.h"
#include "VeltoConnect/updates/ConnectUpdates.h"
#include "VeltoKit/updater/SystemCommands.h"
#include "VeltoKit/updater/UpdateFetching.h"
#include "tests/VeltoKit/updater/ReleaseFixture.h"
#include "tests/support/TempDir.h"

namespace velto::connect {

// Serves files from a table and counts the manifest's reads.
struct TableFetcher : kit::UpdateFetching {
    std::map<std::string, std::string> files;
    int manifestCalls = 0;

    asio::awaitable<platform::Result<std::string, kit::UpdateError>> manifestData(std::string url) override {
        // Signatures come through this same call, so .sig addresses are left out of the count. The
        // count goes up before the lookup, so a read that ends in 404 counts too.
        if (!url.ends_with(".sig")) ++manifestCalls;
        auto it = files.find(url);
        if (it == files.end())
            co_return kit::UpdateError(kit::UpdateFailure::couldntInstall("The update address answered 404, not a release."));
        co_return it->second;
    }

    asio::awaitable<platform::Result<platform::Done, kit::UpdateError>> download(std::string url, std::filesystem::path to,
                                                                               std::optional<int64_t>, Progress progress) override {
        auto it = files.find(url);
        if (it == files.end())
            co_return kit::UpdateError(kit::UpdateFailure::couldntInstall("The download address answered 404. Nothing was changed."));
        // The temporary stream closes at the end of this statement, so the file is closed before
        // progress reports 1.0.
        std::ofstream(to, std::ios::binary) << it->second;
        if (progress) progress(1.0);
        co_return platform::Done{};
    }
};

struct UpdatesFixture : ::testing::Test {
    using Path = std::filesystem::path;
    // Ends in a slash because file names are appended straight to it.
    static constexpr const char* base = "https://updates.example.com/r/";

    // Declaration order matters here: the clock is built on the loop, and the app bundle is
    // written into the temp folder.
    platform::MainLoop loop;
    platform::ManualClock clock{loop, platform::Date{800000000}};
    test::TempDir dir;
    test::SigningKey key;
    Path app = test::makeApp(dir / "Applications", "Velto Connect", "com.kestrelby.velto.connect", "2026.11.8.0");
    std::shared_ptr<platform::MemoryDefaults> defaults = std::make_shared<platform::MemoryDefaults>();
    std::shared_ptr<TableFetcher> fetcher = std::make_shared<TableFetcher>();
    // HOME and VELTO_ROOT point into the temp folder, so paths built from them stay out of the
    // user's own. PATH needs its fallback because getenv gives null for an unset variable, and a
    // std::string can't be built from null.
    platform::Environment environment{{"HOME", (dir / "home").string()}, {"VELTO_ROOT", (dir / "root").string()},
                                      {"PATH", std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"}};
    std::unique_ptr<ConnectUpdates> updates;
    std::unique_ptr<HomeSetup> home;
    std::shared_ptr<kit::AppUpdater> updater;

    std::vector<std::string> runningNow;
    // The relaunch hook's answer, read when the hook is called, so a test can change it after
    // make.
    bool relaunchStarts = true;
    std::vector<Path> relaunched;
    int terminated = 0;
    // The exit fallbacks asked for: the wait and the status.
    std::vector<std::pair<platform::Duration, int>> fallbacks;

    UpdatesFixture() {
        // The public half of the key that publish signs with.
        defaults->set("updates.teamKey", key.publicBase64);
        defaults->set("updates.url", std::string(base) + "manifest.json");
    }

    ~UpdatesFixture() override {
        // The hooks in updates write to fields declared after it, which would be destroyed first.
        // Dropping the model here keeps those fields alive for as long as the hooks exist.
        updates.reset();
        home.reset();
    }

    // Spelled out by hand, while make asks ConnectUpdates::handoffFile. The two must agree, or
    // writeNote leaves its note where the model doesn't look.
    Path handoffPath() const { return dir / "root/run/connect/update-handoff.json"; }

    // A model for the bundle at `app`, its set-up tool at `tool` (none: the bundle carries no tool).
    void make(std::optional<Path> tool, const std::string& installed = "2026.11.8.0") {
        updates.reset();
        home.reset();
        kit::AppUpdater::Setup setup;
        setup.kind = kit::ReleaseFileKind::connect;
        setup.running = app;
        // Passed apart from the bundle, so a test can claim another installed version while the
        // bundle on disk still says 2026.11.8.0.
        setup.installedVersion = installed;
        setup.defaults = defaults;
        setup.fetcher = fetcher;
        setup.commands = std::make_shared<kit::SystemCommands>();
        setup.cache = dir / "cache";
        updater = std::make_shared<kit::AppUpdater>(loop, clock, setup);
        home = std::make_unique<HomeSetup>(loop, clock, tool, dir / "home", environment);
        updates = std::make_unique<ConnectUpdates>(loop, clock, updater,
                                                   kit::UpdateHandoff(ConnectUpdates::handoffFile(environment)), environment);
        // The attempt is recorded even when the answer is false, so a failed relaunch can still be
        // checked.
        updates->relaunch = [this](const Path& a) {
            relaunched.push_back(a);
            return relaunchStarts;
        };
        updates->terminate = [this] { ++terminated; };
        updates->exitAfter = [this](platform::Duration wait, int status) { fallbacks.emplace_back(wait, status); };
    }

    // The file entry has the same name, digest and size as the one publishManifest writes. publish
    // lists the archive's own digest and size, so this offer doesn't match its manifest.
    kit::UpdateOffer offer(const std::string& version) const {
        const std::string name = "Velto-" + version + ".tar.xz";
        return kit::UpdateOffer{version, "", kit::ReleaseFile{name, "connect", std::string(64, '0'), 10},
                                std::string(base) + name, std::string(base) + "manifest.json"};
    }

    // A manifest that lists `version`, whose file isn't served.
    void publishManifest(const std::string& version, const std::string& notes = "What's new") {
        const std::string name = "Velto-" + version + ".tar.xz";
        fetcher->files[std::string(base) + "manifest.json"] =
            kit::writeManifest({1, version, notes, {}, {}, {{name, "connect", std::string(64, '0'), 10}}});
    }

    // A signed release of `version` beside the manifest, which now lists it.
    void publish(const std::string& version, const std::string& notes = "What's new") {
        auto source = dir / ("src-" + version);
        auto made = test::makeApp(source, "Velto Connect", "com.kestrelby.velto.connect", version);
        auto archive = dir / ("Velto-" + version + ".tar.xz");
        // ASSERT_TRUE returns from this helper only, so after a failure the test carries on with
        // the table unchanged.
        ASSERT_TRUE(test::archiveApp(archive, made));
        auto bytes = test::readWholeFile(archive);
        const std::string name = "Velto-" + version + ".tar.xz";
        fetcher->files[std::string(base) + name] = bytes;
        // Signature, digest and size all come from the very bytes served, so they agree with what
        // download writes.
        fetcher->files[std::string(base) + name + ".sig"] = key.sign(bytes);
        fetcher->files[std::string(base) + "manifest.json"] =
            kit::writeManifest({1, version, notes, {}, {}, {{name, "connect", test::sha256Hex(bytes), int64_t(bytes.size())}}});
    }

    void writeNote(const std::string& version) {
        ASSERT_TRUE(kit::UpdateHandoff(handoffPath()).announce(version, std::string(base) + "velto.json"));
    }
};

}  // namespace velto::connect
