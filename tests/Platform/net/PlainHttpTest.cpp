// The plain http transport against a loopback server that answers from a script: replies chunked, cut,
// slow, oversized or malformed, and what the request looked like on the wire.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/dispatch/MainLoop.h"
#include "Platform/foundation/ThreadAnnotations.h"
#include "Platform/net/HttpSession.h"
#include "tests/fakes/FakeHub.h"
#include "tests/fakes/SilentPort.h"
#include "tests/support/RunOnLoop.h"

using namespace velto::platform;
using namespace std::chrono_literals;

namespace {

// Takes one connection, reads the request (head and any counted body), then writes each piece of the
// script in turn, pausing where a piece asks, and closes unless told to hold the line open.
class ScriptedServer {
public:
    // A piece goes out in one send. With the default pause of zero it follows the piece before it
    // at once, so a script entry may be just its bytes.
    struct Piece {
        std::string bytes;
        std::chrono::milliseconds pauseBefore{0};
    };

    // The socket is already listening when the constructor returns, so a client may connect before
    // the thread reaches accept4: the kernel queues it.
    explicit ScriptedServer(std::vector<Piece> script, bool holdOpen = false)
        : script_(std::move(script)), holdOpen_(holdOpen) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zeroed, so the port stays 0: bind then picks a free one, and getsockname reads back
        // which, for port_.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        ::listen(fd_, 4);
        // Started last, because serve() reads fd_ and script_ without a lock.
        thread_ = std::thread([this] { serve(); });
    }
    // The order matters: stop_ ends the waits in serve() within about 5 ms, shutdown wakes an
    // accept4 that no client ever answered, and the descriptor is closed only after the join, so
    // its number can't be reused while the thread still holds it.
    ~ScriptedServer() {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        ::close(fd_);
    }

    std::string address(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int port() const { return port_; }
    // Returns a copy. serve() stores the request before it sends the first byte of the script, so
    // a test that has its reply reads all that the server took in.
    std::string request() const {
        MutexLock g(lock_);
        return request_;
    }

private:
    void serve() {
        int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        // Reached when the destructor shuts the listener down before anyone has connected.
        if (client < 0) return;
        std::string got;
        char buffer[4096];
        // npos stands for "the end of the head hasn't been seen"; after that it is the full size
        // of the request, head and body.
        std::size_t wanted = std::string::npos;
        while (wanted == std::string::npos || got.size() < wanted) {
            ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            got.append(buffer, static_cast<std::size_t>(n));
            // Searched from the start each time, so a blank line split between two reads is still
            // found.
            auto end = got.find("\r\n\r\n");
            if (end != std::string::npos && wanted == std::string::npos) {
                // The 4 is the blank line's own "\r\n\r\n". With "Content-Length: 15" the loop
                // goes on until 15 bytes past it have come.
                wanted = end + 4;
                // Matched in exactly this spelling. The test against `end` keeps the same words
                // inside a body from counting, 16 is the length of the searched text, and stoul
                // stops at the line's "\r".
                auto at = got.find("Content-Length: ");
                if (at != std::string::npos && at < end) wanted += std::stoul(got.substr(at + 16));
            }
        }
        {
            // Also reached when the client hung up early; what had come by then is kept.
            MutexLock g(lock_);
            request_ = got;
        }
        for (const auto& piece : script_) {
            // Counted from when the piece before was sent, so the pauses of a script add up.
            auto until = std::chrono::steady_clock::now() + piece.pauseBefore;
            while (!stop_ && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
            if (stop_) break;
            // A session that gives up midway closes its end. MSG_NOSIGNAL turns that into an error
            // here instead of a SIGPIPE that would end the whole test process.
            if (::send(client, piece.bytes.data(), piece.bytes.size(), MSG_NOSIGNAL) < 0) break;
        }
        while (holdOpen_ && !stop_) std::this_thread::sleep_for(5ms);
        ::close(client);
    }

    std::vector<Piece> script_;
    // Closing is itself an answer: it ends a body without a length and cuts a counted one short.
    // Tests of limits hold the line open so that the client meets silence instead.
    bool holdOpen_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    // Mutable so that request() can lock it while const.
    mutable Mutex lock_;
    std::string request_ GUARDED_BY(lock_);
    std::thread thread_;
};

// The url must parse, as the result is dereferenced unchecked. The timeout is the limit on the
// whole exchange, there so that a reply that hangs fails its test.
HttpRequest asked(const std::string& url) {
    HttpRequest r;
    r.url = *Url::parse(url);
    r.timeout = Duration(5);
    return r;
}

}  // namespace

// Each case gets a server of its own but all share one session, so an exchange that failed must
// not spoil the next.
TEST(PlainHttp, RepliesAreReadAsTheirHeadsSay) {
    struct Case {
        const char* name;
        std::vector<ScriptedServer::Piece> script;
        std::optional<std::string> body;  // none: the exchange fails
        // Dereferenced whenever `body` is empty, so a case that fails must name its code.
        std::optional<TransportCode> failure;
    };
    // Only the status line: each case adds its own headers and the blank line that ends the head.
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    // Chunk sizes are hexadecimal: "A" announces the ten bytes "0123456789", and 5 + 1 + 6 make
    // the twelve of "hello world!", with the trailer left out. Among the failures, a broken head
    // gives `other`, while a body that breaks its framing or stops early gives connectionLost, as
    // does a server that closes without a word.
    const std::vector<Case> cases{
        {"counted", {{ok + "Content-Length: 5\r\n\r\nhello"}}, "hello", {}},
        {"counted, in pieces", {{ok + "Content-Le"}, {"ngth: 5\r\n\r\nhe", 30ms}, {"llo", 30ms}}, "hello", {}},
        {"chunked with extensions and trailers",
         {{ok + "Transfer-Encoding: chunked\r\n\r\n5;x=y\r\nhello\r\n"}, {"1\r\n \r\n6\r\nworld!\r\n0\r\nX-After: 1\r\n\r\n", 30ms}},
         "hello world!", {}},
        {"chunked, split inside sizes and data",
         {{ok + "Transfer-Encoding: chunked\r\n\r\n"}, {"A"}, {"\r\n0123", 20ms}, {"456789\r", 20ms}, {"\n0\r\n\r\n", 20ms}},
         "0123456789", {}},
        {"to the end without a length", {{ok + "\r\nall of it"}, {" and more", 30ms}}, "all of it and more", {}},
        {"an interim head first", {{"HTTP/1.1 100 Continue\r\n\r\n" + ok + "Content-Length: 2\r\n\r\nok"}}, "ok", {}},
        {"no body for 204 whatever the length says", {{"HTTP/1.1 204 No Content\r\nContent-Length: 10\r\n\r\n"}}, "", {}},
        {"a counted body cut short", {{ok + "Content-Length: 10\r\n\r\nhello"}}, {}, TransportCode::connectionLost},
        {"a chunked body cut short", {{ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhel"}}, {}, TransportCode::connectionLost},
        {"a chunked body without its last chunk", {{ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n"}}, {},
         TransportCode::connectionLost},
        {"a chunk size that isn't one", {{ok + "Transfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n"}}, {},
         TransportCode::connectionLost},
        {"a chunk overrunning its size", {{ok + "Transfer-Encoding: chunked\r\n\r\n2\r\nhello\r\n0\r\n\r\n"}}, {},
         TransportCode::connectionLost},
        {"nothing at all", {}, {}, TransportCode::connectionLost},
        {"not http", {{"SSH-2.0-OpenSSH\r\n\r\n"}}, {}, TransportCode::other},
        {"a head line without a colon", {{ok + "Broken\r\n\r\n"}}, {}, TransportCode::other},
        {"a length that isn't a number", {{ok + "Content-Length: 5x\r\n\r\nhello"}}, {}, TransportCode::other},
    };
    HttpSession session;
    MainLoop loop;
    for (const auto& c : cases) {
        ScriptedServer server(c.script);
        auto r = velto::test::runOnLoop(loop, session.send(asked(server.address("/x"))));
        if (c.body) {
            // ASSERT, because the next line dereferences the reply; a failure here leaves the rest
            // of the table unrun.
            ASSERT_TRUE(r) << c.name << ": " << r.error().detail;
            EXPECT_EQ(r->body, *c.body) << c.name;
        } else {
            ASSERT_FALSE(r) << c.name << " gave " << r->body;
            EXPECT_EQ(r.error().code, *c.failure) << c.name << ": " << r.error().detail;
        }
    }
}

TEST(PlainHttp, TheRequestGoesOutAsAsked) {
    ScriptedServer server({{"HTTP/1.1 201 Created\r\nX-Id: 7\r\nContent-Length: 2\r\n\r\n{}"}});
    HttpSession session;
    MainLoop loop;
    // The escapes must go out as written: decoded, "%2F" would split one path segment into two.
    auto request = asked(server.address("/api/v1/chats/a%2Fb?x=1&y=%20"));
    request.method = "PATCH";
    request.setHeader("Authorization", "Bearer vk_key");
    request.setHeader("Content-Type", "application/json");
    // A header with an empty value is still sent, as its name and colon with the line break right
    // after.
    request.setHeader("X-Empty", "");
    // Fifteen bytes. The test sets no Content-Length, so the one looked for below is the session's
    // own.
    request.body = R"({"name":"Loft"})";
    auto r = velto::test::runOnLoop(loop, session.send(std::move(request)));
    ASSERT_TRUE(r) << r.error().detail;
    EXPECT_EQ(r->response.status, 201);
    // Asked for in another letter case than the server sent.
    EXPECT_EQ(r->response.header("x-id"), "7");
    EXPECT_EQ(r->response.url.text(), server.address("/api/v1/chats/a%2Fb?x=1&y=%20"));
    const std::string sent = server.request();
    EXPECT_TRUE(sent.starts_with("PATCH /api/v1/chats/a%2Fb?x=1&y=%20 HTTP/1.1\r\n")) << sent;
    // The last two end in the line break so that a longer value, such as a length of 150, doesn't
    // match.
    for (const std::string& line : {"Host: 127.0.0.1:" + std::to_string(server.port()), std::string("Authorization: Bearer vk_key"),
                                   std::string("Content-Type: application/json"), std::string("X-Empty:\r\n"),
                                   std::string("Content-Length: 15\r\n")})
        EXPECT_NE(sent.find(line), std::string::npos) << line << " in\n" << sent;
    // The blank line stands right before the body, and nothing follows it.
    EXPECT_TRUE(sent.ends_with("\r\n\r\n{\"name\":\"Loft\"}")) << sent;
}

TEST(PlainHttp, BoundsAndLimits) {
    MainLoop loop;
    {
        // Over the session's bound, counted or chunked: stopped without reading it all.
        HttpSession::Options small;
        // The counted head announces 9 bytes, one too many. In the chunked reply "hello" fits, and
        // then the second piece's "123456789" is read as a hexadecimal size, over four billion
        // bytes.
        small.maxBody = 8;
        HttpSession session(small);
        for (std::string head : {"Content-Length: 9\r\n\r\n", "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n"}) {
            ScriptedServer server({{"HTTP/1.1 200 OK\r\n" + head}, {"123456789\r\n0\r\n\r\n", 20ms}});
            auto r = velto::test::runOnLoop(loop, session.send(asked(server.address())));
            ASSERT_FALSE(r) << head;
            EXPECT_EQ(r.error().code, TransportCode::tooLarge) << head;
        }
    }
    {
        // A head that never ends.
        HttpSession session;
        // 200 KiB with no line break, on a line held open: the end has to come from a bound on the
        // head, not from the server closing.
        ScriptedServer server({{"HTTP/1.1 200 OK\r\n" + std::string(200 * 1024, 'x')}}, true);
        auto r = velto::test::runOnLoop(loop, session.send(asked(server.address())));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().code, TransportCode::tooLarge);
    }
    {
        // A reply that stops coming: the quiet limit ends it; the whole limit ends one that trickles.
        HttpSession::Options quiet;
        // The request keeps its whole limit of 5, so an end within 3 seconds shows that the quiet
        // limit did it.
        quiet.quietLimit = Duration(0.3);
        HttpSession session(quiet);
        // Three of ten bytes, then silence. If the server closed instead, this would be
        // connectionLost.
        ScriptedServer stalls({{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhel"}}, true);
        auto started = std::chrono::steady_clock::now();
        auto r = velto::test::runOnLoop(loop, session.send(asked(stalls.address())));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().code, TransportCode::timedOut);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);

        std::vector<ScriptedServer::Piece> trickle{{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n"}};
        // One byte every 100 ms for about 4 seconds: each gap is shorter than the quiet limit of
        // 0.3, so only the whole limit of 0.8 can end it in time.
        for (int i = 0; i < 40; ++i) trickle.push_back({"x", 100ms});
        ScriptedServer slow(trickle, true);
        auto request = asked(slow.address());
        request.timeout = Duration(0.8);
        started = std::chrono::steady_clock::now();
        auto whole = velto::test::runOnLoop(loop, session.send(std::move(request)));
        ASSERT_FALSE(whole);
        EXPECT_EQ(whole.error().code, TransportCode::timedOut);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
    }
}

TEST(PlainHttp, AStreamHearsItsHeadFirstThenEachPieceAsItComes) {
    ScriptedServer server({{"HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\n\r\n"},
                           {"6\r\ndata: \r\n", 30ms},
                           {"3\r\none\r\n", 30ms},
                           {"3\r\ntwo\r\n0\r\n\r\n", 30ms}});
    HttpSession session;
    MainLoop loop;
    // Head and pieces go into one list, so their order can be checked too.
    std::vector<std::string> heard;
    auto r = velto::test::runOnLoop(loop, session.stream(
        asked(server.address("/events")),
        [&](const HttpResponse& head) {
            heard.push_back("head " + std::to_string(head.status) + " " + head.header("content-type").value_or(""));
            return true;
        },
        [&](std::string_view bytes) {
            // Copied into a string of its own, so nothing depends on the bytes outliving the call.
            heard.emplace_back(bytes);
            return true;
        }));
    ASSERT_TRUE(r) << r.error().detail;
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), "head 200 text/event-stream");
    std::string body;
    // Joined before comparing: the test doesn't fix where the pieces are split, only their order
    // and sum, "data: " + "one" + "two".
    for (std::size_t i = 1; i < heard.size(); ++i) body += heard[i];
    EXPECT_EQ(body, "data: onetwo");

    // A reader that wants no more ends the exchange as cancelled.
    ScriptedServer endless({{"HTTP/1.1 200 OK\r\n\r\nsome"}, {"more", 50ms}}, true);
    // The head is accepted and the first bytes refused. The body has no length and the line stays
    // open, so without the refusal only a time limit would end this.
    auto refused = velto::test::runOnLoop(loop, session.stream(
        asked(endless.address()), [](const HttpResponse&) { return true; }, [](std::string_view) { return false; }));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, TransportCode::cancelled);
}

TEST(PlainHttp, WhereTheHubIsntThereAndWhereTheAddressIsMapped) {
    HttpSession session;
    MainLoop loop;
    struct Case {
        const char* name;
        std::string url;
        TransportCode code;
    };
    // The .invalid domain is reserved and never resolves. The gopher address is well formed, so it
    // gets through asked() and is refused by the session.
    const std::vector<Case> cases{
        {"nobody listening", "http://127.0.0.1:" + std::to_string(velto::test::closedPort()) + "/", TransportCode::cannotConnect},
        {"no such host", "http://no-such-host.invalid/", TransportCode::cannotFindHost},
        {"another scheme", "gopher://127.0.0.1:70/", TransportCode::badAddress},
    };
    for (const auto& c : cases) {
        auto r = velto::test::runOnLoop(loop, session.send(asked(c.url)));
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(r.error().code, c.code) << c.name << ": " << r.error().detail;
    }

    // A mapped address is dialled on loopback while the request still names it.
    velto::test::FakeHub hub;
    hub.reply("GET", "/api/v1/hello", 200, R"({"name":"Loft"})");
    HttpSession::Options mapped;
    // The first entry is for another host and must be passed over for the one that matches.
    mapped.connectTo = {"other.example:1:127.0.0.1:1", hub.mapping("192.168.1.20:7480")};
    HttpSession through(mapped);
    auto r = velto::test::runOnLoop(loop, through.send(asked("http://192.168.1.20:7480/api/v1/hello")));
    ASSERT_TRUE(r) << r.error().detail;
    EXPECT_EQ(r->body, R"({"name":"Loft"})");
    // Checked before the first request is indexed below.
    ASSERT_EQ(hub.seen().size(), 1u);
    EXPECT_EQ(hub.seen()[0].header("Host"), "192.168.1.20:7480");
}

// https is spoken by a transport loaded on first use; against a server that doesn't speak TLS it fails
// as a secure connection, never as plain text.
TEST(PlainHttp, HttpsGoesThroughTheSecureTransport) {
    // The hub has an answer ready for this path, so a request sent to it as plain text would show
    // up in seen().
    velto::test::FakeHub hub;
    hub.reply("GET", "/api/v1/hello", 200, "{}");
    HttpSession::Options mapped;
    mapped.connectTo = {hub.mapping("192.168.1.20:7480")};
    HttpSession session(mapped);
    MainLoop loop;
    auto r = velto::test::runOnLoop(loop, session.send(asked("https://192.168.1.20:7480/api/v1/hello")));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, TransportCode::secureConnectionFailed) << r.error().detail;
    // Tells a handshake that failed from a transport that couldn't be loaded, which the code alone
    // might not.
    EXPECT_EQ(r.error().detail.find("secure transport"), std::string::npos) << "loaded and tried: " << r.error().detail;
    EXPECT_TRUE(hub.seen().empty());
}
