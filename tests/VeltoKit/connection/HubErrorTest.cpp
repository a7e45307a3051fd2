/*
 * Checks how an HTTP status and an optional body become a HubError, and how two predicates then
 * sort failures. The small helper builds a bare response for checkStatus, so a table row needs
 * just a status, a body and the wanted result. No error at all is the success result. The second
 * test wraps ready-made errors in HubFailure and feeds them to the predicates.
 */
#include <gtest/gtest.h>

#include "Platform/net/HttpSession.h"
#include "VeltoKit/connection/HubErrorRules.h"

using namespace velto::kit;
using velto::platform::HttpResponse;

namespace {
std::optional<HubError> check(int status, std::optional<std::string> body) {
    HttpResponse r;
    r.status = status;
    // A missing body goes in as a null pointer, which the rules tell apart from a body with text.
    // The pointer refers to this function's own copy, so it is good only until the return.
    return checkStatus(&r, body ? &*body : nullptr);
}
std::string generic(int s) { return "Your Velto server answered with an error (" + std::to_string(s) + ")."; }
}  // namespace

TEST(HubError, StatusRule) {
    const std::string problem = R"({"error":"No such chat."})";
    struct Case {
        int status;
        std::optional<std::string> body;
        std::optional<HubError> want;
    };
    // A JSON body whose "error" is a string supplies the message; HTML or {"error":5} falls back
    // to the generic sentence. 401 ignores the message. 502 counts as a gateway error without a
    // body, but as failing once the body is readable. 519, 520, 530 and 531 pin both ends of the
    // other gateway range.
    std::vector<Case> cases{
        {200, {}, std::nullopt},
        {204, problem, std::nullopt},
        {401, problem, HubError::refused()},
        {404, problem, HubError::server("No such chat.")},
        {500, problem, HubError::failing("No such chat.")},
        {404, "<html>nope</html>", HubError::server(generic(404))},
        {404, R"({"error":5})", HubError::server(generic(404))},
        {502, {}, HubError::gateway()},
        {502, problem, HubError::failing("No such chat.")},
        {501, {}, HubError::failing(generic(501))},
        {505, {}, HubError::failing(generic(505))},
        {519, {}, HubError::failing(generic(519))},
        {520, {}, HubError::gateway()},
        {530, {}, HubError::gateway()},
        {531, {}, HubError::failing(generic(531))},
        {302, {}, HubError::server(generic(302))},
        {100, {}, HubError::server(generic(100))},
        {304, {}, HubError::server(generic(304))},
    };
    for (const auto& c : cases) EXPECT_EQ(check(c.status, c.body), c.want) << c.status << " " << c.body.value_or("-");
    EXPECT_EQ(checkStatus(nullptr, nullptr), HubError::unreachable());
}

TEST(HubError, NeverGotItAndLacksMethod) {
    EXPECT_TRUE(hubNeverGotIt(HubFailure(HubError::server("This copy of Velto only looks, so it changed nothing."))));
    EXPECT_TRUE(hubNeverGotIt(HubFailure(HubError::refused())));
    EXPECT_TRUE(hubNeverGotIt(HubFailure(HubError::notJoined())));
    // A request that failed in one of these ways may still have been acted on, so the answer must
    // be no.
    EXPECT_FALSE(hubNeverGotIt(HubFailure(HubError::failing(generic(500)))));
    EXPECT_FALSE(hubNeverGotIt(HubFailure(HubError::unreachable())));
    EXPECT_FALSE(hubNeverGotIt(HubFailure(HubError::gateway())));
    EXPECT_FALSE(hubNeverGotIt(HubFailure(velto::platform::json::DecodeError{})));
    // The phrase is matched in any letter case, but only the server kind counts: the same words in
    // a failing error do not.
    EXPECT_TRUE(hubLacksMethod(HubFailure(HubError::server("usage.read is not ON THE LIST"))));
    EXPECT_FALSE(hubLacksMethod(HubFailure(HubError::failing("not on the list"))));
    // Equality compares the message too, so the table above checks the wording and not just the
    // kind.
    EXPECT_NE(HubError::server("a"), HubError::server("b"));
    EXPECT_EQ(HubError::unreachable(), HubError::unreachable());
}
