/*
 * Checks the updater's rules without a network: reading a manifest, choosing a file from it,
 * accepting an address, deciding when a check is due, and wording what the user sees. Inputs are
 * literal strings and a fixed current time, so results don't depend on the clock. Settings are
 * tested over an in-memory store, which the tests also read and write directly to see what is
 * really kept. Most tests walk a table of cases and print the case that fails.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/defaults/MemoryDefaults.h"
#include "VeltoKit/updater/AppUpdates.h"
#include "VeltoKit/updater/UpdateSettings.h"

using namespace velto::kit;
using velto::platform::Date;

namespace {

// `extra` goes in right after the version, so it must begin with its own comma. `files` is the
// inside of the array, and an empty string gives an empty list.
std::string manifestWith(const std::string& files, const std::string& extra = "") {
    return R"({"schema":1,"version":"2026.11.9.0")" + extra + R"(,"files":[)" + files + "]}";
}

}  // namespace

TEST(ReleaseManifest, ParseRulesInOrder) {
    struct Case {
        std::string bytes;
        // The words of the expected failure; nullopt means the manifest must parse. Unknown keys
        // such as "x" are let through, while a missing size or a schema written as text makes the
        // whole manifest unreadable.
        std::optional<std::string> words;
    } cases[] = {
        {manifestWith(R"({"name":"A.zip","kind":"connect","sha256":"ab","size":3})", R"(,"notes":"n","signed":true,"x":1)"), std::nullopt},
        {R"({"schema":1,"version":"2026.11.9.0"})", "That address doesn't hold a Velto release (its manifest won't read)."},
        {R"({"schema":"1","version":"2026.11.9.0","files":[]})", "That address doesn't hold a Velto release (its manifest won't read)."},
        {manifestWith(R"({"name":"A.zip","kind":"connect","sha256":"ab"})"), "That address doesn't hold a Velto release (its manifest won't read)."},
        {"not json", "That address doesn't hold a Velto release (its manifest won't read)."},
        {R"({"schema":2,"version":"2026.11.9.0","files":[]})", "That release was made by a newer Velto than this one. Update from the disk image."},
        {R"({"schema":0,"version":"2026.11.9.0","files":[]})", "That release was made by a newer Velto than this one. Update from the disk image."},
        {R"({"schema":1,"version":"2026.11.9","files":[]})", "This update's version number doesn't look right, so it wasn't offered."},
    };
    for (const auto& c : cases) {
        auto read = AppUpdates::parse(c.bytes);
        EXPECT_EQ(read.ok(), !c.words) << c.bytes;
        // The words are compared only when both sides agree on failure; the line above has already
        // reported a mismatch, and error() is not asked of a good result.
        if (!read.ok() && c.words) {
            EXPECT_EQ(read.error().words, *c.words) << c.bytes;
        }
    }
    auto ok = AppUpdates::parse(manifestWith(R"({"name":"A.zip","kind":"connect","sha256":"ab","size":3})", R"(,"notes":"n","signed":true)"));
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok->files, (std::vector<ReleaseFile>{{"A.zip", "connect", "ab", 3}}));
    EXPECT_EQ(ok->signed_, true);
    // Writing a parsed manifest and reading it again must give an equal value, so a field that is
    // added has to be handled in both directions.
    EXPECT_EQ(AppUpdates::parse(writeManifest(*ok)).value(), *ok);
    // The detail is separate from the words shown to the user and names the expected form of the
    // version.
    EXPECT_EQ(AppUpdates::parse(R"({"schema":1,"version":"1","files":[]})").error().detail,
              "The release's version isn't like 2026.11.9.0.");
}

TEST(ReleaseManifest, SizeLimitComesBeforeDecoding) {
    std::string base = manifestWith("");
    // Pads inside the object, before its closing brace. With n bytes in base this is (n - 1) +
    // (1,000,000 - n) + 1, exactly the limit, and still valid JSON.
    std::string exact = base.substr(0, base.size() - 1) + std::string(AppUpdates::largestManifest - base.size(), ' ') + "}";
    ASSERT_EQ(exact.size(), 1000000u);
    EXPECT_TRUE(AppUpdates::parse(exact).ok());
    // One more space would be harmless to a JSON parser, so the failure comes from the size alone.
    auto over = AppUpdates::parse(exact + " ");
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error(), (UpdateFailure{"The release's manifest is too large to be one.", std::nullopt}));
}

TEST(ReleaseManifest, FileChoiceAndNames) {
    ReleaseManifest m{1, "2026.11.9.0", {}, {}, {}, {{"V.zip", "velto", "", 1}, {"A.dmg", "disk-image", "", 1}}};
    // No file here has the kind "connect", so the disk image is taken in its place.
    EXPECT_EQ(AppUpdates::file(ReleaseFileKind::connect, m)->name, "A.dmg");
    EXPECT_EQ(AppUpdates::file(ReleaseFileKind::velto, m)->name, "V.zip");
    m.files = {{"X", "Connect", "", 1}};
    // Kinds match by exact case, and with no disk image to fall back on there is no file at all.
    EXPECT_FALSE(AppUpdates::file(ReleaseFileKind::connect, m));
    EXPECT_EQ(releaseFileKind("disk-image"), ReleaseFileKind::diskImage);
    EXPECT_FALSE(releaseFileKind("Velto"));

    // A plain name has at most 121 characters. The refused ones start with a dash or a dot, hold a
    // space, a slash or a non-ASCII letter, or are empty.
    struct Name {
        std::string name;
        bool plain;
    } names[] = {{std::string(121, 'a'), true}, {std::string(122, 'a'), false}, {"Velto_2.tar.xz", true},
                 {"-a", false}, {".a", false}, {"a b", false}, {"a/b", false}, {"caf\xC3\xA9", false}, {"", false}};
    for (const auto& n : names) EXPECT_EQ(AppUpdates::isPlainFileName(n.name), n.plain) << n.name;
}

TEST(ReleaseManifest, NotesLine) {
    EXPECT_EQ(AppUpdates::notesLine(std::nullopt), "");
    EXPECT_EQ(AppUpdates::notesLine("\n\r\n  \tFixes the panel. \t\nmore"), "Fixes the panel.");
    // Empty lines at the start are skipped, but a line of spaces counts as the first line and
    // trims to nothing, so "next" isn't reached.
    EXPECT_EQ(AppUpdates::notesLine("   \nnext"), "");
    // U+2028 and U+0085 end a line just as \n does.
    EXPECT_EQ(AppUpdates::notesLine("\xE2\x80\xA8one\xC2\x85two"), "one");
    EXPECT_EQ(AppUpdates::notesLine(std::string(200, 'a')), std::string(200, 'a'));
    // The limit of 200 includes the ellipsis: 201 letters become 199 and the mark.
    EXPECT_EQ(AppUpdates::notesLine(std::string(201, 'a')), std::string(199, 'a') + "\xE2\x80\xA6");
    // Characters are what a reader sees: an accented letter made of two code points counts once.
    std::string combined;
    // Makes 200 visible letters out of 400 code points and 600 bytes, so a count of either would
    // cut the line short.
    for (int i = 0; i < 200; ++i) combined += "e\xCC\x81";
    EXPECT_EQ(AppUpdates::notesLine(combined), combined);
}

TEST(UpdateRecords, StageAndFailures) {
    UpdateOffer o{"2.1.0", "", {"A.zip", "connect", "", 1}, "https://h/A.zip", "https://h/m.json"};
    // An update that was merely found isn't underway. One that is ready counts as underway, but
    // just for its own version.
    EXPECT_FALSE(UpdateStage::found(o).isUnderway("2.1.0"));
    EXPECT_TRUE(UpdateStage::ready(o).isUnderway("2.1.0"));
    EXPECT_FALSE(UpdateStage::ready(o).isUnderway("2.1.1"));
    EXPECT_FALSE(UpdateStage::none().offer());
    EXPECT_EQ(UpdateFailure::notVerified("d").words,
              "This update wasn't installed because it isn't a verified copy of this app, so download it again.");
}

TEST(UpdateAddress, Rule) {
    const std::string web = "That isn't a web address. It should look like https://updates.example.com/releases/manifest.json.";
    const std::string https = "Updates need an https address. Plain http is only for this computer's own test server.";
    struct Case {
        std::string text;
        std::optional<std::string> refused;
    } cases[] = {
        {" https://Updates.Example.com/releases/manifest.json\n", std::nullopt},
        {"http://127.0.0.1:8080/r/manifest.json", std::nullopt},
        {"http://[::1]:9/m.json", std::nullopt},
        {"http://LOCALHOST/m.json", std::nullopt},
        {"http://127.0.0.2/m.json", https},
        {"http://example.com/m.json", https},
        {"ftp://example.com/m.json", https},
        {"https:///m.json", web},
        {"manifest.json", web},
        {" \t\n", "No update address is set."},
    };
    for (const auto& c : cases) {
        auto r = AppUpdates::manifestURL(c.text);
        EXPECT_EQ(r.ok(), !c.refused) << c.text;
        if (!r.ok() && c.refused) {
            EXPECT_EQ(r.error(), (UpdateFailure{*c.refused, std::nullopt})) << c.text;
        }
    }
    // Trimming is the only change: the capitals in the host stay as typed.
    EXPECT_EQ(AppUpdates::manifestURL(" https://Updates.Example.com/m.json ").value(), "https://Updates.Example.com/m.json");
}

// Spaces and line breaks are Unicode's: an address pasted with a no-break space or a line separator
// around it reads as the address alone, wherever it is trimmed.
TEST(UpdateAddress, TrimmedOfEveryWhiteSpace) {
    const std::string address = "https://updates.test/m.json";
    const Date now{800000000};
    for (const std::string blank : {"\u00a0", "\u0085", "\u2003", "\u2028", "\u3000", "\v"}) {
        SCOPED_TRACE(::testing::PrintToString(blank));
        // Mixes the tested character with an ordinary space in front, so trimming has to go on
        // through a run of different kinds.
        const std::string padded = blank + " " + address + blank;
        auto read = AppUpdates::manifestURL(padded);
        ASSERT_TRUE(read.ok());
        EXPECT_EQ(read.value(), address);
        auto none = AppUpdates::manifestURL(blank + blank);
        ASSERT_FALSE(none.ok());
        EXPECT_EQ(none.error().words, "No update address is set.");
        // A blank address is not due even though no check was ever made; the next line shows that
        // the padded address is.
        EXPECT_FALSE(AppUpdates::isDue(blank, 24, std::nullopt, now, false));
        EXPECT_TRUE(AppUpdates::isDue(padded, 24, std::nullopt, now, false));

        auto defaults = std::make_shared<velto::platform::MemoryDefaults>();
        UpdateSettings settings(defaults, std::nullopt);
        settings.setUrl(padded);
        // Reads the store rather than the settings object, to show that the address is trimmed
        // before it is saved.
        EXPECT_EQ(defaults->getString("updates.url"), address);
        EXPECT_EQ(UpdateNotice::details(blank, std::nullopt, std::nullopt),
                  "Address read: none set\nVersion installed: unknown\nLast look: never");

        using velto::platform::PropertyList;
        // Builds the facts of an app bundle whose property list holds the given text as its update
        // address.
        auto bundle = [](const std::string& text) {
            return velto::platform::BundleFacts{"/b.app", PropertyList(PropertyList::Dictionary{{AppUpdates::bundleKey, PropertyList(text)}})};
        };
        EXPECT_EQ(InstalledVersion::address(bundle(padded)), address);
        // A blank address in the bundle counts as none, not as an empty string.
        EXPECT_EQ(InstalledVersion::address(bundle(blank)), std::nullopt);
    }
}

TEST(UpdateSchedule, DueRule) {
    const Date now{800000000};
    struct Case {
        std::string url;
        int64_t every;
        // Seconds since the last check, with nullopt for no check yet; a negative value puts the
        // check in the future, which makes the next one due. At launch 300 seconds are enough
        // whatever the interval. Otherwise the interval is shortened by a minute: 24 hours are
        // 86,400 seconds, so 86,340 is due and 86,339 isn't. An interval of 0 turns checks off.
        std::optional<double> ago;
        bool launching;
        bool due;
    } cases[] = {
        {"https://h/m", 24, 299, true, false},        {"https://h/m", 24, 300, true, true},
        {"https://h/m", 24, 86339, false, false},     {"https://h/m", 24, 86340, false, true},
        {"https://h/m", 24, 23 * 3600 + 58 * 60, false, false},
        {"https://h/m", 24, std::nullopt, false, true}, {"https://h/m", 24, -120, false, true},
        {"https://h/m", 0, std::nullopt, false, false}, {" \n", 24, std::nullopt, true, false},
    };
    for (const auto& c : cases) {
        std::optional<Date> last;
        if (c.ago) last = now - velto::platform::Duration(*c.ago);
        EXPECT_EQ(AppUpdates::isDue(c.url, c.every, last, now, c.launching), c.due)
            << c.url << " " << c.every << " " << c.ago.value_or(-1) << " " << c.launching;
    }
}

TEST(UpdateSchedule, LastCheckedWords) {
    const Date now{800000000};
    EXPECT_EQ(AppUpdates::lastCheckedWords(std::nullopt, now), "Not checked yet");
    // A time less than a minute ahead still reads as just now; at 120 seconds ahead the words turn
    // to the future.
    EXPECT_EQ(AppUpdates::lastCheckedWords(now + velto::platform::Duration(30), now), "Checked just now");
    EXPECT_EQ(AppUpdates::lastCheckedWords(now - velto::platform::Duration(7200), now), "Checked 2 hours ago");
    EXPECT_EQ(AppUpdates::lastCheckedWords(now + velto::platform::Duration(120), now), "Checked in 2 minutes");
    EXPECT_EQ(AppUpdates::lastCheckedWords(now - velto::platform::Duration(59.9), now), "Checked just now");
    EXPECT_EQ(AppUpdates::lastCheckedWords(now - velto::platform::Duration(8 * 86400), now), "Checked 1 week ago");
    // Units round down: 45 days are one month, and 800 days below are two years.
    EXPECT_EQ(AppUpdates::lastCheckedWords(now - velto::platform::Duration(45 * 86400), now), "Checked 1 month ago");
    EXPECT_EQ(AppUpdates::lastCheckedWords(now - velto::platform::Duration(800 * 86400), now), "Checked 2 years ago");
}

TEST(UpdateSettings, StoredValuesAndFallbacks) {
    auto defaults = std::make_shared<velto::platform::MemoryDefaults>();
    UpdateSettings settings(defaults, "https://bundle/m.json");
    // Shares the store but has no bundle address, so what one object saves can be read through the
    // other.
    UpdateSettings other(defaults, std::nullopt);
    EXPECT_EQ(settings.url(), "https://bundle/m.json");
    settings.setUrl("  https://mine/m.json\n");
    EXPECT_EQ(defaults->getString("updates.url"), "https://mine/m.json");
    EXPECT_EQ(other.url(), "https://mine/m.json");
    settings.setUrl("");
    // A saved empty address is a choice of its own and hides the bundle's. The bundle's address
    // returns once the key is removed.
    EXPECT_EQ(settings.url(), "");
    defaults->remove("updates.url");
    EXPECT_EQ(settings.url(), "https://bundle/m.json");

    // 0, 6 and 168 are read as stored. 48, -1 and the text "6" fall back to 24 hours.
    struct Hours {
        nlohmann::json stored;
        int64_t reads;
    } hours[] = {{48, 24}, {-1, 24}, {"6", 24}, {0, 0}, {168, 168}, {6, 6}};
    for (const auto& h : hours) {
        defaults->set("updates.everyHours", h.stored);
        EXPECT_EQ(settings.everyHours(), h.reads) << h.stored;
    }
    settings.setEveryHours(5);
    // The setter stores 5 unchanged; the fallback happens on reading.
    EXPECT_EQ(defaults->getInt("updates.everyHours"), 5);
    EXPECT_EQ(settings.everyHours(), 24);

    EXPECT_FALSE(settings.lastCheck());
    settings.setLastCheck(Date{123.5});
    EXPECT_EQ(other.lastCheck(), Date{123.5});
    defaults->set("updates.lastCheck", "yesterday");
    // A stored value of the wrong type reads as no check yet instead of failing.
    EXPECT_FALSE(settings.lastCheck());
    settings.setLastCheck(std::nullopt);
    // Setting nullopt removes the key rather than storing an empty value.
    EXPECT_FALSE(defaults->get("updates.lastCheck"));
}

TEST(UpdateSettings, NoticeAndDetails) {
    UpdateOffer o{"2.1.0", "", {}, "", ""};
    // Without an offer nothing shows, even with the last argument true. With one, the notice is
    // hidden when the second argument names the same version, unless the last argument is true;
    // another version there, such as 2.0.0, doesn't hide it.
    EXPECT_FALSE(UpdateNotice::shows(std::nullopt, std::nullopt, true));
    EXPECT_TRUE(UpdateNotice::shows(o, std::nullopt, false));
    EXPECT_FALSE(UpdateNotice::shows(o, "2.1.0", false));
    EXPECT_TRUE(UpdateNotice::shows(o, "2.1.0", true));
    EXPECT_TRUE(UpdateNotice::shows(o, "2.0.0", false));
    EXPECT_EQ(UpdateNotice::details(" \n", std::nullopt, std::nullopt),
              "Address read: none set\nVersion installed: unknown\nLast look: never");
}
