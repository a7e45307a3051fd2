/*
 * Checks how a home's connectors are read, written, searched, sorted and summed up in a line. A
 * connector is strict about its own plain fields and lenient about rows in its lists, and the
 * reply that holds the connectors drops a row that can't be read instead of failing. The search
 * tests share a fixture of four connectors added out of order, so that one list of names shows the
 * filter and the sort together. Read and written forms are tied together by reading the written
 * text back.
 */
#include "VeltoKit/library/HomeConnectors.h"

#include <gtest/gtest.h>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"

namespace velto::kit {
namespace {

namespace json = platform::json;
using Texts = std::vector<std::string>;

// A failed read is recorded with its text and error, and a default connector comes back so that
// the caller's later checks can still run.
HomeConnector readConnector(const std::string& text) {
    auto c = json::decode<HomeConnector>(text);
    EXPECT_TRUE(c) << text << ": " << (c ? "" : c.error().message());
    return c ? *c : HomeConnector{};
}

// Keeps the order of the list, so comparing the names checks sorting as well as filtering.
Texts connectorNames(const std::vector<HomeConnector>& list) {
    Texts out;
    for (const auto& c : list) out.push_back(c.name);
    return out;
}

Texts keysOf(const json::Ordered& o) {
    Texts out;
    for (const auto& [k, _] : o.items()) out.push_back(k);
    return out;
}

// The id falls back to the name. The rest must equal a default-built connector, whose reach is
// every bot and every project, and whose line falls back to "Connector" when there is no kind,
// holder or tool to speak of.
TEST(HomeConnector, OnlyANameReadsWithEveryDefault) {
    const HomeConnector c = readConnector(R"({"name":"GitHub"})");
    HomeConnector expected;
    expected.id = "GitHub";
    expected.name = "GitHub";
    EXPECT_EQ(c, expected);
    EXPECT_EQ(c.reach, (Reach{true, {}, {}, true, {}}));
    EXPECT_EQ(c.line(), "Connector");
    EXPECT_EQ(c.levelCounts(), "");
    EXPECT_FALSE(c.signsIn());
}

TEST(HomeConnector, KindIsWorkedOutFromTheOtherKeys) {
    struct Case {
        const char* keys;
        ConnectorKind kind;
        std::string target;
        SignedIn signedIn;
    };
    // A known `kind` wins, including other spellings such as "signin" and "program". Otherwise the
    // keys decide: a command means local, a signedIn key means sign-in even if its value can't be
    // understood, and an address alone means remote. The target prefers the address:
    // "kind":"Remote" isn't known, so with command "run" and address "a" the kind is local but the
    // target is "a". With only a command, even a remote connector takes it as its target.
    const Case cases[] = {
        {R"("command":"npx mail")", ConnectorKind::local, "npx mail", SignedIn::unknown},
        {R"("command":"")", ConnectorKind::local, "", SignedIn::unknown},
        {R"("address":"https://x.test","signedIn":"no")", ConnectorKind::remoteSignIn, "https://x.test", SignedIn::signedOut},
        {R"("address":"https://x.test")", ConnectorKind::remote, "https://x.test", SignedIn::unknown},
        {R"("kind":"Remote","command":"run","address":"a")", ConnectorKind::local, "a", SignedIn::unknown},
        {R"("kind":"Remote")", ConnectorKind::unknown, "", SignedIn::unknown},
        {R"("kind":null,"signedIn":"whatever")", ConnectorKind::remoteSignIn, "", SignedIn::unknown},
        {R"("kind":"remote","command":"run","signedIn":"in")", ConnectorKind::remote, "run", SignedIn::signedIn},
        {R"("kind":"signin","signedIn":"needs-sign-in")", ConnectorKind::remoteSignIn, "", SignedIn::signedOut},
        {R"("kind":"remote-sign-in","signedIn":"yes")", ConnectorKind::remoteSignIn, "", SignedIn::signedIn},
        {R"("kind":"program","address":"a")", ConnectorKind::local, "a", SignedIn::unknown},
        {R"("kind":"local","signedIn":"Signed-In")", ConnectorKind::local, "", SignedIn::unknown},
    };
    for (const auto& c : cases) {
        const HomeConnector read = readConnector(std::string(R"({"name":"n",)") + c.keys + "}");
        EXPECT_EQ(read.kind, c.kind) << c.keys;
        EXPECT_EQ(read.target, c.target) << c.keys;
        EXPECT_EQ(read.signedIn, c.signedIn) << c.keys;
    }
    // These functions accept raw values alone. The other spellings, such as "signin" or "yes", are
    // understood only while a connector is being read.
    EXPECT_EQ(connectorKind("remote-signin"), ConnectorKind::remoteSignIn);
    EXPECT_EQ(connectorKind("signin"), std::nullopt) << "the strict form takes raw values only";
    EXPECT_EQ(signedInState("yes"), std::nullopt);
    EXPECT_EQ(signedInState("signed-out"), SignedIn::signedOut);
}

// `target` holds either a command or an address, and the kind picks the key it is written under.
// Writing both, or the wrong one, could change the kind or the target on the next read.
TEST(HomeConnector, WritesTheTargetUnderOneKey) {
    const HomeConnector local = readConnector(R"({"name":"Files","command":"files-server"})");
    const json::Ordered written = local.toJson();
    // The expected keys come from the connector's own key list, minus the one not used for this
    // kind. A key added there but not written by toJson, or written in another place, fails here.
    Texts expected(std::begin(HomeConnector::Keys::all), std::end(HomeConnector::Keys::all));
    std::erase(expected, "address");
    EXPECT_EQ(keysOf(written), expected);
    EXPECT_EQ(written["command"], "files-server");
    EXPECT_EQ(written["kind"], "local");
    EXPECT_EQ(readConnector(json::text(written)), local);

    // Words are normalised on the way through: "out" is read as signed out and written as
    // "signed-out". Every part is filled in, so the read back covers the nested reach, tools and
    // calls too.
    const HomeConnector remote = readConnector(
        R"({"id":"m1","name":"Mail","description":"d","kind":"signin","address":"https://m.test","signedIn":"out",)"
        R"("holder":"Studio","holderLive":false,"source":"github","reach":{"bots":["b1"],"projects":["p"]},)"
        R"("tools":[{"name":"Mail/send","level":"off"}],"lastCalls":[{"id":"c1","ms":12}],"ownCopy":["b2"]})");
    const json::Ordered back = remote.toJson();
    EXPECT_FALSE(back.contains("command"));
    EXPECT_EQ(back["address"], "https://m.test");
    EXPECT_EQ(back["signedIn"], "signed-out");
    EXPECT_EQ(readConnector(json::text(back)), remote);
    EXPECT_TRUE(remote.usesOwnCopy("b2"));
    EXPECT_FALSE(remote.usesOwnCopy("B2"));
}

TEST(HomeConnector, LenientPartsAndWrongTypes) {
    // Each odd part is settled on its own: an ownCopy that isn't a list becomes empty, the tool
    // without a name is dropped, and of the calls only "2" goes. Call "3" has an unusable time but
    // stays, since a bad time doesn't fail a call.
    const HomeConnector c = readConnector(
        R"({"name":"n","reach":{"bots":"all","botsOff":["b1"],"projects":[]},"ownCopy":"b1",)"
        R"("tools":[{"name":"a"},{"title":"no name"},{"name":"c"}],)"
        R"("lastCalls":[{"id":"1"},{"id":"2","ms":1.5},{"id":"3","at":12}]})");
    EXPECT_TRUE(c.reach.allProjects) << "no projects means every project";
    EXPECT_EQ(c.reach.botsOff, Texts{"b1"});
    EXPECT_TRUE(c.ownCopy.empty());
    ASSERT_EQ(c.tools.size(), 2u);
    EXPECT_EQ(c.tools[1].name, "c");
    ASSERT_EQ(c.lastCalls.size(), 2u) << "a fractional duration costs only its own call";
    EXPECT_EQ(c.lastCalls[1].id, "3");

    // A wrong type in one of the connector's own fields fails all of it, as does a missing name or
    // a reach that isn't an object.
    for (const char* bad : {R"({"id":"x"})", R"({"name":"n","kind":3})", R"({"name":"n","id":5})",
                            R"({"name":"n","address":true})", R"({"name":"n","command":[]})",
                            R"({"name":"n","holderLive":"yes"})", R"({"name":"n","signedIn":1})",
                            R"({"name":"n","reach":"all"})", R"({"name":"n","source":{}})"})
        EXPECT_FALSE(json::decode<HomeConnector>(bad)) << bad;
}

TEST(HomeConnectors, BadRowsCostOnlyThemselves) {
    // Connector "b" is dropped for its numeric kind and the second bot for having no id; their
    // neighbours are kept in order.
    auto reply = json::decode<HomeConnectors>(
        R"({"connectors":[{"name":"a","address":"https://a.test"},{"name":"b","kind":7},{"name":"c","command":"c"}],)"
        R"("bots":[{"id":"b1"},{"name":"x"}]})");
    ASSERT_TRUE(reply);
    EXPECT_EQ(connectorNames(reply->connectors), (Texts{"a", "c"}));
    ASSERT_EQ(reply->bots.size(), 1u);

    // An object where the list should be gives no connectors, and the bots beside it are still
    // read.
    auto objectList = json::decode<HomeConnectors>(R"({"connectors":{"name":"a"},"bots":[{"id":"b1","name":"Quill"}]})");
    ASSERT_TRUE(objectList);
    EXPECT_TRUE(objectList->connectors.empty());
    ASSERT_EQ(objectList->bots.size(), 1u);
    EXPECT_EQ(objectList->bots[0].name, "Quill");

    // Both lists may be missing, but the reply itself has to be a JSON object.
    EXPECT_TRUE(json::decode<HomeConnectors>("{}"));
    EXPECT_FALSE(json::decode<HomeConnectors>("[]"));
    EXPECT_FALSE(json::decode<HomeConnectors>("<html>busy</html>"));

    const std::string written = json::text(reply->toJson());
    auto again = json::decode<HomeConnectors>(written);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *reply);
}

// GoogleTest builds a new fixture for each test, so every one starts from the same four connectors
// and may refer to them by index.
struct Connectors : ::testing::Test {
    HomeConnectors library;

    void add(std::string name, std::string target, Reach reach, std::vector<ConnectorTool> tools = {}) {
        HomeConnector c;
        // The id has to be made before the next line moves the name away.
        c.id = name + "-id";
        c.name = std::move(name);
        c.target = std::move(target);
        c.reach = std::move(reach);
        c.tools = std::move(tools);
        library.connectors.push_back(std::move(c));
    }

    // Added in neither alphabetical nor reach order. "beta" goes to every bot but b1, "Alpha" only
    // to b1, "alpha" to every bot and "Zeta" only to b2. "Alpha" and "alpha" differ by case alone,
    // so a test can tell which of the two it got.
    void SetUp() override {
        ConnectorTool send;
        send.name = "Mail/send";
        send.title = "Send a letter";
        ConnectorTool query;
        query.name = "Base/query";
        query.description = "Runs SQL";
        add("beta", "https://beta.test", Reach{true, {}, {"b1"}, true, {}});
        add("Alpha", "alpha-server", Reach{false, {"b1"}, {}, true, {}}, {send});
        add("alpha", "", Reach{true, {}, {}, true, {}}, {query});
        add("Zeta", "https://ZED.test", Reach{false, {"b2"}, {}, true, {}});
    }
};

TEST_F(Connectors, SearchesAndOrder) {
    struct Case {
        const char* search;
        Texts top, shown;
    };
    // `top` looks at names and targets, and `shown` also at the tools' short names, titles and
    // descriptions: "letter" finds Alpha by a title and "sql" finds alpha by a description. "mail"
    // finds nothing because the part of "Mail/send" before the slash isn't searched. Spaces and
    // tabs around the search are cut off, but a newline isn't, so "alpha\n" matches nothing. The
    // sort ignores case; by plain bytes "Zeta" would come before "alpha".
    const Case cases[] = {
        {"", {"Alpha", "alpha", "beta", "Zeta"}, {"Alpha", "alpha", "beta", "Zeta"}},
        {" \t ", {"Alpha", "alpha", "beta", "Zeta"}, {"Alpha", "alpha", "beta", "Zeta"}},
        {"\tALPHA  ", {"Alpha", "alpha"}, {"Alpha", "alpha"}},
        {"zed", {"Zeta"}, {"Zeta"}},
        {"server", {"Alpha"}, {"Alpha"}},
        {"send", {}, {"Alpha"}},
        {"letter", {}, {"Alpha"}},
        {"sql", {}, {"alpha"}},
        {"mail", {}, {}},
        {"alpha\n", {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(connectorNames(library.top(c.search)), c.top) << "[" << c.search << "]";
        EXPECT_EQ(connectorNames(library.shown(c.search, std::nullopt)), c.shown) << "[" << c.search << "]";
    }
    EXPECT_TRUE(HomeConnectors::foundByName(library.connectors[0], "  "));
    EXPECT_TRUE(HomeConnectors::foundByName(library.connectors[0], "BETA.T"));
    EXPECT_FALSE(HomeConnectors::foundByName(library.connectors[1], "send"));
}

TEST_F(Connectors, WhatABotGets) {
    EXPECT_EQ(connectorNames(library.shown("", std::string_view("b1"))), (Texts{"Alpha", "alpha"}));
    EXPECT_EQ(connectorNames(library.shown("", std::string_view("b2"))), (Texts{"alpha", "beta", "Zeta"}));
    // The search and the bot must both fit: Alpha has the matching tool, but b2 doesn't get Alpha.
    EXPECT_EQ(connectorNames(library.shown("send", std::string_view("b2"))), Texts{});
    EXPECT_EQ(connectorNames(library.column("b1", "")), (Texts{"Alpha", "alpha"}));
    EXPECT_EQ(connectorNames(library.column("b1", "send")), Texts{}) << "the column searches by name only";
    // "B1" is on neither Alpha's list nor beta's list of bots turned off, so it loses Alpha and
    // gains beta, the opposite of "b1".
    EXPECT_EQ(connectorNames(library.column("B1", "")), (Texts{"alpha", "beta"})) << "bot ids compare exactly";
    ASSERT_NE(library.connector("alpha-id"), nullptr);
    EXPECT_EQ(library.connector("alpha-id")->target, "");
    EXPECT_EQ(library.connector("ALPHA-id"), nullptr);
}

TEST(HomeConnector, LineRoads) {
    auto make = [](ConnectorKind kind, SignedIn signedIn, std::string holder, bool live, size_t tools) {
        HomeConnector c;
        c.name = "n";
        c.kind = kind;
        c.signedIn = signedIn;
        c.holder = std::move(holder);
        c.holderLive = live;
        // Default-built tools are enough, because the line depends only on how many there are.
        c.tools.resize(tools);
        return c;
    };
    using K = ConnectorKind;
    using S = SignedIn;
    struct Case {
        HomeConnector connector;
        std::string line;
    };
    // The first road that fits gives the line. A needed sign-in comes before a holder that is off,
    // which comes before "Signed in", then the number of tools, then the kind's word. Being signed
    // out matters only for the sign-in kind, so the remote connector that is signed out still says
    // "Web address". Without a holder's name nothing is reported as off, even when holderLive is
    // false.
    const Case cases[] = {
        {make(K::remoteSignIn, S::signedOut, "Studio", false, 3), "Sign in to use"},
        {make(K::local, S::unknown, "Studio", false, 0), "Studio is off"},
        {make(K::remoteSignIn, S::signedIn, "Studio", false, 2), "Studio is off"},
        {make(K::local, S::unknown, "", false, 0), "Program"},
        {make(K::remoteSignIn, S::signedIn, "", true, 2), "Signed in"},
        {make(K::remoteSignIn, S::unknown, "", true, 0), "Web address, sign in"},
        {make(K::remote, S::signedOut, "Studio", true, 0), "Web address"},
        {make(K::remote, S::unknown, "", true, 1), "1 tools"},
        {make(K::unknown, S::unknown, "", true, 12), "12 tools"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.connector.line(), c.line) << c.line;
    // Each listed kind must come back from its own raw value, so a kind added to the list without
    // a matching word fails here.
    for (auto k : allConnectorKinds()) EXPECT_EQ(connectorKind(rawValue(k)), k);
    EXPECT_EQ(title(ConnectorKind::unknown), "Other");
    EXPECT_EQ(word(ConnectorKind::remote), "Web address");
}

}  // namespace
}  // namespace velto::kit
