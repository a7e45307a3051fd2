/*
 * Drives the update installer against a fake server, from a signed archive to the replaced app,
 * and checks what is left on disk after success, refusal or a kill. stage downloads, verifies and
 * unpacks a release into the cache; applyNow then puts that copy in the app's place and keeps the
 * old one for rollback, and recover repairs what an interrupted run left. Other tests give
 * hand-made archives straight to ReleaseArchive. The fixture's tools hold the replaceable system
 * calls and limits, and must be set before installer() builds an installer with them.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <csignal>
#include <fstream>
#include <limits>
#include <thread>

#include <nlohmann/json.hpp>

#include "Platform/dispatch/MainLoop.h"
#include "Platform/foundation/AtomicFile.h"
#include "Platform/foundation/BundleFacts.h"
#include "Platform/defaults/MemoryDefaults.h"
#include "VeltoKit/updater/AppUpdateInstaller.h"
#include "VeltoKit/updater/ReleaseArchive.h"
#include "VeltoKit/updater/UpdateSettings.h"
#include "VeltoKit/updater/URLSessionFetcher.h"
#include "tests/VeltoKit/updater/ReleaseFixture.h"
#include "tests/support/RunOnLoop.h"

using namespace velto::kit;
using velto::test::makeApp;
using velto::test::readWholeFile;
using velto::test::runOnLoop;
using Path = std::filesystem::path;
namespace platform = velto::platform;

namespace {

const std::string appId = "com.kestrelby.velto.connect";
const std::string appName = "Velto Connect";

// GoogleTest builds a new fixture for each test, so server, key, folder and installed app are not
// shared between tests.
struct Installer : ::testing::Test {
    velto::platform::MainLoop loop;
    velto::test::FakeHub server;
    velto::test::TempDir dir;
    velto::test::SigningKey key;
    // Built in its initializer from dir, so dir must stay declared above it. Its version,
    // 2026.11.8.0, is the one that releases in these tests have to exceed.
    Path app = makeApp(dir / "Applications", appName, appId, "2026.11.8.0");
    AppUpdateInstaller::Tools tools;

    // Hands over the tools as they are at this moment, so set them first. The key function reads
    // the fixture's key through this, so such an installer must not be asked for the key after the
    // fixture is gone; AWorkerOutlivesItsInstallerAndItsLoop makes its own for that reason.
    AppUpdateInstaller installer() {
        return AppUpdateInstaller(std::make_shared<URLSessionFetcher>(), std::make_shared<SystemCommands>(), dir / "cache",
                                  std::nullopt, [this] { return key.publicBase64; }, tools);
    }

    // Archives a new copy of the app (its members renamed by `rename`, with more members before and
    // after), serves it signed, and gives its offer.
    UpdateOffer release(const std::string& version, const std::string& name = "Velto.tar.xz",
                        const std::function<std::string(const std::string&)>& rename = {},
                        std::vector<velto::test::Member> before = {}, const std::vector<velto::test::Member>& after = {}) {
        auto source = dir / ("src-" + version);
        auto made = makeApp(source, appName, appId, version, (dir / "ran").string());
        // The archive's name holds both version and file name, so one version can be packed in
        // several ways side by side. BadReleasesAreRefusedBeforeAnythingChanges reads the archive
        // back under this name.
        auto archive = dir / ("archive-" + version + "-" + name);
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and so
        // can't be used in a function that returns one.
        EXPECT_TRUE(velto::test::archiveApp(archive, made, rename, std::move(before), after));
        return serve(version, name, readWholeFile(archive));
    }

    // The bytes need not be an archive. Checksum, size and signature are all worked out from what
    // is passed, so the offer starts out consistent and a test can then spoil a single part of it.
    UpdateOffer serve(const std::string& version, const std::string& name, const std::string& bytes) {
        server.reply("GET", "/r/" + name, 200, bytes);
        server.reply("GET", "/r/" + name + ".sig", 200, key.sign(bytes));
        return UpdateOffer{version, "", {name, "connect", velto::test::sha256Hex(bytes), int64_t(bytes.size())},
                           server.address() + "/r/" + name, server.address() + "/r/manifest.json"};
    }

    // Runs the staging coroutine to its end on the fixture's loop, without progress, as an update
    // from the installed 2026.11.8.0.
    platform::Result<AppUpdateInstaller::Staged, UpdateError> stage(AppUpdateInstaller& i, const UpdateOffer& offer) {
        return runOnLoop(loop, i.stage(offer, app, "2026.11.8.0", nullptr));
    }

    std::string appVersion(const Path& at) {
        // A bundle without a readable version gives "(none)", so a comparison fails with a clear
        // message and not with an empty optional.
        return platform::BundleFacts::at(at).info.text("CFBundleShortVersionString").value_or("(none)");
    }
};

}  // namespace

TEST_F(Installer, StagesAndInstallsKeepingTheOldCopy) {
    auto offer = release("2026.11.9.0");
    // Checksums are compared without regard to letter case: the offer gets the same digits in
    // upper case and must still pass.
    offer.file.sha256 = [&] {
        std::string upper = offer.file.sha256;
        for (auto& c : upper) c = char(std::toupper(c));
        return upper;
    }();
    auto i = installer();
    std::vector<std::string> lines;
    // Progress lines may arrive on a worker's thread, so the list is guarded.
    std::mutex lock;
    auto staged = runOnLoop(loop, i.stage(offer, app, "2026.11.8.0", [&](const std::string& line) {
        std::lock_guard g(lock);
        lines.push_back(line);
    }));
    ASSERT_TRUE(staged.ok()) << staged.error().description << " " << staged.error().failure->detail.value_or("");
    // The layout in the cache is the version, then "app", then the bundle. The download itself is
    // kept in the version's folder, where a later recheck reads it.
    EXPECT_EQ(staged->candidate, dir / "cache" / "2026.11.9.0" / "app" / (appName + ".app"));
    EXPECT_EQ(lines.front(), "Downloading 2026.11.9.0");
    EXPECT_EQ(lines.back(), "Checking who signed it");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Downloading 2026.11.9.0, 100%"), lines.end());
    // Staging works in the cache alone; the installed app is untouched until applyNow.
    EXPECT_EQ(appVersion(app), "2026.11.8.0");

    // The last argument asks for the kept download to be checked once more before it is installed.
    auto installed = i.applyNow(*staged, app, "2026.11.8.0", true);
    ASSERT_TRUE(installed.ok()) << installed.error().description;
    EXPECT_EQ(*installed, app);
    EXPECT_EQ(appVersion(app), "2026.11.9.0");
    EXPECT_EQ(appVersion(i.rollbackCopy(app, appId)), "2026.11.8.0");
    std::vector<Path> left;
    for (auto& e : std::filesystem::directory_iterator(dir / "cache")) left.push_back(e.path());
    // The version's folder is gone after the install, download and unpacked copy included, and
    // just the rollback folder remains.
    EXPECT_EQ(left, (std::vector<Path>{dir / "cache" / "Rollback"}));
    // The temporary names used during the swap, .update-new- and .update-old-, must not stay
    // beside the app.
    for (auto& e : std::filesystem::directory_iterator(dir / "Applications"))
        EXPECT_EQ(e.path().filename(), appName + ".app");

    // A second update keeps only the copy it replaced.
    auto second = release("2026.11.10.0", "Velto2.tar.xz");
    // install stages and applies in one call. The rollback copy now holds 2026.11.9.0, the version
    // just replaced, and 2026.11.8.0 is gone.
    auto done = runOnLoop(loop, i.install(second, app, "2026.11.9.0", nullptr));
    ASSERT_TRUE(done.ok()) << done.error().description;
    EXPECT_EQ(appVersion(app), "2026.11.10.0");
    EXPECT_EQ(appVersion(i.rollbackCopy(app, appId)), "2026.11.9.0");
}

TEST_F(Installer, BadReleasesAreRefusedBeforeAnythingChanges) {
    // A working key pair that is not the team's, so its signatures are well formed and fail only
    // against the expected key.
    velto::test::SigningKey other;
    auto good = release("2026.11.9.0");
    const std::string bytes = readWholeFile(dir / "archive-2026.11.9.0-Velto.tar.xz");
    // Two families of wording: notVerified when the release can't be shown to be the right one,
    // couldntInstall when the archive can't be opened or holds something it may not. The detail
    // tells the cases within a family apart.
    const std::string notVerified = UpdateFailure::notVerified(std::nullopt).words;
    const std::string couldnt = UpdateFailure::couldntInstall(std::nullopt).words;

    struct Case {
        std::string what;
        // A function and not a ready offer, so a case packs and serves its release when its turn
        // comes.
        std::function<UpdateOffer()> make;
        std::string words;
        std::string detail;
    } cases[] = {
        {"a byte short",
         [&] {
             // The checksum and signature fit the shortened bytes, so the listed size, put back to
             // the full length on the next line, is the one thing that doesn't agree.
             auto o = serve("2026.11.9.0", "Short.tar.xz", bytes.substr(0, bytes.size() - 1));
             o.file.size = int64_t(bytes.size());
             return o;
         },
         notVerified,
         "The download is " + std::to_string(bytes.size() - 1) + " bytes, not the " + std::to_string(bytes.size()) +
             " the release lists, so it was not used."},
        {"a wrong checksum",
         [&] {
             auto o = good;
             o.file.sha256 = std::string(64, '0');
             return o;
         },
         notVerified, "The download's checksum doesn't match the one the release lists, so it was not used and nothing was changed."},
        {"no signature",
         [&] {
             // serve has just registered a good signature; the 404 replaces it, so the download
             // arrives and its signature doesn't.
             auto o = serve("2026.11.9.0", "Bare.tar.xz", bytes);
             server.reply("GET", "/r/Bare.tar.xz.sig", 404, "");
             return o;
         },
         notVerified, "The download isn't signed, so it was not installed."},
        {"another key's signature",
         [&] {
             auto o = serve("2026.11.9.0", "Other.tar.xz", bytes);
             server.reply("GET", "/r/Other.tar.xz.sig", 200, other.sign(bytes));
             return o;
         },
         notVerified, "The download isn't signed by the same team as this app, so it was not installed."},
        {"a short signature",
         [&] {
             // A signature cut to 63 bytes gets its own sentence, apart from that of a whole
             // signature by another key.
             auto o = serve("2026.11.9.0", "Cut.tar.xz", bytes);
             server.reply("GET", "/r/Cut.tar.xz.sig", 200, key.sign(bytes).substr(0, 63));
             return o;
         },
         notVerified, "The download's signature doesn't check out, so it was not installed."},
        {"a member climbing out",
         [&] { return release("2026.11.9.0", "Climb.tar.xz", [](const std::string& n) { return "../" + n; }); }, couldnt,
         "The download holds a file that would land outside its folder, so it was not opened."},
        {"an absolute member",
         [&] { return release("2026.11.9.0", "Abs.tar.xz", [](const std::string& n) { return "/tmp/velto-test-abs/" + n; }); },
         couldnt, "The download holds a file that would land outside its folder, so it was not opened."},
        {"the app a folder deeper",
         [&] { return release("2026.11.9.0", "Deep.tar.xz", [](const std::string& n) { return "deeper/" + n; }); }, couldnt,
         "The download has no copy of this app in it."},
        {"a disk image", [&] { return serve("2026.11.9.0", "Velto.DMG", bytes); }, couldnt, "The disk image wouldn't open."},
        {"the installed version again", [&] { return release("2026.11.8.0", "Same.tar.xz"); }, notVerified,
         "The download isn't newer than this app, so it was not installed."},
        {"an older version", [&] { return release("2026.11.7.0", "Older.tar.xz"); }, notVerified,
         "The download isn't newer than this app, so it was not installed."},
        {"a device among the members",
         [&] { return release("2026.11.9.0", "Device.tar.xz", {}, {}, {{appName + ".app/Contents/tty", 'c', "", 0600}}); },
         couldnt, "The download holds a device or a pipe, which no app carries, so it was not opened."},
        {"a link leading out",
         [&] { return release("2026.11.9.0", "Link.tar.xz", {}, {}, {{appName + ".app/Contents/etc", 'l', "/etc", 0777}}); },
         couldnt, "The download holds a file that would land outside its folder, so it was not opened."},
        {"a member thousands of folders deep",
         [&] {
             std::string deep = appName + ".app/Contents/Resources";
             // Adds 3000 levels and 6000 characters, so the path is refused for its length or
             // depth before a folder is made.
             for (int n = 0; n < 3000; ++n) deep += "/d";
             return release("2026.11.9.0", "Nested.tar.xz", {}, {}, {{deep + "/f", 'f', "x", 0644}});
         },
         couldnt, "The download holds a file whose path is longer or deeper than any app's, so it was not opened."},
        {"another app's version",
         [&] {
             // Reuses the good download, whose checksum and signature still pass. The app inside
             // says 2026.11.9.0 while the offer now says 2026.11.11.0, so the comparison of
             // versions has to catch it.
             auto o = good;
             o.version = "2026.11.11.0";
             return o;
         },
         notVerified, "The app in the download isn't the version the release lists, so it was not installed."},
    };
    // One installer serves all the cases, so a refusal must also leave it fit for the next
    // release.
    auto i = installer();
    for (const auto& c : cases) {
        auto staged = stage(i, c.make());
        ASSERT_FALSE(staged.ok()) << c.what;
        // An error without a failure, such as a cancelled one, would have no words or detail to
        // compare below.
        ASSERT_TRUE(staged.error().failure) << c.what << ": " << staged.error().description;
        EXPECT_EQ(staged.error().failure->words, c.words) << c.what;
        EXPECT_EQ(staged.error().failure->detail, c.detail) << c.what;
        // The cases offer four versions between them; none may leave a folder in the cache,
        // whatever the step at which it was refused.
        EXPECT_FALSE(std::filesystem::exists(dir / "cache" / "2026.11.9.0")) << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir / "cache" / "2026.11.11.0")) << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir / "cache" / "2026.11.8.0")) << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir / "cache" / "2026.11.7.0")) << c.what;
        EXPECT_EQ(appVersion(app), "2026.11.8.0") << c.what;
    }
    // The absolute member names this folder, outside the test's own directory, so it is looked for
    // separately.
    EXPECT_FALSE(std::filesystem::exists("/tmp/velto-test-abs"));

    // An installed version that is missing counts as older.
    auto unknown = runOnLoop(loop, i.stage(release("2026.11.8.0", "Again.tar.xz"), app, std::nullopt, nullptr));
    EXPECT_TRUE(unknown.ok()) << unknown.error().description;
}

namespace {

// Files enough to make a listing of some hundred kilobytes.
std::vector<velto::test::Member> manyFiles(const std::string& under, int count) {
    // The folder comes ahead of its files and is not counted, so 3000 files make 3001 members.
    std::vector<velto::test::Member> out{{under, 'd', "", 0755}};
    for (int n = 0; n < count; ++n)
        out.push_back({under + "/localized-resource-with-a-rather-long-name-" + std::to_string(n) + ".strings", 'f',
                       std::to_string(n), 0644});
    return out;
}

}  // namespace

TEST_F(Installer, ALongReleaseIsCheckedWhole) {
    const std::string resources = appName + ".app/Contents/Resources";
    auto i = installer();

    auto big = stage(i, release("2026.11.9.0", "Big.tar.xz", {}, {}, manyFiles(resources, 3000)));
    ASSERT_TRUE(big.ok()) << big.error().description << " " << big.error().failure->detail.value_or("");
    std::size_t unpacked = 0;
    // Adds one for each regular file; a listing cut off part way would give fewer than 3000.
    for (auto& e : std::filesystem::directory_iterator(big->candidate / "Contents" / "Resources")) unpacked += e.is_regular_file();
    EXPECT_EQ(unpacked, 3000u);

    // The escaping member first, thousands of good ones after it.
    auto first = stage(i, release("2026.11.9.0", "First.tar.xz", {}, {{"../../escaped-first", 'f', "x", 0644}},
                                  manyFiles(resources, 3000)));
    ASSERT_FALSE(first.ok());
    EXPECT_EQ(first.error().failure->detail,
              "The download holds a file that would land outside its folder, so it was not opened.");
    // Staging unpacks into cache/2026.11.9.0/app, so two steps up lead to the cache folder. The
    // next line looks one folder higher as well.
    EXPECT_FALSE(std::filesystem::exists(dir / "cache" / "escaped-first"));
    EXPECT_FALSE(std::filesystem::exists(dir / "escaped-first"));
}

namespace {

// "A.app/d/d/.../f", `names` names in all.
std::string deepMember(std::size_t names) {
    std::string out = "A.app";
    // Starts at 2 because "A.app" and "f" are two names already: 4 gives "A.app/d/d/f".
    for (std::size_t n = 2; n < names; ++n) out += "/d";
    return out + "/f";
}

}  // namespace

TEST_F(Installer, NoMemberIsWrittenBeforeEveryOneIsChecked) {
    using velto::test::Member;
    // Put in front of each case's own members. These are good, so a refusal that still wrote them
    // would show up in the empty-folder check.
    const std::vector<Member> app{{"A.app", 'd', "", 0755}, {"A.app/Contents", 'd', "", 0755},
                                  {"A.app/Contents/Info.plist", 'f', "<plist/>", 0644}};
    // A link's target is followed from the folder the link lies in. From A.app/Contents,
    // "../../A.app" comes back inside, while "../../.." ends above the top. The target "x/../../y"
    // is refused although its text ends inside: where ".." leads after a name depends on what that
    // name is on disk.
    struct Case {
        std::string what;
        std::string file;
        std::vector<Member> extra;
        // Empty when the archive must unpack. In the first hard link case, "../release.tar" seen
        // from A.app is a file at the top and stays inside; the second name m lies at the top
        // itself, where the same target leads out.
        std::optional<ReleaseArchive::Refusal> refusal;
    } cases[] = {
        {"links that stay inside", "in.tar.xz",
         {{"A.app/Contents/Current", 'l', "Resources/A", 0777}, {"A.app/Contents/Up", 'l', "../../A.app", 0777},
          {"A.app/Contents/Same", 'h', "A.app/Contents/Info.plist", 0644}},
         std::nullopt},
        {"a zip of the same", "in.zip", {{"A.app/Contents/Current", 'l', "Resources/A", 0777}}, std::nullopt},
        {"an absolute link", "abs.tar", {{"A.app/l", 'l', "/etc", 0777}}, ReleaseArchive::Refusal::escapes},
        {"a link climbing past the top", "up.tar", {{"A.app/Contents/l", 'l', "../../..", 0777}}, ReleaseArchive::Refusal::escapes},
        {"a link climbing after a name", "mid.tar", {{"A.app/l", 'l', "x/../../y", 0777}}, ReleaseArchive::Refusal::escapes},
        {"a member through a link", "through.tar", {{"A.app/l", 'l', "Contents", 0777}, {"A.app/l/evil", 'f', "x", 0644}},
         ReleaseArchive::Refusal::escapes},
        {"a member through a link that comes later", "later.tar",
         {{"A.app/l/evil", 'f', "x", 0644}, {"A.app/l", 'l', "Contents", 0777}}, ReleaseArchive::Refusal::escapes},
        {"a hard link out", "hard.tar", {{"A.app/h", 'h', "../../etc/passwd", 0644}}, ReleaseArchive::Refusal::escapes},
        // The library makes the new name a second copy of the link, judged where that name lies.
        {"a hard link to a link that climbs out from there", "hardsym.tar",
         {{"A.app/l", 'l', "../release.tar", 0777}, {"m", 'h', "A.app/l", 0644}}, ReleaseArchive::Refusal::escapes},
        {"a hard link to a hard link to such a link", "hardhard.tar",
         {{"A.app/Contents/l", 'l', "../A.app", 0777}, {"A.app/Contents/n", 'h', "A.app/Contents/l", 0644},
          {"n", 'h', "A.app/Contents/n", 0644}},
         ReleaseArchive::Refusal::escapes},
        {"a member through a hard link to a link", "hardthrough.tar",
         {{"A.app/l", 'l', "Contents", 0777}, {"A.app/m", 'h', "A.app/l", 0644}, {"A.app/m/evil", 'f', "x", 0644}},
         ReleaseArchive::Refusal::escapes},
        {"a hard link to a link that stays inside", "hardin.tar",
         {{"A.app/Contents/Current", 'l', "Info.plist", 0777}, {"A.app/Contents/Again", 'h', "A.app/Contents/Current", 0644}},
         std::nullopt},
        {"a hard link to nothing before it", "hardnone.tar", {{"A.app/h", 'h', "A.app/later", 0644}, {"A.app/later", 'f', "x", 0644}},
         ReleaseArchive::Refusal::unreadable},
        {"a hard link to a folder", "harddir.tar", {{"A.app/h", 'h', "A.app/Contents", 0644}}, ReleaseArchive::Refusal::unreadable},
        {"a member as deep as any taken", "deepest.tar", {{deepMember(ReleaseArchive::deepestPath), 'f', "x", 0644}}, std::nullopt},
        {"a member one folder deeper", "deeper.tar", {{deepMember(ReleaseArchive::deepestPath + 1), 'f', "x", 0644}},
         ReleaseArchive::Refusal::tooDeep},
        {"a member path past the longest", "long.tar", {{"A.app/" + std::string(ReleaseArchive::longestPath, 'n'), 'f', "x", 0644}},
         ReleaseArchive::Refusal::tooDeep},
        {"a hard link to a path past the longest", "longhard.tar",
         {{"A.app/h", 'h', "A.app/" + std::string(ReleaseArchive::longestPath, 'n'), 0644}}, ReleaseArchive::Refusal::tooDeep},
        {"a link in place of the folder", "top.tar", {{".", 'l', "/", 0777}}, ReleaseArchive::Refusal::escapes},
        {"a pipe", "pipe.tar", {{"A.app/p", 'p', "", 0644}}, ReleaseArchive::Refusal::oddMember},
        {"a device", "dev.tar", {{"A.app/d", 'c', "", 0644}}, ReleaseArchive::Refusal::oddMember},
        {"an escape last in a long listing", "last.tar.xz",
         [] {
             auto m = manyFiles("A.app/Contents/Resources", 3000);
             // From A.app one step up is the top, and two more lead out of the folder made for the
             // case to the test's directory, where "last" is looked for after the loop.
             m.push_back({"A.app/../../../last", 'f', "x", 0644});
             return m;
         }(),
         ReleaseArchive::Refusal::escapes},
    };
    for (const auto& c : cases) {
        auto members = app;
        members.insert(members.end(), c.extra.begin(), c.extra.end());
        const Path file = dir / c.file;
        ASSERT_TRUE(velto::test::writeArchive(file, members)) << c.what;
        // Each archive gets its own folder, so what an earlier case unpacked can't hide or cause a
        // failure here.
        const Path into = dir / "into" / c.file;
        std::filesystem::create_directories(into);
        EXPECT_EQ(ReleaseArchive::unpack(file, into), c.refusal) << c.what;
        // The good members stand earlier in the archive than the bad one, so an empty folder shows
        // that the whole listing was judged before the first write.
        if (c.refusal)
            EXPECT_TRUE(std::filesystem::is_empty(into)) << c.what;
        else
            EXPECT_EQ(readWholeFile(into / "A.app/Contents/Info.plist"), "<plist/>") << c.what;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "last"));
    dir.write("not-an-archive.tar.xz", "hello");
    // The content decides and not the file name: plain text under an archive's name is unreadable.
    EXPECT_EQ(ReleaseArchive::check(dir / "not-an-archive.tar.xz"), ReleaseArchive::Refusal::unreadable);
}

namespace {

mode_t modeOf(const Path& p) {
    struct stat st {};
    // lstat looks at a link itself and not at its target. A path that can't be read gives 07777, a
    // mode no case expects, so a missing member fails the comparison.
    return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

}  // namespace

// An installed copy that others may change, or whose programs run as their owner, is anyone's program:
// members take no write bit of group or others and no set-user, set-group or sticky bit.
TEST_F(Installer, MembersTakeNoModeThatLetsOthersChangeTheApp) {
    // The expected mode is the listed one without the bits 07022: 02775 becomes 0755, 0666 becomes
    // 0644 and 02750 becomes 0750. Nothing is added, so 0600 and 0444 stay. The member "." stands
    // for the destination folder itself. Fixed may not be written to and yet holds a file, so for
    // an ordinary user its mode can be set only once its content is in.
    struct Case {
        std::string name;
        char type;
        int mode;
        mode_t unpacked;
    } cases[] = {
        {".", 'd', 0777, 0755},
        {"A.app", 'd', 0777, 0755},
        {"A.app/Contents", 'd', 02775, 0755},
        {"A.app/Contents/Info.plist", 'f', 0666, 0644},
        {"A.app/Contents/MacOS", 'd', 01777, 0755},
        {"A.app/Contents/MacOS/A", 'f', 04777, 0755},
        {"A.app/Contents/MacOS/group", 'f', 02750, 0750},
        {"A.app/Contents/MacOS/sticky", 'f', 01644, 0644},
        {"A.app/Contents/Private", 'd', 0700, 0700},
        {"A.app/Contents/Private/key", 'f', 0600, 0600},
        {"A.app/Contents/Fixed", 'd', 0555, 0555},
        {"A.app/Contents/Fixed/read-only", 'f', 0444, 0444},
    };
    std::vector<velto::test::Member> members;
    for (const auto& c : cases) members.push_back({c.name, c.type, c.type == 'f' ? "x" : "", c.mode});
    // Tar and zip store modes in different ways, and both have to end in the same result.
    for (const char* file : {"modes.tar", "modes.zip"}) {
        ASSERT_TRUE(velto::test::writeArchive(dir / file, members)) << file;
        const Path into = dir / "into" / file;
        std::filesystem::create_directories(into);
        ASSERT_EQ(ReleaseArchive::unpack(dir / file, into), std::nullopt) << file;
        for (const auto& c : cases) EXPECT_EQ(modeOf(into / c.name), c.unpacked) << file << ": " << c.name;
    }

    // And the installed copy is made from what was unpacked.
    const std::string in = appName + ".app/Contents/";
    // The helper takes a reference that can be changed, which a temporary can't bind to. The
    // pointer's object lives to the end of this statement, and stage has finished by then.
    auto staged = stage(*std::make_unique<AppUpdateInstaller>(installer()),
                        release("2026.11.9.0", "Modes.tar.xz", {}, {},
                                {{appName + ".app", 'd', "", 0777}, {in + "Shared", 'd', "", 0777},
                                 {in + "Shared/tool", 'f', "#!/bin/sh\n", 04777}, {in + "MacOS", 'd', "", 02777}}));
    ASSERT_TRUE(staged.ok()) << staged.error().description;
    // A second installer applies what the first one staged; the staged record and the folder on
    // disk carry all that is needed.
    auto installed = installer().applyNow(*staged, app, "2026.11.8.0", false);
    ASSERT_TRUE(installed.ok()) << installed.error().description;
    // The shared tool was listed as 04777 and the MacOS folder as 02777; both must arrive as 0755
    // after the copy as well as after unpacking.
    for (const std::string& at : {std::string(), std::string("Contents/Shared"), std::string("Contents/Shared/tool"),
                                 std::string("Contents/MacOS"), "Contents/MacOS/" + appName})
        EXPECT_EQ(modeOf(app / at), 0755u) << at;
}

// What the members would fill is summed from their headers, without a sum that wraps, before anything is
// written: past the ceiling or the free space of the folder's disk, the archive is refused.
TEST_F(Installer, AnArchivePastTheCeilingWritesNothing) {
    using velto::test::Member;
    // The highest ceiling there is, so no sum of sizes that fits into 64 bits can exceed it.
    constexpr auto most = std::numeric_limits<std::uint64_t>::max();
    const Member folder{"A.app", 'd', "", 0755};
    const std::string kilobyte(1000, 'k');
    // The ceiling is inclusive: 1000 + 1000 fits 2000 exactly, and one more byte in b is refused.
    // The last field of a member lists a size far above its content, so a tiny archive can claim
    // 2^40 bytes. The 2^62 case comes with the highest ceiling, so it passes that test and is
    // refused for the disk's free space.
    struct Case {
        std::string what;
        std::string file;
        std::vector<Member> members;
        std::uint64_t ceiling;
        std::optional<ReleaseArchive::Refusal> refusal;
    } cases[] = {
        {"files at the ceiling", "at.tar.xz", {folder, {"A.app/a", 'f', kilobyte}, {"A.app/b", 'f', kilobyte}}, 2000, std::nullopt},
        {"a byte past it", "past.tar.xz", {folder, {"A.app/a", 'f', kilobyte}, {"A.app/b", 'f', kilobyte + "!"}}, 2000,
         ReleaseArchive::Refusal::tooLarge},
        {"a zip past it", "past.zip", {folder, {"A.app/a", 'f', kilobyte}, {"A.app/b", 'f', kilobyte + "!"}}, 2000,
         ReleaseArchive::Refusal::tooLarge},
        {"a file that is mostly a hole", "hole.tar",
         {folder, {"A.app/hole", 'f', "x", 0644, std::int64_t(1) << 40}}, ReleaseArchive::largestUnpacked,
         ReleaseArchive::Refusal::tooLarge},
        {"more than the disk holds", "disk.tar", {folder, {"A.app/hole", 'f', "x", 0644, std::int64_t(1) << 62}}, most,
         ReleaseArchive::Refusal::noRoom},
    };
    for (const auto& c : cases) {
        const Path file = dir / c.file;
        ASSERT_TRUE(velto::test::writeArchive(file, c.members)) << c.what;
        const Path into = dir / "into" / c.what;
        std::filesystem::create_directories(into);
        // The empty third argument means that no stop is asked for; the fourth is the ceiling.
        EXPECT_EQ(ReleaseArchive::unpack(file, into, {}, c.ceiling), c.refusal) << c.what;
        if (c.refusal)
            EXPECT_TRUE(std::filesystem::is_empty(into)) << c.what;
        else
            EXPECT_EQ(readWholeFile(into / "A.app/b"), kilobyte) << c.what;
    }
    // Checked alone, without a disk to fill: sizes whose sum wraps are still past the highest ceiling.
    ASSERT_TRUE(velto::test::writeArchive(dir / "wraps.tar", {folder, {"A.app/a", 'f', "x", 0644, INT64_MAX},
                                                              {"A.app/b", 'f', "x", 0644, INT64_MAX},
                                                              {"A.app/c", 'f', "x", 0644, 2}}));
    // Twice INT64_MAX is 2^64 - 2, and the last member's 2 bytes bring the sum to 2^64, which is 0
    // in 64 bits. A plain addition would take this archive for an empty one.
    EXPECT_EQ(ReleaseArchive::check(dir / "wraps.tar", {}, most), ReleaseArchive::Refusal::tooLarge);

    // In an update, with a sentence.
    tools.largestUnpacked = 100;
    // The installer is built after the limit was lowered to 100, so it carries that value into the
    // unpacking and into the sentence.
    auto staged = stage(*std::make_unique<AppUpdateInstaller>(installer()), release("2026.11.9.0", "Small.tar.xz"));
    ASSERT_FALSE(staged.ok());
    EXPECT_EQ(staged.error().failure->words, UpdateFailure::couldntInstall(std::nullopt).words);
    EXPECT_EQ(staged.error().failure->detail,
              "The download unpacks to more than the 100 bytes an update may take, so it was not opened.");
    // A refusal at this late step, after download and signature were good, still removes the
    // version's folder.
    EXPECT_FALSE(std::filesystem::exists(dir / "cache" / "2026.11.9.0"));
}

// What the members take on the disk, each its size in whole blocks and a block for its entry, must leave
// the reserve free; what the disk has free comes from a fake.
TEST_F(Installer, AnArchiveLeavesTheReserveFree) {
    using velto::test::Member;
    const std::vector<Member> members{{"A.app", 'd', "", 0755}, {"A.app/a", 'f', std::string(5000, 'a'), 0644},
                                      {"A.app/b", 'f', "b", 0644}};
    // One block for the folder's entry; a's 5000 bytes fill two blocks and its entry takes one;
    // b's single byte takes one and its entry another. That makes six blocks for 5001 bytes of
    // data.
    const std::uint64_t takes = ReleaseArchive::block * (1 + (2 + 1) + (1 + 1));
    const Path file = dir / "room.tar.xz";
    ASSERT_TRUE(velto::test::writeArchive(file, members));
    // The cases step over both limits by one byte. With room and reserve together it unpacks, one
    // byte less breaks the reserve, and one byte less than the blocks is no room at all. Free
    // space of 5001 would do if just the data were counted, so it shows that blocks are. A disk
    // that gives no answer doesn't stop the update.
    struct Case {
        std::string what;
        std::optional<std::uint64_t> free;
        std::optional<ReleaseArchive::Refusal> refusal;
    } cases[] = {
        {"room and the reserve", ReleaseArchive::reserve + takes, std::nullopt},
        {"a byte short of the reserve", ReleaseArchive::reserve + takes - 1, ReleaseArchive::Refusal::noReserve},
        {"room for the blocks alone", takes, ReleaseArchive::Refusal::noReserve},
        {"a byte short of the blocks", takes - 1, ReleaseArchive::Refusal::noRoom},
        {"room for the bytes alone", 5001, ReleaseArchive::Refusal::noRoom},
        {"less than the reserve", ReleaseArchive::reserve / 2, ReleaseArchive::Refusal::noReserve},
        {"a disk that can't tell", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const Path into = dir / "into" / c.what;
        std::filesystem::create_directories(into);
        std::vector<Path> asked;
        // Answers with the case's number and notes the folder it was asked about, so the result
        // doesn't depend on the machine's real disk.
        const ReleaseArchive::FreeSpace free = [&](const Path& folder) {
            asked.push_back(folder);
            return c.free;
        };
        EXPECT_EQ(ReleaseArchive::unpack(file, into, {}, ReleaseArchive::largestUnpacked, free), c.refusal) << c.what;
        // Compares the whole list, so the question must come exactly once and for the resolved
        // path of the destination, even if the temporary folder is reached through a link.
        EXPECT_EQ(asked, std::vector<Path>{std::filesystem::canonical(into)}) << c.what;
        if (c.refusal)
            EXPECT_TRUE(std::filesystem::is_empty(into)) << c.what;
        else
            EXPECT_EQ(readWholeFile(into / "A.app/a"), std::string(5000, 'a')) << c.what;
    }
}

// The refusal says what is short: the room itself, or only the reserve kept free beyond it.
TEST_F(Installer, ARefusalForRoomSaysWhatIsShort) {
    // Packed once and staged in both cases; just the free space reported to the installer differs.
    auto offer = release("2026.11.9.0");
    // Sizes are written in decimal units: 300,000,000 bytes read as 300 MB. The 29 KB comes from
    // the app the fixture makes, so a change to that app can change the sentence. The second
    // case's 20,000 bytes are less than that.
    struct Case {
        std::string what;
        std::uint64_t free;
        std::string detail;
    } cases[] = {
        {"room for the copy, not for the reserve", 300'000'000,
         "The download unpacks to 29 KB, which fits in the 300 MB free on the disk holding the updates but would "
         "leave less than the 536.9 MB kept free there, so it was not opened."},
        {"no room for the copy", 20'000,
         "The download unpacks to more than the disk holding the updates has free, so it was not opened."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Must be set before installer() on the next line, which passes the tools on.
        tools.freeSpace = [&](const Path&) { return std::optional<std::uint64_t>(c.free); };
        auto i = installer();
        auto staged = stage(i, offer);
        ASSERT_FALSE(staged.ok());
        EXPECT_EQ(staged.error().failure->words, UpdateFailure::couldntInstall(std::nullopt).words);
        EXPECT_EQ(staged.error().failure->detail, c.detail);
        EXPECT_FALSE(std::filesystem::exists(dir / "cache" / "2026.11.9.0"));
    }
}

// A stop asked while a large member's data is read is taken there, before the member ends: in the check,
// which reads a compressed member's data to pass over it, and in the writing.
TEST_F(Installer, AStopIsTakenInsideALargeMember) {
    using velto::test::Member;
    std::string line;
    // The unsigned product wraps at 32 bits and gives scattered digits. The line is then repeated
    // until the member's data is at least 2 MiB, enough for several stop questions within it.
    for (int n = 0; n < 100; ++n) line += std::to_string(n * 2654435761u) + ' ';
    std::string big;
    while (big.size() < (std::size_t(2) << 20)) big += line;
    const Path file = dir / "big.tar.xz";
    ASSERT_TRUE(velto::test::writeArchive(file, {{"A.app", 'd', "", 0755}, {"A.app/big", 'f', big, 0644}}));

    const Path checking = dir / "into" / "checking";
    std::filesystem::create_directories(checking);
    int asked = 0;
    // Says no three times and yes from the fourth question on. The archive has just two members,
    // so asking once for each would not reach the fourth during the check. The empty folder then
    // shows that the stop came before writing.
    EXPECT_EQ(ReleaseArchive::unpack(file, checking, [&] { return ++asked > 3; }), ReleaseArchive::Refusal::cancelled);
    EXPECT_TRUE(std::filesystem::is_empty(checking));

    const Path writing = dir / "into" / "writing";
    std::filesystem::create_directories(writing);
    const Path written = writing / "A.app" / "big";
    std::optional<std::uintmax_t> stoppedAt;
    // Lets the check pass by saying no while the file doesn't exist or is empty, then says yes as
    // soon as some of it is on disk. The error code overload keeps a missing file from throwing.
    auto begun = [&] {
        std::error_code ec;
        const auto size = std::filesystem::file_size(written, ec);
        if (!ec && size > 0) stoppedAt = size;
        return stoppedAt.has_value();
    };
    EXPECT_EQ(ReleaseArchive::unpack(file, writing, begun), ReleaseArchive::Refusal::cancelled);
    // Guards the next line: without a recorded size the stop was never asked for during the
    // writing.
    ASSERT_TRUE(stoppedAt);
    // Data was on disk but not all of it, so the stop was taken inside the member and not after
    // it.
    EXPECT_LT(*stoppedAt, big.size());
    // The library leaves the file at its listed size, with nothing where the stop came.
    EXPECT_NE(readWholeFile(written), big);
}

namespace {

// A zip of one file whose local headers, and central directory when it is kept, list `listed` as its size,
// whatever its data inflates to.
std::string zipListing(const std::string& data, std::uint32_t listed, bool directory, const Path& scratch) {
    EXPECT_TRUE(velto::test::writeArchive(scratch, {{"A.app/f", 'f', data, 0644}}));
    std::string zip = readWholeFile(scratch);
    // Writes the size low byte first, as zip files store numbers: 10 becomes 0a 00 00 00.
    auto put = [&](std::size_t at) {
        for (int i = 0; i < 4; ++i) zip[at + std::size_t(i)] = char((listed >> (8 * i)) & 0xff);
    };
    // In the zip format the unpacked size stands 22 bytes into a local header, 12 into a data
    // descriptor that starts with its mark, and 24 into a central directory entry. All that are
    // present get the same value, so the false size is contradicted by the data alone.
    put(zip.find("PK\3\4") + 22);
    // A descriptor follows the data only in some zips, so it is changed when it is there.
    if (auto d = zip.find("PK\7\10"); d != std::string::npos) put(d + 12);
    // Cutting the file where the central directory starts leaves a reader nothing but the local
    // headers to go by.
    if (!directory) return zip.substr(0, zip.find("PK\1\2"));
    put(zip.find("PK\1\2") + 24);
    return zip;
}

}  // namespace

// The sum is only as good as the sizes it adds: a member whose data runs past the size it lists is
// stopped there, and one that lists none can't be summed.
TEST_F(Installer, AMemberWhoseSizeCantBeTrustedIsRefused) {
    // One MiB of a single letter packs very small, yet runs far past the 10 bytes the first case
    // lists.
    const std::string data(1 << 20, 'a');
    struct Case {
        std::string what;
        std::string zip;
    } cases[] = {
        {"data past the size it lists", zipListing(data, 10, true, dir / "honest.zip")},
        {"no size listed", zipListing(data, 0, false, dir / "honest.zip")},
    };
    for (const auto& c : cases) {
        const Path file = dir / "lies.zip", into = dir / "into" / c.what;
        {
            // The file is used again for the second case, hence trunc. The temporary stream closes
            // at the end of the statement, so the zip is complete on disk before unpack opens it.
            std::ofstream(file, std::ios::binary | std::ios::trunc) << c.zip;
        }
        std::filesystem::create_directories(into);
        EXPECT_EQ(ReleaseArchive::unpack(file, into), ReleaseArchive::Refusal::unreadable) << c.what;
        std::error_code ec;
        const auto written = std::filesystem::file_size(into / "A.app/f", ec);
        // Here a refusal may leave a file behind, as the false size shows itself only while the
        // data is read. What counts is that no more than the listed 10 bytes were written; ec is
        // set when there is no file.
        EXPECT_TRUE(ec || written <= 10) << c.what << ": " << written;
    }
}

TEST_F(Installer, AListedSizeOverTheCeilingIsNeverDownloaded) {
    auto good = release("2026.11.9.0");
    const int64_t real = good.file.size;
    // The limit is inclusive: a download of exactly the setting passes, one byte over is refused.
    // A setting of 0 isn't positive, so the default of 2 GiB applies. The refused cases stand
    // first because an accepted one leaves its staged folder in the cache, where the last check of
    // the loop would find it.
    struct Case {
        std::string what;
        std::optional<int64_t> setting;
        int64_t listed;
        bool refused;
    } cases[] = {
        {"over the 2 GiB default", std::nullopt, (int64_t(2) << 30) + 1, true},
        {"over a lower setting", real - 1, real, true},
        {"at the setting", real, real, false},
        {"a setting that isn't positive", 0, real, false},
    };
    for (const auto& c : cases) {
        auto defaults = std::make_shared<platform::MemoryDefaults>();
        // Left unset when the case has no value, so that the default is what gets read.
        if (c.setting) defaults->set("updates.largestDownload", *c.setting);
        // Built by hand because installer() passes no limit function; this one reads the setting
        // from the case's own defaults.
        AppUpdateInstaller i(std::make_shared<URLSessionFetcher>(), std::make_shared<SystemCommands>(), dir / "cache",
                             std::nullopt, [this] { return key.publicBase64; }, {},
                             [defaults] { return UpdateSettings(defaults, std::nullopt).largestDownload(); });
        auto offer = good;
        offer.file.size = c.listed;
        // Forgets the requests of earlier cases, so an empty list below speaks for this case
        // alone.
        server.clearSeen();
        auto staged = stage(i, offer);
        EXPECT_EQ(staged.ok(), !c.refused) << c.what;
        if (!c.refused) continue;
        EXPECT_EQ(staged.error().failure->words, UpdateFailure::notVerified(std::nullopt).words) << c.what;
        EXPECT_EQ(staged.error().failure->detail,
                  "The release lists a download of " + std::to_string(c.listed) + " bytes, more than the " +
                      std::to_string(c.setting.value_or(int64_t(2) << 30)) + " an update may take, so it was not downloaded.")
            << c.what;
        // The listed size is judged before the first request, so neither the archive nor its
        // signature was asked for.
        EXPECT_TRUE(server.seen().empty()) << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir / "cache" / "2026.11.9.0")) << c.what;
    }
}

TEST_F(Installer, AppWithoutDetailsStagesNothing) {
    auto offer = release("2026.11.9.0");
    // Without this file the installer can't tell which app it is replacing, so there is nothing to
    // compare a download with.
    std::filesystem::remove(app / "Contents" / "Info.plist");
    server.clearSeen();
    auto staged = stage(*std::make_unique<AppUpdateInstaller>(installer()), offer);
    ASSERT_FALSE(staged.ok());
    EXPECT_EQ(staged.error().failure->detail, "This app's own details won't read.");
    // The refusal has to come before any network traffic, not after a download that can't be used.
    EXPECT_TRUE(server.seen().empty());
}

TEST_F(Installer, EachReplaceStageLeavesAWholeApp) {
    auto offer = release("2026.11.9.0");
    const std::string copyFailed = "The new app wouldn't copy into place, so the old one was put back.";
    // Stands in for the copying program and fails at once without writing anything.
    auto failingCp = dir.write("fake-cp", "#!/bin/sh\nexit 1\n", true);
    struct Case {
        std::string what;
        std::function<void(AppUpdateInstaller::Tools&)> setUp;
        std::string detail;
    } cases[] = {
        {"a folder this account can't change", [](auto& t) { t.canWrite = [](const Path&) { return false; }; },
         "This account can't change Applications, so the app was not replaced. Nothing was changed."},
        {"a failed copy", [&](auto& t) { t.cp = failingCp.string(); }, copyFailed},
        {"the old app can't be set aside",
         [&](auto& t) {
             // With the one-step exchange refused, the installer turns to two renames: the old app
             // aside, then the new one in. Here the first of them fails, so the app has not moved.
             t.exchange = [](const Path&, const Path&) { return false; };
             // A rename tool returns 0 for success or an error number, as the real call would
             // leave in errno.
             t.rename = [&](const Path& from, const Path&) { return from == app ? EACCES : 0; };
         },
         "The old app couldn't be set aside. Nothing was changed."},
        {"the new app won't move in",
         [&](auto& t) {
             t.exchange = [](const Path&, const Path&) { return false; };
             t.rename = [&](const Path& from, const Path& to) {
                 // Refuses just the move of the new copy into the app's path. Moving the old copy
                 // back has the same destination but another source name, so it goes through, and
                 // the old app is in place again.
                 if (to == app && from.filename().string().starts_with(".update-new-")) return EACCES;
                 return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
             };
         },
         copyFailed},
    };
    for (const auto& c : cases) {
        // Clears the fakes of the case before, which would otherwise add up.
        tools = {};
        c.setUp(tools);
        auto i = installer();
        // Staged anew for each case, because a failed applyNow also deletes the staged folder, as
        // checked below.
        auto staged = stage(i, offer);
        ASSERT_TRUE(staged.ok()) << c.what;
        auto result = i.applyNow(*staged, app, "2026.11.8.0", false);
        ASSERT_FALSE(result.ok()) << c.what;
        EXPECT_EQ(result.error().failure->detail, c.detail) << c.what;
        EXPECT_EQ(appVersion(app), "2026.11.8.0") << c.what;
        // Checks the program as well as the version, since a half-copied bundle could already have
        // its information list.
        EXPECT_TRUE(std::filesystem::exists(app / "Contents" / "MacOS" / appName)) << c.what;
        EXPECT_FALSE(std::filesystem::exists(staged->folder)) << c.what;
        for (auto& e : std::filesystem::directory_iterator(dir / "Applications"))
            EXPECT_EQ(e.path().filename(), appName + ".app") << c.what;
    }

    // Neither rename works: the message says where the old copy lies.
    tools = {};
    tools.exchange = [](const Path&, const Path&) { return false; };
    tools.rename = [&](const Path& from, const Path& to) {
        // Refuses each move onto the app's path, so the new copy can't go in and the old one can't
        // go back. The old copy is then whole under its set-aside name, and the message has to
        // give that path.
        if (to == app) return EACCES;
        return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    };
    auto i = installer();
    auto staged = stage(i, offer);
    ASSERT_TRUE(staged.ok());
    auto result = i.applyNow(*staged, app, "2026.11.8.0", false);
    ASSERT_FALSE(result.ok());
    const Path aside = dir / "Applications" / (".update-old-" + appName + ".app");
    EXPECT_NE(result.error().failure->detail->find(aside.string()), std::string::npos);
    EXPECT_EQ(appVersion(aside), "2026.11.8.0");

    // Two renames where the exchange is refused.
    std::filesystem::rename(aside, app);
    tools = {};
    // Just the exchange is refused here and the renames are real, so the slower way must give the
    // same result: the new version in place, the old one as the rollback copy and nothing set
    // aside.
    tools.exchange = [](const Path&, const Path&) { return false; };
    auto plain = installer();
    staged = stage(plain, offer);
    ASSERT_TRUE(staged.ok());
    ASSERT_TRUE(plain.applyNow(*staged, app, "2026.11.8.0", false).ok());
    EXPECT_EQ(appVersion(app), "2026.11.9.0");
    EXPECT_EQ(appVersion(plain.rollbackCopy(app, appId)), "2026.11.8.0");
    EXPECT_FALSE(std::filesystem::exists(aside));
}

TEST_F(Installer, ProgramMustRunAndStagedCopyIsCheckedAgain) {
    auto offer = release("2026.11.9.0");
    auto i = installer();
    auto staged = stage(i, offer);
    ASSERT_TRUE(staged.ok());
    // Takes the right to run from the unpacked program. No recheck is asked for, yet the new copy
    // must still be found unfit before it replaces the app.
    std::filesystem::permissions(staged->candidate / "Contents" / "MacOS" / appName, std::filesystem::perms(0644));
    auto refused = i.applyNow(*staged, app, "2026.11.8.0", false);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().failure->detail, "The new app wouldn't copy into place, so the old one was put back.");

    // The refusal removed the staged folder, so the release has to be staged again; the same holds
    // before the third part.
    staged = stage(i, offer);
    ASSERT_TRUE(staged.ok());
    // The kept download changed since staging: a recheck refuses it, although the unpacked copy looks fine.
    {
        std::ofstream(staged->folder / offer.file.name, std::ios::app) << "x";
    }
    // The recheck is on here. With false, the kept download is not what decides, as the unpacked
    // copy is the one that gets installed.
    auto rechecked = i.applyNow(*staged, app, "2026.11.8.0", true);
    ASSERT_FALSE(rechecked.ok());
    EXPECT_EQ(rechecked.error().failure->words, UpdateFailure::notVerified(std::nullopt).words);
    EXPECT_EQ(appVersion(app), "2026.11.8.0");

    staged = stage(i, offer);
    ASSERT_TRUE(staged.ok());
    // Removes the unpacked app but leaves its folder and the download. What remains is of no use
    // to a later install, so applyNow clears it too.
    std::filesystem::remove_all(staged->candidate);
    auto gone = i.applyNow(*staged, app, "2026.11.8.0", false);
    ASSERT_FALSE(gone.ok());
    EXPECT_EQ(gone.error().failure->detail, "The downloaded update is gone, so it will be downloaded again.");
    EXPECT_FALSE(std::filesystem::exists(staged->folder));
}

TEST_F(Installer, RollbackFolderInsideTheCacheSurvivesClearing) {
    auto i = installer();
    // No rollback folder was given to the constructor, so it falls inside the cache, where
    // clearing has to pass over it.
    EXPECT_EQ(i.rollback(), dir / "cache" / "Rollback");
    std::filesystem::create_directories(dir / "cache" / "Rollback" / "x");
    // A version's folder and a loose file stand for what clearing must remove, next to the
    // rollback folder with something in it.
    std::filesystem::create_directories(dir / "cache" / "1.2.3");
    dir.write("cache/stray", "");
    i.clearCache();
    std::vector<Path> left;
    for (auto& e : std::filesystem::directory_iterator(dir / "cache")) left.push_back(e.path());
    EXPECT_EQ(left, (std::vector<Path>{dir / "cache" / "Rollback"}));
}

namespace {

// Reports the fractions it is given, then leaves a copy of a served file.
struct FractionFetcher : UpdateFetching {
    std::vector<double> fractions;
    bool askedWithProgress = false;
    // Staging begins from an offer already at hand, so this is here just to complete the interface
    // and answers with an error.
    asio::awaitable<platform::Result<std::string, UpdateError>> manifestData(std::string) override {
        co_return UpdateError(UpdateFailure::couldntInstall(std::nullopt));
    }
    asio::awaitable<platform::Result<platform::Done, UpdateError>> download(std::string, std::filesystem::path,
                                                                            std::optional<int64_t>, Progress progress) override {
        // Overwritten at each call, so it tells about the latest download.
        askedWithProgress = static_cast<bool>(progress);
        if (progress)
            for (double f : fractions) progress(f);
        // Ends in an error with no file written, so staging stops at the download and the
        // fractions are all that is tested.
        co_return UpdateError::other("Cancelled.");
    }
};

}  // namespace

TEST_F(Installer, DownloadPercentNeverGoesDownOrRepeats) {
    auto fetcher = std::make_shared<FractionFetcher>();
    // Fractions are limited to 0 to 1 and cut down to whole percent, and a line is given only when
    // the number rises. -0.5 gives 0; 0.004 and 0.009 are still 0; 0.02 gives 2; 0.019 would fall
    // to 1; 0.5 gives 50; 1.5 gives 100, and 1.0 repeats it. Four percent lines are left.
    fetcher->fractions = {-0.5, 0.004, 0.009, 0.02, 0.019, 0.5, 1.5, 1.0};
    AppUpdateInstaller i(fetcher, std::make_shared<SystemCommands>(), dir / "cache", std::nullopt,
                         [this] { return key.publicBase64; });
    UpdateOffer offer{"2026.11.9.0", "", {"Velto.tar.xz", "connect", "", 1}, server.address() + "/r/Velto.tar.xz", ""};
    std::vector<std::string> lines;
    auto staged = runOnLoop(loop, i.stage(offer, app, "2026.11.8.0", [&](const std::string& l) { lines.push_back(l); }));
    ASSERT_FALSE(staged.ok());
    // The fetcher's own text is replaced by a sentence that also says nothing was changed.
    EXPECT_EQ(staged.error().failure->detail, "The download didn't arrive. Nothing was changed.");
    EXPECT_EQ(lines, (std::vector<std::string>{"Downloading 2026.11.9.0", "Downloading 2026.11.9.0, 0%",
                                               "Downloading 2026.11.9.0, 2%", "Downloading 2026.11.9.0, 50%",
                                               "Downloading 2026.11.9.0, 100%"}));
    EXPECT_FALSE(std::filesystem::exists(dir / "cache" / "2026.11.9.0"));
    // Without a progress callback the fetcher gets none either.
    (void)runOnLoop(loop, i.stage(offer, app, "2026.11.8.0", nullptr));
    // The run before set this to true, so false shows that an empty callback was passed on as
    // empty and not wrapped in one that does nothing.
    EXPECT_FALSE(fetcher->askedWithProgress);
}

TEST_F(Installer, AnUnreadableTeamKeyRefusesEveryRelease) {
    auto offer = release("2026.11.9.0");
    // Four ways for a key not to fit: no text, text that isn't base64, base64 of five bytes, and a
    // well-formed key of another pair. A key that can't be read must refuse the release, not skip
    // the signature.
    for (const std::string& teamKey : std::vector<std::string>{"", "not base64!", "c2hvcnQ=", velto::test::SigningKey().publicBase64}) {
        AppUpdateInstaller i(std::make_shared<URLSessionFetcher>(), std::make_shared<SystemCommands>(), dir / "cache",
                             std::nullopt, [teamKey] { return teamKey; });
        auto staged = stage(i, offer);
        ASSERT_FALSE(staged.ok()) << teamKey;
        // Compares the words and not the detail, so the test doesn't fix which sentence belongs to
        // which kind of key.
        EXPECT_EQ(staged.error().failure->words, UpdateFailure::notVerified(std::nullopt).words) << teamKey;
        EXPECT_EQ(appVersion(app), "2026.11.8.0");
    }
}

namespace {

// The version of a whole copy: its information list reads and its program may run.
std::optional<std::string> wholeVersion(const Path& at) {
    auto facts = platform::BundleFacts::at(at);
    auto program = facts.info.text("CFBundleExecutable");
    // The information list names the program, and that file must exist and be allowed to run. A
    // copy cut short before either point counts as no copy.
    if (!program || ::access((at / "Contents" / "MacOS" / *program).c_str(), X_OK) != 0) return std::nullopt;
    return facts.info.text("CFBundleShortVersionString");
}

// Copies in this process, so that a forked child needs no threads.
struct CopyHere : UpdateCommands {
    CommandResult run(const std::string&, const std::vector<std::string>& arguments) override {
        std::error_code ec;
        // The arguments are those of cp: an option first, then source and destination, hence 1 and
        // 2. Links are copied as links, not followed.
        std::filesystem::copy(arguments.at(1), arguments.at(2),
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks, ec);
        // Gives an exit status of 0 or 1, as the real command would, with the error's text as its
        // output.
        return {ec ? 1 : 0, ec.message()};
    }
};

// Forked while another thread is inside the allocator, the child would wait on its lock for ever (the
// fetchers' and the server's threads may still be ending their work): fork once every other thread sleeps.
void waitTillOtherThreadsSleep() {
    const std::string self = std::to_string(::gettid());
    // Asks for three quiet looks in a row, as one may fall between two pieces of work. After
    // 10,000 looks, some ten seconds or more, it gives up and returns without failing the test.
    for (int quiet = 0, looks = 0; quiet < 3 && looks < 10000; ++looks) {
        bool asleep = true;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            if (task.path().filename() == self) continue;
            std::ifstream stat(task.path() / "stat");
            std::string line;
            std::getline(stat, line);
            // The thread's name stands in brackets and may hold spaces or brackets itself, so the
            // last ") " is searched for; the state letter follows it. A thread that ended before
            // its file was read gives no such line and counts as quiet.
            const auto close = line.rfind(") ");
            if (close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'S') asleep = false;
        }
        // One busy thread starts the count again from zero.
        quiet = asleep ? quiet + 1 : 0;
        if (quiet < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

TEST_F(Installer, AnInstallKilledAtAnyStepLosesNoCopy) {
    auto offer = release("2026.11.9.0");
    const Path apps = dir / "Applications";
    // First the new copy on its way in, then the old one set aside, both in the app's own folder.
    const std::string beside[] = {".update-new-" + appName + ".app", ".update-old-" + appName + ".app"};
    for (bool exchange : {true, false}) {
        // Takes the steps from the installer's own list, so a step added there is tested here
        // without a change, once with the exchange and once with the two renames.
        for (std::string_view step : AppUpdateInstaller::steps) {
            SCOPED_TRACE(std::string(step) + (exchange ? ", swapped at once" : ", two renames"));
            // The old app in place with an earlier rollback copy kept, and the release staged.
            tools = {};
            std::filesystem::remove_all(apps);
            std::filesystem::remove_all(dir / "cache");
            makeApp(apps, appName, appId, "2026.11.8.0");
            auto staging = installer();
            const Path kept = staging.rollbackCopy(app, appId);
            // Must land on the very path that rollbackCopy gave, otherwise the installer would not
            // see an earlier copy to replace.
            makeApp(kept.parent_path(), "previous-" + appName, appId, "2026.11.7.0");
            auto staged = stage(staging, offer);
            ASSERT_TRUE(staged.ok());

            tools = {};
            if (!exchange) tools.exchange = [](const Path&, const Path&) { return false; };
            // Kills the process the moment the install reports this step. SIGKILL can't be caught,
            // so no cleanup runs, much as when the machine goes down.
            tools.reached = [step](std::string_view at) {
                if (at == step) ::raise(SIGKILL);
            };
            AppUpdateInstaller dying(std::make_shared<URLSessionFetcher>(), std::make_shared<CopyHere>(), dir / "cache",
                                     std::nullopt, [this] { return key.publicBase64; }, tools);
            // The dying installer has its tools already. Without this reset, the installer() that
            // repairs below would carry the killing hook into the test's own process.
            tools = {};
            waitTillOtherThreadsSleep();
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            // _exit ends the child without running exit handlers or flushing buffers inherited
            // from the test process.
            if (child == 0) _exit(dying.applyNow(*staged, app, "2026.11.8.0", false).ok() ? 0 : 1);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
            // Not every step need lie on the way taken, since the exchange and the renames differ.
            // A child that was not killed must then have finished the install.
            if (!killed) EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

            // Some whole copy stands at the app's path or, for a moment, beside it; the old one is whole somewhere.
            std::vector<Path> places{app, apps / beside[0], apps / beside[1], kept,
                                     kept.parent_path() / (".older-" + kept.filename().string())};
            // The user must be left with an app that starts, at its own path or as the old copy
            // set aside beside it. The new copy on its way in doesn't count.
            EXPECT_TRUE(wholeVersion(app) || wholeVersion(apps / beside[1]));
            // The old version may be in any of five places, the last being where an earlier
            // rollback copy is held while it is replaced.
            EXPECT_TRUE(std::any_of(places.begin(), places.end(),
                                    [&](const Path& p) { return wholeVersion(p) == "2026.11.8.0"; }));

            // Found again, as the updater's start or the next install finds it.
            installer().recover(app, appId);
            auto now = wholeVersion(app);
            ASSERT_TRUE(now);
            // The rollback copy must fit the app that came out on top. If 2026.11.9.0 is in place,
            // the copy is the replaced 2026.11.8.0; if the old app is back, the earlier
            // 2026.11.7.0 must not have been lost.
            EXPECT_EQ(wholeVersion(kept), *now == "2026.11.9.0" ? "2026.11.8.0" : "2026.11.7.0");
            if (!killed) EXPECT_EQ(*now, "2026.11.9.0");
            std::vector<std::string> left;
            for (auto& e : std::filesystem::directory_iterator(apps)) left.push_back(e.path().filename().string());
            // The repair also has to clear the temporary names, in the app's folder here and in
            // the rollback folder below.
            EXPECT_EQ(left, std::vector<std::string>{appName + ".app"});
            left.clear();
            for (auto& e : std::filesystem::directory_iterator(kept.parent_path())) left.push_back(e.path().filename().string());
            EXPECT_EQ(left, std::vector<std::string>{kept.filename().string()});
        }
    }
}

// Whether a process has ended: gone, or a zombie that nobody has reaped yet.
bool processEnded(pid_t pid) {
    // Signal 0 sends nothing and just asks whether the process exists. A zombie still answers, so
    // its state letter is read from /proc as well.
    if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(") ");
    // An empty line means the process went away between the two looks, which counts as ended.
    return line.empty() || (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z');
}

// The copier sits in a process group of its own, yet ends with the application: an install killed while it
// copies leaves a partial new copy, which the next start's repair deletes and nothing writes again.
TEST_F(Installer, TheCopierEndsWithTheApplication) {
    auto offer = release("2026.11.9.0");
    const Path apps = dir / "Applications";
    auto staging = installer();
    auto staged = stage(staging, offer);
    ASSERT_TRUE(staged.ok());

    // A copier that starts the new copy, then its application is killed, and then it would go on copying.
    const Path pidFile = dir / "copier.pid";
    const Path copier = dir / "slow-cp";
    {
        // The script is called like cp, with the source second and the destination third. It
        // writes its process number to another file and renames it, so the test can't read half a
        // number. Then it kills its parent, the process running applyNow, sleeps two seconds and
        // would copy the app after all; exec keeps the same process number.
        std::ofstream script(copier);
        script << "#!/bin/sh\nmkdir -p \"$3/Contents\"\necho $$ > '" << (dir / "copier.tmp").string() << "'\nmv '"
               << (dir / "copier.tmp").string() << "' '" << pidFile.string() << "'\nkill -KILL $PPID\nsleep 2\n"
               << "exec /bin/cp -a \"$2/.\" \"$3\"\n";
    }
    // A new file has no right to run, and without it the copier couldn't be started.
    std::filesystem::permissions(copier, std::filesystem::perms::owner_all);
    tools = {};
    tools.cp = copier.string();
    AppUpdateInstaller dying(std::make_shared<URLSessionFetcher>(), std::make_shared<SystemCommands>(), dir / "cache",
                             std::nullopt, [this] { return key.publicBase64; }, tools);
    // As the installer that repairs below is built from these tools, the slow copier must be gone
    // from them.
    tools = {};
    waitTillOtherThreadsSleep();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(dying.applyNow(*staged, app, "2026.11.8.0", false).ok() ? 0 : 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Makes sure the application died from the script's signal. A normal exit would mean the
    // copier never got that far and the rest would prove nothing.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    std::optional<pid_t> copying;
    for (int i = 0; i < 3000 && !copying; ++i) {
        if (auto text = platform::readFile(pidFile); text && !text->empty()) copying = std::stoi(*text);
        else std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(copying);

    // The next start repairs what the install left, while the copier, were it still there, goes on.
    installer().recover(app, appId);
    bool ended = false;
    // Waits up to 30 seconds, far longer than the script's sleep. A copier that outlived the
    // application would thus have time to write the new copy again, and the next check would find
    // it.
    for (int i = 0; i < 3000 && !(ended = processEnded(*copying)); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(ended);
    EXPECT_FALSE(std::filesystem::exists(apps / (".update-new-" + appName + ".app"))) << "the copier copied on";
    EXPECT_EQ(wholeVersion(app), "2026.11.8.0");
}

// What a stop leaves beside the application, the partial new copy and the note's own temporary file
// (its save cut short before its rename), is gone after the repair; the application stays.
TEST_F(Installer, TheRepairRemovesAPartialCopyAndTheNotesTemporaryFile) {
    const Path apps = dir / "Applications";
    const Path partial = apps / (".update-new-" + appName + ".app");
    // A bundle cut short: folders and half a file, but no information list, so it can't be taken
    // for a usable copy.
    std::filesystem::create_directories(partial / "Contents" / "MacOS");
    std::ofstream(partial / "Contents" / "half") << "half";
    // The temporary name is the note's own name with a dot in front and a suffix behind.
    const Path temporary = apps / ("..update-swap-" + appName + ".app.Ab12Cd");
    std::ofstream(temporary) << "{\"half\":";
    // Not the note's: stays.
    const Path other = apps / ".notes.Ab12Cd";
    // Has the same suffix but another file's name, so the repair must go by the name and not by
    // the suffix alone.
    std::ofstream(other) << "mine";
    installer().recover(app, appId);
    std::vector<std::string> left;
    for (auto& e : std::filesystem::directory_iterator(apps)) left.push_back(e.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted before they are compared.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".notes.Ab12Cd", appName + ".app"}));
    EXPECT_EQ(wholeVersion(app), "2026.11.8.0");
}

TEST_F(Installer, AWorkerOutlivesItsInstallerAndItsLoop) {
    auto offer = release("2026.11.9.0");
    // Holds the worker in the middle of staging: the key function below waits at this gate until
    // the test opens it.
    auto gate = std::make_shared<velto::test::Gate>();
    // On the heap and shared, because the probe's deleter may run on the worker after the block
    // below has ended.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    {
        platform::MainLoop own;
        // The key function takes the gate and the key by value and not through this, so the worker
        // can call it without the installer or the fixture.
        auto i = std::make_unique<AppUpdateInstaller>(std::make_shared<URLSessionFetcher>(), std::make_shared<SystemCommands>(),
                                                      dir / "cache", std::nullopt, [gate, key = key.publicBase64] {
                                                          gate->pass();
                                                          return key;
                                                      });
        // Lets go when the last holder of the progress callback, the worker, has ended.
        std::shared_ptr<void> probe(nullptr, [finished](void*) { finished->store(true); });
        // The lambda is a temporary that goes at the end of this statement, so it captures
        // nothing: offer, path and probe are parameters, which the coroutine's frame keeps as
        // copies. The installer is a reference and is destroyed below while the worker still runs.
        auto task = platform::spawn(own, [](AppUpdateInstaller& installer, UpdateOffer o, Path at,
                                            std::shared_ptr<void> p) -> asio::awaitable<void> {
            (void)co_await installer.stage(o, at, "2026.11.8.0", [p](const std::string&) {});
        }(*i, offer, app, probe));
        // Drops the test's own hold. Otherwise the deleter couldn't run before the block ends, and
        // the worker would not be the last holder.
        probe.reset();
        // Runs the loop until the worker stands at the gate, or for 20 seconds. Without that, the
        // installer could be destroyed before the work had begun.
        own.runUntil([&] { return gate->held(); }, std::chrono::seconds(20));
        ASSERT_TRUE(gate->held());
        // Gives up the task without waiting for it; the installer goes next, and the loop at the
        // end of the block.
        task.detach();
        i.reset();
    }
    // Installer and loop are gone (as at shutdown); the worker goes on with what it holds of its own.
    gate->release();
    for (int n = 0; n < 2000 && !finished->load(); ++n) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Set when the last copy of the progress callback is destroyed, so true shows that the worker
    // came to its end and let go of what it held.
    EXPECT_TRUE(finished->load());
}
