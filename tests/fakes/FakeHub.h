#pragma once
// A hub on a loopback port for tests: answers with the handlers a test sets and records every request.

#include <httplib.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velto::test {

class FakeHub {
public:
    struct Seen {
        std::string method;
        std::string path;  // as sent, with its escapes
        std::multimap<std::string, std::string, httplib::detail::ci> headers;
        std::string body;
        std::string header(const std::string& name) const {
            auto it = headers.find(name);
            return it == headers.end() ? "" : it->second;
        }
        bool has(const std::string& name) const { return headers.count(name) > 0; }
    };
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    // Listens on 127.0.0.1 at a free port. Unknown paths answer 404.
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
    mutable std::mutex lock_;
    std::map<std::string, Handler> handlers_;
    std::vector<Seen> seen_;
};

}  // namespace velto::test
