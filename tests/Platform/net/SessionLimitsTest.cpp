/*
 * Sends real HTTP requests through an HttpSession to local fakes, a port that never answers or a
 * hub that replies or streams, and checks which limit or failure ends each exchange. Most limit
 * tests hand the session a ManualClock: they run the loop until the expected number of timers is
 * pending, then move the clock by hand, because time moved before a timer is set wouldn't count
 * towards it. An outcome that is still empty means the exchange is still running. Two quiet-limit
 * tests run in real time instead, and the last test checks how a query string is decoded.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/Task.h"
#include "Platform/net/HttpSession.h"
#include "Platform/net/Url.h"
#include "tests/fakes/FakeHub.h"
#include "tests/fakes/SilentPort.h"
#include "tests/support/RunOnLoop.h"

using namespace velto::platform;

namespace {

// The address has to parse, since the result is dereferenced unchecked; addresses a test expects
// to fail must fail in send, not here.
HttpRequest to(const std::string& url, Duration timeout = Duration(10)) {
    HttpRequest r;
    r.url = *Url::parse(url);
    r.timeout = timeout;
    return r;
}

using Heard = std::optional<Result<HttpReply, TransportError>>;

// The session and out are held by reference, so both must outlive the task. The request is taken
// by value and lives in the coroutine itself.
asio::awaitable<void> sendAndWait(HttpSession& session, HttpRequest request, Heard& out) {
    out.emplace(co_await session.send(std::move(request)));
}

// A session whose whole limit is a timer of a clock the test moves.
struct ClockedSession {
    // The order of the members matters: the clock is built on the loop and the session keeps a
    // pointer to the clock, so the session must be built last and destroyed first.
    MainLoop loop;
    ManualClock clock{loop, Date{1'000'000}};
    HttpSession session{[this] {
        HttpSession::Options o;
        o.clock = &clock;
        return o;
    }()};
};

// The same with a quiet limit for sends and an idle limit for streams.
struct QuietSession {
    MainLoop loop;
    ManualClock clock{loop, Date{1'000'000}};
    HttpSession session{[this] {
        HttpSession::Options o;
        o.clock = &clock;
        // The two limits differ so that a test can tell them apart: 0.3 s of silence ends a send
        // but must leave a stream open.
        o.quietLimit = Duration(0.3);
        o.idleLimit = Duration(0.4);
        return o;
    }()};
};

using Streamed = std::optional<Result<HttpResponse, TransportError>>;

// Counts the body's bytes as they come; a reader told to hold waits (at most ten seconds) until let go.
struct Reader {
    // The fields are atomic because a held take has to block a thread other than the test's, which
    // meanwhile runs the loop, sees holding and clears hold.
    std::atomic<std::size_t> bytes{0};
    std::atomic<bool> hold{false};
    std::atomic<bool> holding{false};
    bool take(std::string_view piece) {
        if (hold) {
            holding = true;
            for (int i = 0; hold && i < 10000; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            holding = false;
        }
        // Bytes are counted after the hold, so a held piece isn't in the total until it is let go.
        bytes += piece.size();
        return true;
    }
};

asio::awaitable<void> streamAndWait(HttpSession& session, HttpRequest request, Reader& reader, Streamed& out) {
    out.emplace(co_await session.stream(std::move(request), [](const HttpResponse&) { return true; },
                                        [&reader](std::string_view piece) { return reader.take(piece); }));
}

}  // namespace

TEST(SessionLimits, TheWholeLimitIsATimerOfTheSessionsClock) {
    velto::test::SilentPort silent;
    ClockedSession rig;
    Heard out;
    auto task = spawn(rig.loop, sendAndWait(rig.session, to("http://127.0.0.1:" + std::to_string(silent.port()),
                                                            Duration(3)), out));
    // One pending timer shows that the 3 s limit is set, so the 2.9 s and 0.1 s below both count
    // towards it.
    ASSERT_TRUE(rig.loop.runUntil([&] { return rig.clock.pendingTimers() == 1; }));
    rig.clock.advance(Duration(2.9));
    EXPECT_FALSE(out.has_value()) << "ended before its limit";
    rig.clock.advance(Duration(0.1));
    ASSERT_TRUE(rig.loop.runUntil([&] { return out.has_value(); }));
    ASSERT_FALSE(*out);
    EXPECT_EQ(out->error(), (TransportError{TransportCode::timedOut, "Timeout was reached"}));
}

TEST(SessionLimits, AnExchangeThatEndsFirstDropsItsLimit) {
    velto::test::SilentPort silent;
    velto::test::FakeHub fake;
    fake.reply("GET", "/hello", 200, "hi");
    struct Case {
        const char* name;
        std::string url;
        bool cancel;
        // Compared only for the cancelled case; an answered exchange has no error to compare.
        TransportCode code;
    };
    const std::vector<Case> cases{
        {"answered", fake.address() + "/hello", false, TransportCode::other},
        {"cancelled by its caller", "http://127.0.0.1:" + std::to_string(silent.port()), true,
         TransportCode::cancelled},
    };
    for (const auto& c : cases) {
        ClockedSession rig;
        Heard out;
        auto task = spawn(rig.loop, sendAndWait(rig.session, to(c.url, Duration(5)), out));
        if (c.cancel) {
            // The cancel waits for the limit's timer so that it meets a send already under way.
            ASSERT_TRUE(rig.loop.runUntil([&] { return rig.clock.pendingTimers() == 1; })) << c.name;
            task.cancel();
        }
        ASSERT_TRUE(rig.loop.runUntil([&] { return out.has_value(); })) << c.name;
        if (c.cancel) {
            ASSERT_FALSE(*out) << c.name;
            EXPECT_EQ(out->error().code, c.code) << c.name;
        } else {
            ASSERT_TRUE(*out) << c.name << ": " << out->error().detail;
            EXPECT_EQ((*out)->body, "hi");
        }
        // The clock hasn't moved yet, so the 5 s timer can't have fired: a count of zero means it
        // was dropped.
        EXPECT_EQ(rig.clock.pendingTimers(), 0u) << c.name;
        // Going past the 5 s limit must not change an outcome that is already in.
        rig.clock.advance(Duration(10));
        EXPECT_TRUE(!*out || (*out)->body == "hi") << c.name;
    }
}

TEST(SessionLimits, AQuietLimitEndsASendThatHearsNothing) {
    velto::test::SilentPort silent;
    HttpSession::Options options;
    // No clock is set here, so the 0.3 s pass in real time. The 5 s bound below leaves room for a
    // slow machine and still rules out the whole limit.
    options.quietLimit = Duration(0.3);
    HttpSession session(options);
    MainLoop loop;
    auto started = std::chrono::steady_clock::now();
    auto r = velto::test::runOnLoop(loop, session.send(to("http://127.0.0.1:" + std::to_string(silent.port()))));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, TransportCode::timedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << "well before the request's 10 s";
}

TEST(SessionLimits, AQuietLimitOfASessionsClockEndsASendThatHearsNothing) {
    velto::test::SilentPort silent;
    QuietSession rig;
    Heard out;
    auto task = spawn(rig.loop, sendAndWait(rig.session, to("http://127.0.0.1:" + std::to_string(silent.port())), out));
    ASSERT_TRUE(rig.loop.runUntil([&] { return rig.clock.pendingTimers() == 2; })) << "the whole and the quiet limit";
    rig.clock.advance(Duration(0.29));
    // Lets the loop deal with whatever the move made due, so the check after it would see an early
    // end.
    rig.loop.runUntilIdle();
    EXPECT_FALSE(out.has_value()) << "ended before its quiet limit";
    rig.clock.advance(Duration(0.01));
    ASSERT_TRUE(rig.loop.runUntil([&] { return out.has_value(); }));
    ASSERT_FALSE(*out);
    // The text tells the limits apart: the whole limit says "Timeout was reached".
    EXPECT_EQ(out->error(), (TransportError{TransportCode::timedOut, "No data arrived in time."}));
    EXPECT_EQ(rig.clock.pendingTimers(), 0u);
}

// The idle limit counts from the last byte heard, on the session's clock, and time a reader holds the
// transfer doesn't count.
TEST(SessionLimits, AStreamsIdleLimitCountsFromTheLastByteOnTheSessionsClock) {
    velto::test::FakeHub fake;
    auto feed = fake.stream("/feed");
    QuietSession rig;
    Reader reader;
    Streamed out;
    auto task = spawn(rig.loop, streamAndWait(rig.session, to(fake.address() + "/feed"), reader, out));
    // The clock moves 0.9 + 0.39 + 2 + 0.4 = 3.69 s in this test, less than the request's 10 s, so
    // only the idle limit can end the stream.
    ASSERT_TRUE(rig.loop.runUntil([&] { return feed->connections() == 1 && rig.clock.pendingTimers() == 2; }));
    std::size_t sent = 0;
    // Waits until the reader has counted the byte, so that the next move of the clock starts after
    // it was heard.
    auto byteHeard = [&] {
        feed->send("x");
        ++sent;
        return rig.loop.runUntil([&] { return reader.bytes == sent; });
    };
    // Three steps of 0.3 s make 0.9 s. A 0.4 s limit counted from the start would end the stream
    // at the second step.
    for (int i = 0; i < 3; ++i) {
        rig.clock.advance(Duration(0.3));
        ASSERT_TRUE(byteHeard()) << "a byte within the limit keeps the stream going, " << i;
    }
    rig.clock.advance(Duration(0.39));
    ASSERT_TRUE(byteHeard()) << "0.39 s after the last byte the stream still reads";

    // Hold is set before the byte goes out so the reader is sure to stop on it, and the clock
    // moves only once holding is seen. The 2 s then fall wholly inside the hold, five times the
    // idle limit.
    reader.hold = true;
    feed->send("y");
    ++sent;
    ASSERT_TRUE(rig.loop.runUntil([&] { return reader.holding.load(); }));
    rig.clock.advance(Duration(2));
    reader.hold = false;
    ASSERT_TRUE(rig.loop.runUntil([&] { return reader.bytes == sent; }));
    ASSERT_TRUE(byteHeard()) << "the time the reader held it didn't count";
    EXPECT_FALSE(out.has_value());

    rig.clock.advance(Duration(0.4));
    ASSERT_TRUE(rig.loop.runUntil([&] { return out.has_value(); }));
    ASSERT_FALSE(*out);
    EXPECT_EQ(out->error(), (TransportError{TransportCode::timedOut, "No data arrived in time."}));
    EXPECT_EQ(rig.clock.pendingTimers(), 0u);
}

// Five pieces 150 ms apart take about 0.75 s, longer than the 0.4 s limit, while each gap stays
// under it. A limit that didn't start again with each piece would cut the reply short.
TEST(SessionLimits, AQuietLimitLeavesASlowButSteadyReplyAlone) {
    velto::test::FakeHub fake;
    fake.on("GET", "/slow", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
            // The offset is the number of bytes written so far, so the body ends after five pieces
            // of one byte.
            if (offset >= 5) {
                sink.done();
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            sink.write("x", 1);
            return true;
        });
    });
    HttpSession::Options options;
    options.quietLimit = Duration(0.4);
    HttpSession session(options);
    MainLoop loop;
    auto r = velto::test::runOnLoop(loop, session.send(to(fake.address() + "/slow")));
    ASSERT_TRUE(r) << r.error().detail;
    EXPECT_EQ(r->body, "xxxxx");
}

TEST(SessionLimits, WhatCantBeSentToAndWhereNobodyListens) {
    HttpSession session;
    MainLoop loop;
    // The ftp address parses as a Url; it is the send that refuses it.
    auto other = velto::test::runOnLoop(loop, session.send(to("ftp://127.0.0.1:1/")));
    ASSERT_FALSE(other);
    EXPECT_EQ(other.error().code, TransportCode::badAddress);
    auto nobody = velto::test::runOnLoop(
        loop, session.send(to("http://127.0.0.1:" + std::to_string(velto::test::closedPort()) + "/")));
    ASSERT_FALSE(nobody);
    EXPECT_EQ(nobody.error().code, TransportCode::cannotConnect);
}

TEST(Url, QueryItemsAreDecodedInOrder) {
    auto url = Url::parse("velto://join?code=AB%2DCD&at=http%3A%2F%2Fa%3A1&at=b+c&flag&=x&e=");
    ASSERT_TRUE(url);
    // A plus sign stays a plus, and a name given twice is kept twice. An item without an equals
    // sign has no value, while "e=" has an empty one, and an item with an empty name is kept too.
    EXPECT_EQ(url->queryItems(), (std::vector<Url::QueryItem>{{"code", "AB-CD"},
                                                              {"at", "http://a:1"},
                                                              {"at", "b+c"},
                                                              {"flag", std::nullopt},
                                                              {"", "x"},
                                                              {"e", ""}}));
    EXPECT_TRUE(Url::parse("http://a/")->queryItems().empty());
}
