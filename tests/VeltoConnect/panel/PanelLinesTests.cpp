// The panel's lines, trouble, pairing code, running names, shares and hub from the agents' state.

#include <gtest/gtest.h>

#include "Platform/foundation/Date.h"
#include "VeltoConnect/connect/AgoText.h"
#include "VeltoConnect/connect/IsoDate.h"
#include "VeltoConnect/panel/Panel.h"

namespace velto::connect {
namespace {

using platform::Date;
using platform::Duration;

const Date linesNow = Date::fromUnix(1741082400);  // 2025-03-04T10:00:00Z

// Offsets count from linesNow, so stamp(-31) is 31 s old and stamp(31) is 31 s ahead of the
// panel's clock.
std::string stamp(double secondsFromNow) { return platform::iso8601::writeMillis(linesNow + Duration(secondsFromNow)); }
// The words for that age, in the locale the panel uses.
std::string ago(double seconds) { return agoText(linesNow - Duration(seconds), linesNow); }

// Every panel made here is judged at linesNow, the moment the stamps are counted from; a different
// moment would shift each age in the tables.
Panel panelOf(const ConnectState& s, std::set<std::string> off = {}) {
    return Panel::make(Reading::state(s), PanelFacts{std::move(off), linesNow, {}});
}

// The default age keeps the state fresh, so the health follows the connection word unless a test
// asks for an older stamp.
ConnectState stateOf(std::string connection, double age = 5) {
    ConnectState s;
    s.at = isoDate(stamp(-age));
    s.connection = std::move(connection);
    return s;
}

// The first stamp decides whether the agents still run, and the last contact mostly supplies the
// ending of the line. Stamps up to 30 s on either side of now are fresh. Beyond that the line
// depends on the direction: an old stamp keeps "Last heard", one ahead of the clock blames the
// clock, and an unreadable one gets no ending, although its case has a contact 3 s old.
TEST(PanelLines, ByHealthAndStamps) {
    struct Case {
        const char* what;
        std::string connection;
        std::string at;
        std::optional<std::string> lastContact;
        Health health;
        std::string line;
    } cases[] = {
        {"online at 30 s", "connected", stamp(-30), stamp(-150), Health::online, "Last heard " + ago(150)},
        {"31 s before", "connected", stamp(-31), stamp(-31), Health::notRunning,
         "Velto on this computer has stopped. Last heard " + ago(31)},
        // Agents that wrote and stopped before the clock was set back read as stopped, and never as just heard.
        {"31 s after", "connected", stamp(31), std::nullopt, Health::notRunning,
         "Velto on this computer has stopped. Its last word is dated ahead of this computer's clock"},
        {"an hour after", "connecting", stamp(3600), stamp(3590), Health::notRunning,
         "Velto on this computer has stopped. Its last word is dated ahead of this computer's clock"},
        {"30 s after", "connected", stamp(30), stamp(-2), Health::online, "Last heard " + ago(2)},
        {"an unreadable stamp", "connected", "yesterday", stamp(-3), Health::notRunning, "Velto on this computer has stopped"},
        {"never reached", "connecting", stamp(-1), std::nullopt, Health::connecting, "Hasn't reached Velto yet"},
        {"an unreadable contact", "connected", stamp(-1), "later", Health::online, "Hasn't reached Velto yet"},
        {"waiting", "pairing", stamp(-1), std::nullopt, Health::waiting, "This computer isn't approved yet"},
        {"refused", "refused", stamp(-1), std::nullopt, Health::removed, "Velto turned off this computer's access"},
        {"another word", "sleeping", stamp(-1), stamp(-7200), Health::notChecked, "Last heard " + ago(7200)},
    };
    for (auto& c : cases) {
        ConnectState s = stateOf(c.connection);
        // Replaces the fresh stamp that stateOf set, so each case controls both times itself.
        s.at = isoDate(c.at);
        s.lastContact = isoDate(c.lastContact);
        Panel p = panelOf(s);
        EXPECT_EQ(p.health, c.health) << c.what;
        EXPECT_EQ(p.line, c.line) << c.what;
    }
    Panel none = Panel::make(Reading::noFile(), PanelFacts{{}, linesNow, {}});
    EXPECT_EQ(none.line, "Velto isn't set up on this computer");
    EXPECT_EQ(none.name, "This computer");
    EXPECT_EQ(Panel::make(Reading::unreadable(), PanelFacts{{}, linesNow, {}}).line, "Couldn't read this computer's status");
}

// Attention changes the word only when online. Connecting and not set up keep theirs although the
// flag is true, and the remaining four already ask for attention without it; their tone tells bad
// from merely pending.
TEST(PanelLines, TheHeaderWordForEachHealth) {
    struct Case {
        Health health;
        bool attention;
        StatusWord word;
    } cases[] = {
        {Health::online, false, {"Running", Tone::good}},           {Health::online, true, {"Needs attention", Tone::attention}},
        {Health::connecting, true, {"Connecting", Tone::live}},     {Health::waiting, false, {"Needs attention", Tone::attention}},
        {Health::removed, false, {"Needs attention", Tone::bad}},   {Health::notRunning, false, {"Needs attention", Tone::bad}},
        {Health::notSetUp, true, {"Not set up", Tone::faint}},      {Health::notChecked, false, {"Needs attention", Tone::attention}},
    };
    for (auto& c : cases) EXPECT_EQ(healthStatus(c.health, c.attention), c.word) << name(c.health) << c.attention;
}

TEST(PanelLines, TroubleIsWordedAndLoudUnlessOnline) {
    ConnectState s = stateOf("connected");
    // An error code is turned into a sentence. Its unreadable time costs only the age: the trouble
    // itself must still be shown.
    s.lastError = ConnectState::LastError{isoDate("not a time"), "ETIMEDOUT"};
    Panel p = panelOf(s);
    ASSERT_TRUE(p.trouble);
    EXPECT_EQ(p.trouble->text, "Velto on this computer didn't answer in time.");
    EXPECT_EQ(p.trouble->ago, std::nullopt);
    EXPECT_FALSE(p.trouble->loud);

    s = stateOf("connecting");
    // A message that is already a sentence passes through unchanged. Away from online the same
    // kind of trouble becomes loud.
    s.lastError = ConnectState::LastError{isoDate(stamp(-120)), "The hub closed the connection."};
    p = panelOf(s);
    EXPECT_EQ(p.trouble, (Trouble{"The hub closed the connection.", ago(120), true}));
}

// The code has two kinds of absence. While waiting, an expired or missing pairing gives an empty
// CodeToApprove, which still tells the panel to show that a code is on its way; in any other
// health there is no CodeToApprove at all.
TEST(PanelLines, ThePairingCodeOnlyWhileWaiting) {
    ConnectState s = stateOf("pairing");
    s.running = {{"claude", "Claude"}};
    s.features = {{"files", "Files", Proof::yes}};
    s.pairing = ConnectState::Pairing{"482913", isoDate(stamp(-1))};
    Panel p = panelOf(s);
    EXPECT_EQ(p.code, CodeToApprove{});
    // The running names and shares are in the state from the start but are held back until the
    // connection is up, as the end of this test shows.
    EXPECT_TRUE(p.running.empty());
    EXPECT_TRUE(p.shares.empty());
    // 121 s is just over two minutes, so it rounds up to three.
    s.pairing->expiresAt = isoDate(stamp(121));
    EXPECT_EQ(panelOf(s).code, (CodeToApprove{"482913", "Expires in 3m"}));
    s.pairing.reset();
    EXPECT_EQ(panelOf(s).code, CodeToApprove{});

    s.connection = "connected";
    // The pairing here is still good for 61 s, so it is the connected health, not the expiry, that
    // removes the code.
    s.pairing = ConnectState::Pairing{"482913", isoDate(stamp(61))};
    p = panelOf(s);
    EXPECT_EQ(p.code, std::nullopt);
    EXPECT_EQ(p.running, std::vector<std::string>{"Claude"});
    EXPECT_EQ(p.shares.size(), 1u);
}

// The state is 45 s old, beyond the 30 s limit, and holds a running bot, a share and a valid code,
// so each empty result comes from the age. The machine's name is the exception: it stays true when
// the agents stop.
TEST(PanelLines, StoppedAgentsShowNothingTheyListed) {
    ConnectState s = stateOf("connected", 45);
    s.running = {{"claude", "Claude"}};
    s.features = {{"files", "Files", Proof::yes}};
    s.pairing = ConnectState::Pairing{"482913", isoDate(stamp(61))};
    s.machine = "Studio Mac";
    Panel p = panelOf(s);
    EXPECT_EQ(p.health, Health::notRunning);
    EXPECT_TRUE(p.running.empty());
    EXPECT_TRUE(p.shares.empty());
    EXPECT_EQ(p.code, std::nullopt);
    EXPECT_EQ(p.name, "Studio Mac");
}

// The scheme must be http or https in either case, with a host after it and no space. An accepted
// address is offered exactly as written, capitals and trailing slash included; a bare host name
// isn't completed with a scheme.
TEST(PanelLines, OnlyAWebAddressIsOffered) {
    struct Case {
        std::string hub;
        std::optional<std::string> offered;
    } cases[] = {{"http://192.168.1.20:7480", "http://192.168.1.20:7480"},
                 {"HTTPS://velto.example.com/", "HTTPS://velto.example.com/"},
                 {"ftp://velto.example.com", std::nullopt},
                 {"velto.local", std::nullopt},
                 {"", std::nullopt},
                 {"https://", std::nullopt},
                 {"https://a b", std::nullopt}};
    for (auto& c : cases) {
        ConnectState s = stateOf("connected");
        s.hub = c.hub;
        // The state is fresh and connected in every case, so only the address itself can make the
        // offer disappear.
        EXPECT_EQ(panelOf(s).hub, c.offered) << c.hub;
    }
}

}  // namespace
}  // namespace velto::connect
