#include "tests/fakes/FakeHub.h"

namespace velto::test {

FakeHub::FakeHub() {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { route(req, res); };
    server_.Get(".*", handler);
    server_.Post(".*", handler);
    server_.Put(".*", handler);
    server_.Delete(".*", handler);
    server_.Options(".*", handler);
    server_.set_keep_alive_max_count(100);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeHub::~FakeHub() { stop(); }

void FakeHub::stop() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
}

void FakeHub::on(const std::string& method, const std::string& path, Handler handler) {
    std::lock_guard g(lock_);
    handlers_[method + " " + path] = std::move(handler);
}

void FakeHub::reply(const std::string& method, const std::string& path, int status, std::string body,
                    std::vector<std::pair<std::string, std::string>> headers) {
    on(method, path, [status, body, headers](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        for (auto& [k, v] : headers) res.set_header(k, v);
        res.set_content(body, "application/json");
    });
}

std::vector<FakeHub::Seen> FakeHub::seen() const {
    std::lock_guard g(lock_);
    return seen_;
}

std::vector<FakeHub::Seen> FakeHub::seen(const std::string& path) const {
    std::vector<Seen> out;
    for (auto& s : seen())
        if (s.path == path) out.push_back(s);
    return out;
}

void FakeHub::clearSeen() {
    std::lock_guard g(lock_);
    seen_.clear();
}

void FakeHub::route(const httplib::Request& req, httplib::Response& res) {
    Handler h;
    {
        std::lock_guard g(lock_);
        Seen s{req.method, req.target.substr(0, req.target.find('?')), {}, req.body};
        for (auto& [k, v] : req.headers) s.headers.emplace(k, v);
        seen_.push_back(std::move(s));
        auto it = handlers_.find(req.method + " " + req.path);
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
