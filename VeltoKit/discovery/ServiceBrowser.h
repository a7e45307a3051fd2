#pragma once
// A DNS service discovery browse for one service type, as the hub discovery needs it: the browser's
// states and, each time something changes, the whole current set of services with their TXT records.
// Implementations call back on a thread of their own, never from inside start().

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velto::kit {

class ServiceBrowser {
public:
    enum class State { ready, waiting, failed };
    // The error of a browse that the system refused (local-network access is not allowed).
    static constexpr int policyDenied = -65570;
    struct Error {
        int code = 0;
        std::string text;
    };
    // One member of the result set: a service with its instance name, and its TXT record once read.
    // A result of another form leaves either empty.
    struct Result {
        std::optional<std::string> serviceName;
        std::optional<std::map<std::string, std::string>> txt;
    };
    struct Handlers {
        std::function<void(State, std::optional<Error>)> state;
        std::function<void(std::vector<Result>)> results;
    };

    virtual ~ServiceBrowser() = default;
    virtual void start(Handlers handlers) = 0;
    // No callback starts after this returns (one already running may finish); never waits for the
    // browser's own thread.
    virtual void cancel() = 0;
};

// Makes a browser for a service type ("_velto._tcp") in the default domain.
using ServiceBrowserMaker = std::function<std::shared_ptr<ServiceBrowser>(const std::string& serviceType)>;

}  // namespace velto::kit
