/*
 * Checks the JSON forms of a connector call, of a request to add a connector and of the reply that
 * starts a sign-in. Written texts are compared to the byte, which pins the key order as well as
 * which absent fields are left out. Calls are also read back and compared whole. A request makes
 * its own client id, so the expected texts splice in the id of the object under test.
 */
#include "VeltoKit/library/ConnectorCall.h"

#include <gtest/gtest.h>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Uuid.h"
#include "VeltoKit/library/NewConnector.h"

namespace velto::kit {
namespace {

namespace json = platform::json;

// Only the id is required. Absent texts become empty and the result becomes "unknown", and these
// are written out again, while absent optional fields stay absent and get no key.
TEST(ConnectorCall, ReadsLeniently) {
    auto only = json::decode<ConnectorCall>(R"({"id":"c1"})");
    ASSERT_TRUE(only);
    EXPECT_EQ(*only, (ConnectorCall{"c1", std::nullopt, "", std::nullopt, "", std::nullopt, "unknown", "",
                                    std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(json::text(only->toJson()), R"({"id":"c1","asker":"","tool":"","result":"unknown","detail":""})");

    struct Case {
        const char* at;
        bool hasTime;
    };
    // The time is the lenient field: a wrong type or an unreadable text costs the time and keeps
    // the call. Each `at` is pasted in as raw JSON, so the first case is the number 12, and the
    // cases that are texts bring their own quotes.
    for (const auto& c : {Case{"12", false}, Case{R"("yesterday")", false}, Case{"null", false}, Case{"{}", false},
                          Case{R"("2026-12-18T01:02:03Z")", true}, Case{R"("2026-12-18T01:02:03.250Z")", true}}) {
        auto call = json::decode<ConnectorCall>(std::string(R"({"id":"c","at":)") + c.at + "}");
        ASSERT_TRUE(call) << c.at;
        EXPECT_EQ(call->at.has_value(), c.hasTime) << c.at;
    }

    // Elsewhere a wrong type fails the whole call, and so does a missing id. A duration must be a
    // whole number: 1.5 is refused, not rounded.
    for (const char* bad : {R"({"asker":"bot:quill"})", R"({"id":"c","ms":1.5})", R"({"id":"c","ms":"12"})",
                            R"({"id":"c","bot":3})", R"({"id":"c","result":false})", R"({"id":7})"})
        EXPECT_FALSE(json::decode<ConnectorCall>(bad)) << bad;
}

// The keys are given out of order, so the order in the written text can only come from toJson. The
// .250 has to survive both ways, or the written text and the value read back would differ.
TEST(ConnectorCall, WritesInOrderAndReadsBack) {
    auto call = json::decode<ConnectorCall>(
        R"({"chat":"ch","ms":40,"id":"c","at":"2026-12-18T01:02:03.250Z","asker":"bot:quill","bot":"quill",)"
        R"("tool":"Mail/send","computer":"Studio","result":"done","detail":"Sent.","project":"p"})");
    ASSERT_TRUE(call);
    EXPECT_EQ(call->who(), "quill");
    EXPECT_EQ(call->shortTool(), "send");
    const std::string written = json::text(call->toJson());
    EXPECT_EQ(written,
              R"({"id":"c","at":"2026-12-18T01:02:03.250Z","asker":"bot:quill","bot":"quill","tool":"Mail/send",)"
              R"("computer":"Studio","result":"done","detail":"Sent.","ms":40,"project":"p","chat":"ch"})");
    auto back = json::decode<ConnectorCall>(written);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, *call);
}

// The client id is made when the object is built, not when it is written. Two requests with equal
// fields therefore have different ids, while a copy keeps the id of its source.
TEST(NewConnector, WritesWhatIsPresentWithItsOwnId) {
    const NewConnector bare(ConnectorKind::remoteSignIn, "Mail");
    const json::Ordered written = bare.toJson();
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(json::text(written), R"({"kind":"remote-signin","name":"Mail","clientId":")" + bare.clientId + R"("})");
    auto id = platform::Uuid::parse(bare.clientId);
    // Comparing the parsed id's text with the original pins the exact spelling, which a successful
    // parse alone wouldn't show.
    ASSERT_TRUE(id);
    EXPECT_EQ(id->text(), bare.clientId) << "upper-case 8-4-4-4-12";

    const NewConnector twin(ConnectorKind::remoteSignIn, "Mail");
    EXPECT_NE(twin.clientId, bare.clientId);
    const NewConnector copy = bare;
    EXPECT_EQ(copy.clientId, bare.clientId) << "a copy sent again is the same request";

    // A field is left out only when it has no value at all. Empty texts and an empty argument list
    // count as given and are written.
    const NewConnector full(ConnectorKind::local, "Files", "", "Studio", "https://a.test", "", "files-server",
                            std::vector<std::string>{});
    EXPECT_EQ(json::text(full.toJson()),
              R"({"kind":"local","name":"Files","description":"","holder":"Studio","address":"https://a.test",)"
              R"("key":"","command":"files-server","args":[],"clientId":")" +
                  full.clientId + R"("})")
        << "kept as given, empty values too";
}

TEST(NewConnector, TheAccessKeyGoesOnlyIntoTheKeyField) {
    const std::string secret = "sk-live-0123456789";
    const NewConnector c(ConnectorKind::remote, "Base", std::nullopt, std::nullopt, "https://base.test", secret);
    const json::Ordered body = c.toJson();
    EXPECT_EQ(body["key"], secret);
    // The body is searched again without its key field, so the secret turning up in any other
    // field or in a key name would be found.
    json::Ordered rest = body;
    rest.erase("key");
    EXPECT_EQ(json::text(rest).find(secret), std::string::npos);
    EXPECT_EQ(c.clientId.find(secret), std::string::npos);
}

// Absent and null both read as no value, and extra keys are ignored. A wrong type fails the read,
// and so does a bare text, which isn't taken for the url.
TEST(SignInStart, Reads) {
    struct Case {
        const char* text;
        std::optional<SignInStart> read;
    };
    const Case cases[] = {
        {"{}", SignInStart{}},
        {R"({"url":"https://sign.test/x","detail":"Use your work account","more":1})",
         SignInStart{"https://sign.test/x", "Use your work account"}},
        {R"({"url":null,"detail":"d"})", SignInStart{std::nullopt, "d"}},
        {R"({"url":5})", std::nullopt},
        {R"({"detail":[]})", std::nullopt},
        {R"("https://sign.test")", std::nullopt},
    };
    for (const auto& c : cases) {
        auto r = json::decode<SignInStart>(c.text);
        EXPECT_EQ(static_cast<bool>(r), c.read.has_value()) << c.text;
        if (r && c.read) EXPECT_EQ(*r, *c.read) << c.text;
    }
}

}  // namespace
}  // namespace velto::kit
