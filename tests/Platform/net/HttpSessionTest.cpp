#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/Task.h"
#include "Platform/net/HttpSession.h"
#include "tests/fakes/FakeHub.h"
#include "tests/support/RunOnLoop.h"

using namespace velto::platform;
using velto::test::FakeHub;
using RealClock = std::chrono::steady_clock;

namespace {

HttpSession::Options loopbackTo(const FakeHub& hub) {
    HttpSession::Options o;
    o.threads = 2;
    o.connectTo = {hub.mapping("192.168.1.20:7480")};
    return o;
}

HttpRequest get(const std::string& path) {
    HttpRequest r;
    r.url = *Url::parse("http://192.168.1.20:7480" + path);
    return r;
}

asio::awaitable<void> sendAndKeep(HttpSession& session, HttpRequest request,
                                  std::optional<Result<HttpReply, TransportError>>& out) {
    out.emplace(co_await session.send(std::move(request)));
}

}  // namespace

TEST(HttpSession, AHeaderWithALineBreakOrNulIsRefusedAndNothingIsSent) {
    struct Case {
        const char* name;
        std::string header;
        std::string value;
    };
    const std::vector<Case> cases{
        {"CR LF in a value", "Authorization", "Bearer vk_abc\r\nX-Injected: yes"},
        {"LF in a value", "Authorization", "Bearer vk_abc\nX-Injected: yes"},
        {"CR in a value", "Authorization", "Bearer vk_abc\rX-Injected: yes"},
        {"NUL in a value", "Authorization", std::string("Bearer vk_abc\0tail", 18)},
        {"LF in a name", "X-Name\nX-Injected", "yes"},
        {"NUL in a name", std::string("X-Na\0me", 7), "yes"},
    };
    FakeHub hub;
    hub.reply("GET", "/api/v1/hello", 200, "{}");
    HttpSession session(loopbackTo(hub));
    MainLoop loop;
    for (const auto& c : cases) {
        for (bool streaming : {false, true}) {
            auto request = get("/api/v1/hello");
            request.headers.emplace_back(c.header, c.value);
            std::optional<TransportError> failure;
            if (streaming) {
                bool heard = false;
                auto r = velto::test::runOnLoop(loop, session.stream(
                    std::move(request), [&](const HttpResponse&) { return heard = true; },
                    [&](std::string_view) { return heard = true; }));
                EXPECT_FALSE(heard) << c.name;
                if (!r) failure = r.error();
            } else {
                auto r = velto::test::runOnLoop(loop, session.send(std::move(request)));
                if (!r) failure = r.error();
            }
            ASSERT_TRUE(failure) << c.name;
            EXPECT_EQ(failure->code, TransportCode::other) << c.name;
            EXPECT_EQ(failure->detail.find("vk_abc"), std::string::npos) << c.name;
            EXPECT_NE(failure->detail.find("line break"), std::string::npos) << c.name << ": " << failure->detail;
        }
    }
    EXPECT_TRUE(hub.seen().empty());

    // A tab and an empty value are fine.
    auto request = get("/api/v1/hello");
    request.headers.emplace_back("X-Tab", "a\tb");
    request.headers.emplace_back("X-Empty", "");
    auto r = velto::test::runOnLoop(loop, session.send(std::move(request)));
    ASSERT_TRUE(r);
    EXPECT_EQ(r.value().response.status, 200);
    ASSERT_EQ(hub.seen().size(), 1u);
    EXPECT_EQ(hub.seen()[0].header("X-Tab"), "a\tb");
}

// A reply that lands after its loop has gone is dropped; the session still ends without waiting.
TEST(HttpSession, AReplyForALoopThatHasGoneIsDropped) {
    velto::test::HeldReply held;
    FakeHub hub;
    hub.on("GET", "/slow", [&](const httplib::Request&, httplib::Response& res) {
        held.hold();
        res.set_content("late", "text/plain");
    });
    auto session = std::make_unique<HttpSession>(loopbackTo(hub));
    std::optional<Result<HttpReply, TransportError>> out;
    {
        auto loop = std::make_unique<MainLoop>();
        spawn(*loop, sendAndKeep(*session, get("/slow"), out)).detach();
        ASSERT_TRUE(loop->runUntil([&] { return held.asked.load(); }));
    }
    held.release = true;
    auto started = RealClock::now();
    session.reset();
    EXPECT_LT(RealClock::now() - started, std::chrono::seconds(2));
    EXPECT_FALSE(out);
}

// A session going away ends the exchanges still running instead of waiting out their limits.
TEST(HttpSession, EndingTheSessionEndsItsExchangesAtOnce) {
    FakeHub hub;
    auto feed = hub.stream("/stream");
    auto session = std::make_unique<HttpSession>(loopbackTo(hub));
    MainLoop loop;
    std::optional<Result<HttpResponse, TransportError>> out;
    bool head = false;
    auto reading = [](HttpSession& s, bool& head, std::optional<Result<HttpResponse, TransportError>>& out)
        -> asio::awaitable<void> {
        auto request = get("/stream");
        request.timeout = Duration(3600);
        out.emplace(co_await s.stream(std::move(request), [&](const HttpResponse&) { return head = true; },
                                      [](std::string_view) { return true; }));
    };
    auto task = spawn(loop, reading(*session, head, out));
    ASSERT_TRUE(loop.runUntil([&] { return head; }));
    auto started = RealClock::now();
    session.reset();
    EXPECT_LT(RealClock::now() - started, std::chrono::seconds(2));
    ASSERT_TRUE(loop.runUntil([&] { return out.has_value(); }));
    ASSERT_FALSE(*out);
    EXPECT_EQ(out->error().code, TransportCode::cancelled);
}

// A stopper ends its exchange from any thread without the caller's loop running.
TEST(HttpSession, AStopperEndsItsExchangeWithoutTheLoop) {
    FakeHub hub;
    auto feed = hub.stream("/stream");
    HttpSession session(loopbackTo(hub));
    MainLoop loop;
    std::optional<Result<HttpResponse, TransportError>> out;
    bool head = false;
    HttpSession::Stopper stopper;
    auto reading = [](HttpSession& s, HttpSession::Stopper stopper, bool& head,
                      std::optional<Result<HttpResponse, TransportError>>& out) -> asio::awaitable<void> {
        out.emplace(co_await s.stream(get("/stream"), [&](const HttpResponse&) { return head = true; },
                                      [](std::string_view) { return true; }, stopper));
    };
    auto task = spawn(loop, reading(session, stopper, head, out));
    ASSERT_TRUE(loop.runUntil([&] { return head; }));
    auto started = RealClock::now();
    std::thread([stopper]() mutable { stopper.stop(); }).join();
    ASSERT_TRUE(loop.runUntil([&] { return out.has_value(); }));
    EXPECT_LT(RealClock::now() - started, std::chrono::seconds(2));
    ASSERT_FALSE(*out);
    EXPECT_EQ(out->error().code, TransportCode::cancelled);

    // A stopper used before its exchange starts ends it at once.
    HttpSession::Stopper early;
    early.stop();
    std::optional<Result<HttpResponse, TransportError>> never;
    head = false;
    auto again = spawn(loop, reading(session, early, head, never));
    ASSERT_TRUE(loop.runUntil([&] { return never.has_value(); }));
    EXPECT_FALSE(head);
    EXPECT_EQ(hub.seen("/stream").size(), 1u);
    ASSERT_FALSE(*never);
    EXPECT_EQ(never->error().code, TransportCode::cancelled);
}
