#include <gtest/gtest.h>

#include "Platform/dispatch/MainLoop.h"
#include "Platform/foundation/Json.h"
#include "Platform/foundation/Uuid.h"
#include "VeltoKit/setup/Away.h"
#include "VeltoKit/setup/SetupCalls.h"
#include "tests/fakes/RecordingHub.h"
#include "tests/support/RunOnLoop.h"

using namespace velto::kit::setup;
using velto::platform::Date;
using velto::platform::MainLoop;
namespace json = velto::platform::json;

namespace {

// A text that doesn't decode fails the test but still gives a default status, so the checks after
// it can run and report too.
AwayStatus status(std::string_view text) {
    auto read = json::decode<AwayStatus>(text);
    EXPECT_TRUE(read) << text;
    return read ? read.value() : AwayStatus{};
}

constexpr std::string_view goodCheck = R"({"id":"answersHere","title":"Answers","state":"yes","detail":"Fine"})";

}  // namespace

// An unknown word for the kind means custom, since some way is evidently in use, but a missing
// kind or one of the wrong type means off. The working state falls back to unknown and the source
// to none. Only a text that isn't an object fails outright.
TEST(AwayStatus, ReadsFieldByFieldLeniently) {
    struct Case {
        std::string text;
        AwayKind kind;
        AwayCheckState working;
        AwaySource source;
    } cases[] = {
        {R"({"kind":"tailscale","working":"yes","source":"settings-file"})", AwayKind::tailscale, AwayCheckState::yes,
         AwaySource::settingsFile},
        {R"({"kind":"wireguard","working":"maybe","source":"elsewhere"})", AwayKind::custom, AwayCheckState::unknown,
         AwaySource::none},
        {R"({"kind":3,"working":true,"source":1})", AwayKind::off, AwayCheckState::unknown, AwaySource::none},
        {R"({})", AwayKind::off, AwayCheckState::unknown, AwaySource::none},
    };
    for (const auto& c : cases) {
        auto s = status(c.text);
        EXPECT_EQ(s.kind, c.kind) << c.text;
        EXPECT_EQ(s.working, c.working) << c.text;
        EXPECT_EQ(s.source, c.source) << c.text;
        EXPECT_FALSE(s.managed);
    }
    EXPECT_FALSE(json::decode<AwayStatus>("[]"));
    EXPECT_FALSE(json::decode<AwayStatus>("\"tailscale\""));
}

TEST(AwayStatus, OneBadCheckEmptiesTheChecksAndBadTimesAreNone) {
    // The second check has no detail, and that alone empties the list, the good check included.
    // The phone entry is likewise dropped as a whole because its time can't be read, while the
    // address and the managed flag survive.
    auto s = status(std::string(R"({"kind":"custom","address":"https://a.example.org","managed":true,"checks":[)") +
                    std::string(goodCheck) + R"(,{"id":"phoneAway","title":"Phone","state":"no"}],)" +
                    R"("checkedAt":"yesterday","phone":{"device":"Pat's phone","at":"soon","homeFailed":true}})");
    EXPECT_TRUE(s.checks.empty());
    EXPECT_FALSE(s.checkedAt);
    EXPECT_FALSE(s.phone);
    EXPECT_EQ(s.address, "https://a.example.org");
    EXPECT_TRUE(s.managed);

    // An unknown state inside a check is tolerated and read as unknown, unlike a missing field, so
    // both checks are kept.
    auto kept = status(std::string(R"({"checks":[)") + std::string(goodCheck) +
                       R"(,{"id":"phoneAway","title":"Phone","state":"odd","detail":"","at":"2026-03-10T09:05:00Z"}],)" +
                       R"("checkedAt":"2026-03-10T09:05:00.250Z"})");
    ASSERT_EQ(kept.checks.size(), 2u);
    EXPECT_EQ(kept.checks[1].state, AwayCheckState::unknown);
    ASSERT_TRUE(kept.phoneCheck());
    EXPECT_EQ(kept.phoneCheck()->title, "Phone");
    ASSERT_TRUE(kept.checkedAt);
    // The two times differ only in the fraction, so this shows that the milliseconds survive the
    // parse.
    EXPECT_DOUBLE_EQ(kept.checkedAt->unixSeconds() - kept.checks[1].at->unixSeconds(), 0.25);
}

// Off gives its fixed summary whatever the working state, and never needs a fix. For the other
// kinds only a definite no asks for one. Waiting reads as \"Not checked\" until a check time
// exists and as \"Unknown\" afterwards.
TEST(AwayStatus, SummaryAndFix) {
    struct Case {
        AwayKind kind;
        AwayCheckState working;
        bool checked;
        std::string summary;
        bool needsFix;
    } cases[] = {
        {AwayKind::off, AwayCheckState::no, true, "Home Wi-Fi only", false},
        {AwayKind::tailscale, AwayCheckState::yes, false, "Tailscale \u00B7 Works", false},
        {AwayKind::tailscale, AwayCheckState::waiting, false, "Tailscale \u00B7 Not checked", false},
        {AwayKind::tailscale, AwayCheckState::waiting, true, "Tailscale \u00B7 Unknown", false},
        {AwayKind::custom, AwayCheckState::no, false, "Your address \u00B7 Doesn't answer", true},
        {AwayKind::cloudflare, AwayCheckState::unknown, true, "Cloudflare \u00B7 Unknown", false},
    };
    for (const auto& c : cases) {
        AwayStatus s;
        s.kind = c.kind;
        s.working = c.working;
        // Only the presence of a time matters here, not which time it is.
        if (c.checked) s.checkedAt = Date{};
        EXPECT_EQ(s.summary(), c.summary);
        EXPECT_EQ(s.needsFix(), c.needsFix) << c.summary;
    }
    AwayStatus s;
    EXPECT_FALSE(s.shownAddress());
    s.address = "https://velto.example.org:8443/x";
    // The port is part of what is shown; the scheme and the path are not.
    EXPECT_EQ(s.shownAddress(), "velto.example.org:8443");
}

TEST(AwayProgress, KeepsTheLinesThatReadInOrder) {
    // Six lines go in and three come out. The second is dropped although its text is fine, because
    // its \"done\" is a string and not a boolean. The last counts even without a newline after it.
    auto lf = AwayProgress::lines("{\"step\":\"installed\",\"state\":\"yes\"}\n"
                                  "{\"done\":\"yes\",\"text\":\"bad\"}\n"
                                  "not json\n"
                                  "\n"
                                  "{\"text\":\"All set\"}\n"
                                  "{\"done\":true,\"status\":{\"kind\":\"tailscale\"}}");
    ASSERT_EQ(lf.size(), 3u);
    EXPECT_EQ(lf[0].step, "installed");
    EXPECT_FALSE(lf[1].step);
    EXPECT_EQ(lf[1].text, "All set");
    EXPECT_EQ(lf[2].done, true);
    EXPECT_EQ(lf[2].status->kind, AwayKind::tailscale);

    // A carriage return with a newline ends a line just as a newline alone does.
    std::string crlf = "{\"step\":\"a\"}\r\n{\"step\":\"b\"}\r\n";
    std::string lfOnly = "{\"step\":\"a\"}\n{\"step\":\"b\"}\n";
    EXPECT_EQ(AwayProgress::lines(crlf), AwayProgress::lines(lfOnly));
    // The Unicode line separator and the vertical tab end a line too; the tab at the end adds no
    // third entry.
    EXPECT_EQ(AwayProgress::lines("{\"step\":\"a\"}\u2028{\"step\":\"b\"}\x0B").size(), 2u);
    EXPECT_TRUE(AwayProgress::lines("").empty());
    EXPECT_TRUE(AwayProgress::lines("\r\n\n\r").empty());
    // A status that is not an object fails the line.
    EXPECT_TRUE(AwayProgress::lines("{\"step\":\"a\",\"status\":[]}").empty());
}

// Typed text is trimmed, gets https when it names no scheme, and is cut down to scheme, host and
// port, so user, path, query and fragment go. An explicit http is kept here and left for the
// problem check to refuse. Loopback, private and .local hosts give nothing, as does blank text.
TEST(Away, TypedAddresses) {
    struct Case {
        std::string text;
        std::optional<std::string> typed;
    } cases[] = {
        {"  velto.example.org \n", "https://velto.example.org"},
        {"http://velto.example.org:8080/path?q=1#f", "http://velto.example.org:8080"},
        {"https://user:pw@velto.example.org/x", "https://velto.example.org"},
        {"localhost:7480", std::nullopt},
        {"http://127.0.0.1:7480", std::nullopt},
        {"192.168.1.20", std::nullopt},
        {"studio-mac.local", std::nullopt},
        {"", std::nullopt},
        {" \t\n", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(Away::typed(c.text), c.typed) << c.text;
}

// The checks run from general to specific. Text that gives no usable away address gets the first
// message, plain http the second, and a Tailscale host outside .ts.net the third. A host without a
// scheme passes because https is assumed, and the host ending is compared without regard to case.
// Off accepts anything, even a home address.
TEST(Away, Problems) {
    const std::string give = "Give a web address outside your home network, like https://velto.example.com.";
    const std::string https = "Phones only use an away address with https, like https://velto.example.com.";
    const std::string tailnet = "A Tailscale address ends in .ts.net, like https://velto-mac.tail1234.ts.net.";
    struct Case {
        AwayKind kind;
        std::optional<std::string> text;
        std::optional<std::string> problem;
    } cases[] = {
        {AwayKind::off, std::nullopt, std::nullopt},
        {AwayKind::off, "192.168.1.2", std::nullopt},
        {AwayKind::custom, std::nullopt, give},
        {AwayKind::custom, "studio-mac.local", give},
        {AwayKind::custom, "http://velto.example.org", https},
        {AwayKind::custom, "https://velto.example.org", std::nullopt},
        {AwayKind::cloudflare, "velto.example.org", std::nullopt},
        {AwayKind::tailscale, "https://velto.example.org", tailnet},
        {AwayKind::tailscale, "https://MAC.TAIL1234.TS.NET", std::nullopt},
        {AwayKind::tailscale, "mac.tail1234.ts.net", std::nullopt},
    };
    for (const auto& c : cases) {
        std::optional<std::string_view> text;
        // The view points into the case's own string, which outlives the call below.
        if (c.text) text = *c.text;
        EXPECT_EQ(Away::problem(c.kind, text), c.problem) << c.text.value_or("(none)");
    }
}

TEST(Away, ShownTitlesAndParts) {
    EXPECT_EQ(Away::shown("https://203.0.113.9:8443/path"), "203.0.113.9:8443");
    EXPECT_EQ(Away::shown("https://velto.example.org"), "velto.example.org");
    // Text that doesn't parse as an address comes back unchanged, so there is still something to
    // show.
    EXPECT_EQ(Away::shown("not an address"), "not an address");

    // A title depends on the kind as well as the step: \"https\" reads differently for Cloudflare
    // and for a custom address. A step with no title for its kind, such as serving for custom,
    // shows its id.
    EXPECT_EQ(Away::title(AwayKind::tailscale, "serving"), "Shares Velto");
    EXPECT_EQ(Away::title(AwayKind::cloudflare, "https"), "Your web address");
    EXPECT_EQ(Away::title(AwayKind::custom, "https"), "Secure address");
    EXPECT_EQ(Away::title(AwayKind::custom, "serving"), "serving");
    EXPECT_EQ(Away::title(AwayKind::off, "phoneAway"), "Your phone, away from home");
    EXPECT_EQ(Away::title(AwayKind::tailscale, "other"), "other");

    using V = std::vector<std::string_view>;
    const V all{"installed", "signedIn", "https", "serving", "answersHere", "phoneAway"};
    const V three{"https", "answersHere", "phoneAway"};
    // Off has no parts and custom has the short list. Tailscale has all six unless the address
    // comes from the settings file. Cloudflare also needs the last argument to be true for the
    // full list: with no source, true gives six and false gives three.
    EXPECT_EQ(Away::parts(AwayKind::off, AwaySource::none, true), V{});
    EXPECT_EQ(Away::parts(AwayKind::tailscale, AwaySource::settingsFile, true), three);
    EXPECT_EQ(Away::parts(AwayKind::tailscale, AwaySource::setting, false), all);
    EXPECT_EQ(Away::parts(AwayKind::cloudflare, AwaySource::settingsFile, true), three);
    EXPECT_EQ(Away::parts(AwayKind::cloudflare, AwaySource::none, true), all);
    EXPECT_EQ(Away::parts(AwayKind::cloudflare, AwaySource::none, false), three);
    EXPECT_EQ(Away::parts(AwayKind::custom, AwaySource::setting, true), three);

    EXPECT_TRUE(Away::startingRows(AwayKind::off).empty());
    EXPECT_EQ(Away::startingRows(AwayKind::cloudflare).size(), 6u);
    auto custom = Away::startingRows(AwayKind::custom);
    ASSERT_EQ(custom.size(), 3u);
    // Before any progress arrives, a row claims nothing: its state is unknown and its detail
    // empty.
    for (const auto& row : custom) {
        EXPECT_EQ(row.state, AwayCheckState::unknown);
        EXPECT_EQ(row.detail, "");
    }
    EXPECT_EQ(custom[0].title, "Secure address");
    EXPECT_EQ(Away::tailscaleForPhone(), "https://tailscale.com/download/ios");
}

TEST(Away, ApplyingProgressLines) {
    auto rows = Away::startingRows(AwayKind::tailscale);
    // Calling value() on a line that doesn't decode throws, so a mistyped sample can't pass
    // unnoticed.
    auto line = [](std::string_view text) { return json::decode<AwayProgress>(text).value(); };

    rows = Away::apply(line(R"({"step":"installed","state":"working","address":"mac.tail1.ts.net"})"), rows);
    EXPECT_TRUE(rows[0].working());
    EXPECT_EQ(rows[0].title, "installed");
    // A field the line leaves out keeps its earlier value, so the address from the first line is
    // still there. The link to open is ignored because it is plain http.
    rows = Away::apply(line(R"({"step":"installed","state":"yes","title":"Tailscale","open":"http://x.example.org"})"), rows);
    EXPECT_EQ(rows[0].state, AwayCheckState::yes);
    EXPECT_EQ(rows[0].address, "mac.tail1.ts.net");
    EXPECT_FALSE(rows[0].open);
    // This line gives no state, so the row stays unknown while it gains a need and a link. The
    // scheme is matched without regard to case.
    rows = Away::apply(line(R"({"step":"https","need":"https","open":"HTTPS://login.example.org/a"})"), rows);
    EXPECT_EQ(rows[2].state, AwayCheckState::unknown);
    ASSERT_TRUE(rows[2].open);
    EXPECT_EQ(rows[2].open->host(), "login.example.org");
    EXPECT_EQ(rows[2].needButton(AwayKind::tailscale), "Turn On HTTPS");
    // A step that no row has is added at the end, making seven rows out of six, and the existing
    // ones keep their places.
    rows = Away::apply(line(R"({"step":"extra","state":"no","detail":"Later"})"), rows);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[6].id, "extra");
    EXPECT_EQ(rows[6].detail, "Later");
    EXPECT_EQ(rows[1].id, "signedIn");
    // A line that names no step leaves the rows as they are.
    EXPECT_EQ(Away::apply(line(R"({"text":"done"})"), rows), rows);

    // An install names the program that the way needs.
    struct Need {
        AwayKind kind;
        std::optional<std::string> need;
        std::optional<std::string_view> button;
    } needs[] = {{AwayKind::tailscale, std::nullopt, std::nullopt}, {AwayKind::tailscale, "install", "Get Tailscale"},
                 {AwayKind::cloudflare, "install", "Get cloudflared"}, {AwayKind::custom, "install", "Open"},
                 {AwayKind::cloudflare, "sign-in", "Sign In"},        {AwayKind::cloudflare, "https", "Turn On HTTPS"},
                 {AwayKind::cloudflare, "hostname", std::nullopt},   {AwayKind::tailscale, "reboot", "Open"}};
    AwayStepRow row;
    // An absent need gives no button, and neither does \"hostname\". A need that isn't recognised
    // still gets a plain \"Open\", as does an install for the custom kind, which has no program to
    // name.
    for (const Need& n : needs) {
        row.need = n.need;
        EXPECT_EQ(row.needButton(n.kind), n.button) << n.kind.rawValue() << " " << n.need.value_or("-");
    }
}

TEST(AwayCalls, StatusAndSetSendTheirInputs) {
    MainLoop loop;
    velto::test::RecordingHub hub;
    hub.reply("away.status", R"({"kind":"tailscale","working":"yes"})");
    // An empty object is enough of a reply, because every field of a status has a default.
    hub.reply("away.set", "{}");
    auto got = velto::test::runOnLoop(loop, awayStatus(hub, true, false));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->kind, AwayKind::tailscale);
    ASSERT_EQ(hub.calls.size(), 1u);
    EXPECT_EQ(hub.calls[0].name, "away.status");
    EXPECT_EQ(hub.calls[0].input.dump(), R"({"checks":true,"fresh":false})");
    EXPECT_EQ(hub.calls[0].timeout, velto::platform::Duration(45));

    (void)velto::test::runOnLoop(loop, setAway(hub, AwayKind::off, "https://velto.example.org"));
    (void)velto::test::runOnLoop(loop, setAway(hub, AwayKind::custom, "https://velto.example.org"));
    ASSERT_EQ(hub.calls.size(), 3u);
    const auto& off = hub.calls[1];
    EXPECT_EQ(off.name, "away.set");
    EXPECT_FALSE(off.timeout);
    EXPECT_EQ(off.input["kind"], "off");
    // An address was passed with off as well, but it is not sent, so turning the feature off can't
    // carry an address along.
    EXPECT_FALSE(off.input.contains("address"));
    const auto& custom = hub.calls[2];
    EXPECT_EQ(custom.input["address"], "https://velto.example.org");
    // Each id must parse as a UUID and hold no lowercase hex letters, so the uppercase form is
    // part of what the hub is sent. The comparison after the loop shows that every call makes a
    // new one.
    for (const auto* call : {&off, &custom}) {
        std::string id = call->input["clientId"];
        EXPECT_TRUE(velto::platform::Uuid::parse(id)) << id;
        EXPECT_EQ(id.find_first_of("abcdef"), std::string::npos) << id;
    }
    EXPECT_NE(off.input["clientId"], custom.input["clientId"]);
}

// A status object inside the reply wins over the fields around it, so the first case gives
// cloudflare and not custom. When \"status\" is missing, null or not an object, the reply itself
// is read as the status. The kind comes from the reply, not from the request, which asks for
// tailscale throughout.
TEST(AwayCalls, SetRepliesComeInThreeShapes) {
    MainLoop loop;
    velto::test::RecordingHub hub;
    struct Case {
        std::string reply;
        AwayKind kind;
    } cases[] = {
        {R"({"status":{"kind":"cloudflare"},"kind":"custom"})", AwayKind::cloudflare},
        {R"({"kind":"cloudflare"})", AwayKind::cloudflare},
        {R"({"status":null,"kind":"tailscale"})", AwayKind::tailscale},
        {R"({"status":[1],"kind":"tailscale"})", AwayKind::tailscale},
    };
    for (const auto& c : cases) {
        hub.reply("away.set", c.reply);
        auto got = velto::test::runOnLoop(loop, setAway(hub, AwayKind::tailscale, std::nullopt));
        ASSERT_TRUE(got) << c.reply;
        EXPECT_EQ(got->kind, c.kind) << c.reply;
    }
    // A reply that isn't an object can't be read either way and fails the call.
    hub.reply("away.set", "[]");
    EXPECT_FALSE(velto::test::runOnLoop(loop, setAway(hub, AwayKind::off, std::nullopt)));
    hub.fail("away.status", velto::kit::HubFailure(velto::kit::HubError::unreachable()));
    auto failed = velto::test::runOnLoop(loop, awayStatus(hub, false, false));
    ASSERT_FALSE(failed);
    // A failure from the hub reaches the caller still as a hub error, so it can be told apart from
    // the other kinds of failure.
    EXPECT_TRUE(std::holds_alternative<velto::kit::HubError>(failed.error()));
}
