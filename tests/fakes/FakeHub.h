#pragma once
// A hub on a loopback port for tests: answers with the handlers a test sets and records every request.

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Platform/foundation/ThreadAnnotations.h"

namespace velto::test {

// A live event stream that a test writes to. Each connection to its path takes what was queued, in
// order; an end or a drop finishes that connection and the next one goes on with what follows.
class EventFeed {
public:
    // Written as one chunk.
    void send(std::string bytes);
    // Ends the reply normally.
    void end();
    // Cuts the connection in the middle of the reply.
    void drop();
    // One line that never ends, written until the client goes.
    void endless();
    // Connections made so far.
    int connections() const;
    // Items queued and not yet written.
    std::size_t waiting() const;
    // Bytes written by endless lines.
    std::size_t endlessBytes() const;
    // Ends every connection now and for good.
    void close();

    // The body of one reply.
    bool serve(httplib::DataSink& sink);

private:
    enum class Kind { bytes, end, drop, endless };
    struct Item {
        Kind kind;
        std::string bytes;
    };
    void queue(Item item);

    mutable platform::Mutex lock_;
    std::condition_variable changed_;
    std::deque<Item> items_ GUARDED_BY(lock_);
    bool closing_ GUARDED_BY(lock_) = false;
    int connections_ GUARDED_BY(lock_) = 0;
    std::size_t endlessBytes_ GUARDED_BY(lock_) = 0;
};

// A handler's hold on its reply: `asked` once a request is in, answering once `release` is set, or after
// ten seconds at the latest so that a failed test can still stop its hub. Declare it before the hub.
struct HeldReply {
    std::atomic<bool> asked{false};
    std::atomic<bool> release{false};
    void hold();
};

class FakeHub {
public:
    struct Seen {
        std::string method;
        std::string path;  // as sent, with its escapes
        std::string query;  // as sent, after the "?"; empty without one
        std::multimap<std::string, std::string, httplib::detail::ci> headers;
        std::string body;
        std::string header(const std::string& name) const {
            auto it = headers.find(name);
            return it == headers.end() ? "" : it->second;
        }
        bool has(const std::string& name) const { return headers.count(name) > 0; }
    };
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    // What the reads of a hub's state answer until a test sets its own reply: two accounts' usage, three
    // projects with plans, nobody asking, an empty inbox.
    static const char* const usageAnswer;
    static const char* const planOverviewAnswer;
    static const char* const feedAnswer;
    static const char* const inboxAnswer;

    // Listens on 127.0.0.1 at a free port, with the answers above for "usage.read", "plan.overview",
    // "feed.read" and "inbox.read". Other unknown paths answer 404.
    FakeHub();
    ~FakeHub();
    FakeHub(const FakeHub&) = delete;
    FakeHub& operator=(const FakeHub&) = delete;

    int port() const { return port_; }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // "HOST:PORT:127.0.0.1:<this port>", for the client's connect-to list.
    std::string mapping(const std::string& hostPort) const { return hostPort + ":127.0.0.1:" + std::to_string(port_); }

    // Handlers by method and exact path; a later one replaces an earlier one.
    void on(const std::string& method, const std::string& path, Handler handler);
    // A JSON reply with a status.
    void reply(const std::string& method, const std::string& path, int status, std::string body,
               std::vector<std::pair<std::string, std::string>> headers = {});

    // A GET answered 200 with `body` and the tag `etag`, or 304 with no body when the request carries
    // that tag in If-None-Match; counts nothing itself (see seen()).
    void tagged(const std::string& path, std::string etag, std::string body,
                const std::string& contentType = "application/octet-stream");
    // Answers with a head promising a body, then cuts the connection after its first byte: a transport
    // failure that, like a time-out, is no connection failure.
    // `first`, when given, runs before the answer (to change what the test's other fakes say).
    void cut(const std::string& method, const std::string& path, std::function<void()> first = {});

    // GET `path` answers 200 with an event stream fed by the returned feed.
    std::shared_ptr<EventFeed> stream(const std::string& path = "/api/v1/stream");

    std::vector<Seen> seen() const;
    std::vector<Seen> seen(const std::string& path) const;
    void clearSeen();

    // Stops the server; later requests fail to connect.
    void stop();

private:
    void route(const httplib::Request& req, httplib::Response& res);

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable platform::Mutex lock_;
    std::map<std::string, Handler> handlers_ GUARDED_BY(lock_);
    std::vector<Seen> seen_ GUARDED_BY(lock_);
    std::vector<std::shared_ptr<EventFeed>> feeds_ GUARDED_BY(lock_);
};

}  // namespace velto::test
