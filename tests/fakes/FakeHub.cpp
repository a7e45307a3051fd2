/*
 * Runs an HTTP server on a free local port in its own thread and answers from a table that tests
 * fill, keyed by method and path. A request is recorded first, then its handler is copied out and
 * run without the lock, so a handler may block while others are served or replaced. For event
 * streams a test queues items in an EventFeed, and the connection's server thread takes them out
 * and writes them. Stopping closes the feeds before the server, since a stream would otherwise
 * keep its thread busy.
 */
#include "tests/fakes/FakeHub.h"

namespace velto::test {

// Blocks the server thread that answers, first setting asked so the test knows the request has
// arrived. The ten-second limit lets a test that never releases it still come to an end.
void HeldReply::hold() {
    asked = true;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!release && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeHub::FakeHub() {
    // One handler serves every path, so the table is consulted per request and answers can change
    // while the server runs.
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { route(req, res); };
    server_.Get(".*", handler);
    server_.Post(".*", handler);
    server_.Put(".*", handler);
    server_.Delete(".*", handler);
    server_.Options(".*", handler);
    server_.set_keep_alive_max_count(100);
    // Binding comes before the thread starts, so the port is known at once; a free port lets
    // several fake hubs run side by side.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Defaults that a test replaces by setting the same call again. Other paths, such as the bots
    // and the chats, answer 404 until a test sets them.
    reply("POST", "/api/v1/actions/usage.read", 200, usageAnswer);
    reply("POST", "/api/v1/actions/plan.overview", 200, planOverviewAnswer);
    reply("POST", "/api/v1/actions/feed.read", 200, feedAnswer);
    reply("POST", "/api/v1/actions/inbox.read", 200, inboxAnswer);
}

const char* const FakeHub::usageAnswer = R"({"accounts":[
    {"bot":"claude","name":"Claude","limits":[
        {"id":"five_hour","label":"5-hour","usedPercent":42,"resetsAt":"2099-01-01T05:00:00Z"},
        {"id":"seven_day","label":"Weekly","usedPercent":18,"resetsAt":"2099-01-04T00:00:00Z"}]},
    {"bot":"codex","name":"Codex","limits":[
        {"id":"five_hour","label":"5-hour","usedPercent":76,"resetsAt":"2099-01-01T02:00:00Z"},
        {"id":"seven_day","label":"Weekly","usedPercent":31,"resetsAt":"2099-01-05T00:00:00Z"}]}]})";
const char* const FakeHub::planOverviewAnswer = R"([
    {"project":"Money/finance","done":1,"total":8},
    {"project":"Work/velto","done":6,"total":10},
    {"project":"Home/tv-control","done":9,"total":9}])";
const char* const FakeHub::feedAnswer = R"({"asking":[]})";
const char* const FakeHub::inboxAnswer = R"({"rows":[],"count":0})";

FakeHub::~FakeHub() { stop(); }

// Also run by the destructor, so it may come twice: once joined, the thread is no longer joinable
// and the join is skipped.
void FakeHub::stop() {
    {
        // Wakes streams that are waiting for items. Without it the join below would wait for as
        // long as a client stayed connected.
        platform::MutexLock g(lock_);
        for (auto& f : feeds_) f->close();
    }
    server_.stop();
    if (thread_.joinable()) thread_.join();
}

void FakeHub::on(const std::string& method, const std::string& path, Handler handler) {
    platform::MutexLock g(lock_);
    // The key looks like "GET /api/v1/chats", without the query. A later handler for the same key
    // replaces the earlier one.
    handlers_[method + " " + path] = std::move(handler);
}

void FakeHub::reply(const std::string& method, const std::string& path, int status, std::string body,
                    std::vector<std::pair<std::string, std::string>> headers) {
    // Holds its own copies, since it runs on a server thread long after this call, and as often as
    // the path is asked for.
    on(method, path, [status, body, headers](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        for (auto& [k, v] : headers) res.set_header(k, v);
        res.set_content(body, "application/json");
    });
}

void FakeHub::tagged(const std::string& path, std::string etag, std::string body, const std::string& contentType) {
    on("GET", path, [etag, body, contentType](const httplib::Request& req, httplib::Response& res) {
        res.set_header("ETag", etag);
        // A client that sends back the same tag gets 304 and no body; another tag, or none, gets
        // the full body with the current tag.
        if (req.get_header_value("If-None-Match") == etag) {
            res.status = 304;
            return;
        }
        res.set_content(body, contentType);
    });
}

void FakeHub::cut(const std::string& method, const std::string& path, std::function<void()> first) {
    on(method, path, [first](const httplib::Request&, httplib::Response& res) {
        if (first) first();
        // Promises 1000 bytes, sends one and gives up, so the client sees a body that breaks off
        // rather than a short but complete one.
        res.set_content_provider(1000, "application/json", [](size_t, size_t, httplib::DataSink& sink) {
            sink.write("{", 1);
            return false;
        });
    });
}

std::shared_ptr<EventFeed> FakeHub::stream(const std::string& path) {
    auto feed = std::make_shared<EventFeed>();
    {
        platform::MutexLock g(lock_);
        // Kept here as well as in the handler, so that stop can close the feed even after another
        // handler has taken its path.
        feeds_.push_back(feed);
    }
    on("GET", path, [feed](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "no-cache");
        res.set_chunked_content_provider("text/event-stream",
                                         [feed](size_t, httplib::DataSink& sink) { return feed->serve(sink); });
    });
    return feed;
}

void EventFeed::queue(Item item) {
    {
        platform::MutexLock g(lock_);
        items_.push_back(std::move(item));
    }
    // Notified after the lock is released, so the woken thread doesn't at once have to wait for
    // it.
    changed_.notify_all();
}

void EventFeed::send(std::string bytes) { queue({Kind::bytes, std::move(bytes)}); }
// Finishes the body properly, whereas drop breaks the connection off in the middle of it.
void EventFeed::end() { queue({Kind::end, {}}); }
void EventFeed::drop() { queue({Kind::drop, {}}); }
void EventFeed::endless() { queue({Kind::endless, {}}); }

int EventFeed::connections() const {
    platform::MutexLock g(lock_);
    return connections_;
}

// An item leaves the queue before it is written, so zero means that the items were taken, not that
// the client has them.
std::size_t EventFeed::waiting() const {
    platform::MutexLock g(lock_);
    return items_.size();
}

std::size_t EventFeed::endlessBytes() const {
    platform::MutexLock g(lock_);
    return endlessBytes_;
}

// Lasting: nothing sets the flag back, so later connections to this feed end at once.
void EventFeed::close() {
    {
        platform::MutexLock g(lock_);
        closing_ = true;
    }
    changed_.notify_all();
}

// Runs for the whole life of one connection and returns true just for a proper end. The queue is
// shared, so with two connections an item goes to whichever takes it first.
bool EventFeed::serve(httplib::DataSink& sink) {
    {
        platform::MutexLock g(lock_);
        ++connections_;
    }
    changed_.notify_all();
    for (;;) {
        platform::MutexLock g(lock_);
        // Wakes at least every 20 milliseconds even with nothing queued, so that a client that has
        // gone is noticed.
        g.waitFor(changed_, std::chrono::milliseconds(20), [&]() REQUIRES(lock_) { return closing_ || !items_.empty(); });
        // Closing comes before the queue, so items still waiting are not sent.
        if (closing_) return false;
        if (items_.empty()) {
            g.unlock();
            if (sink.is_writable && !sink.is_writable()) return false;
            continue;
        }
        Item item = std::move(items_.front());
        items_.pop_front();
        // The lock is dropped before writing, so a slow client can't hold up a test that queues or
        // counts.
        g.unlock();
        switch (item.kind) {
            case Kind::bytes:
                if (!sink.write(item.bytes.data(), item.bytes.size())) return false;
                break;
            case Kind::end:
                sink.done();
                return true;
            case Kind::drop:
                return false;
            case Kind::endless: {
                const std::string chunk(64 * 1024, 'x');
                // The 18 bytes are "event: chat", a line end and "data: ". No line end follows, so
                // the client gets one event that never completes.
                if (!sink.write("event: chat\ndata: ", 18)) return false;
                for (;;) {
                    {
                        platform::MutexLock held(lock_);
                        if (closing_) return false;
                        // Counted before the write, so the figure includes a chunk that a client
                        // which has stopped reading is holding up.
                        endlessBytes_ += chunk.size();
                    }
                    if (!sink.write(chunk.data(), chunk.size())) return false;
                }
            }
        }
    }
}

std::vector<FakeHub::Seen> FakeHub::seen() const {
    platform::MutexLock g(lock_);
    return seen_;
}

std::vector<FakeHub::Seen> FakeHub::seen(const std::string& path) const {
    std::vector<Seen> out;
    // Works on the copy from the other overload, which takes the lock itself; taking it here too
    // would lock it twice.
    for (auto& s : seen())
        if (s.path == path) out.push_back(s);
    return out;
}

void FakeHub::clearSeen() {
    platform::MutexLock g(lock_);
    seen_.clear();
}

void FakeHub::route(const httplib::Request& req, httplib::Response& res) {
    Handler h;
    {
        platform::MutexLock g(lock_);
        // Splits the target as sent: "/a?b=1" gives the path "/a" and the query "b=1", and without
        // a question mark the query is empty.
        auto mark = req.target.find('?');
        Seen s{req.method, req.target.substr(0, mark), mark == std::string::npos ? "" : req.target.substr(mark + 1), {},
               req.body};
        for (auto& [k, v] : req.headers) s.headers.emplace(k, v);
        // Recorded before the answer and whether or not a handler exists, so a test that has its
        // answer also finds the request.
        seen_.push_back(std::move(s));
        auto it = handlers_.find(req.method + " " + req.path);
        // Copied, so the handler stays whole if a test replaces it while this request is being
        // answered.
        if (it != handlers_.end()) h = it->second;
    }
    if (h) {
        h(req, res);
    } else {
        res.status = 404;
        res.set_content(R"({"error":"Not here."})", "application/json");
    }
}

}  // namespace velto::test
