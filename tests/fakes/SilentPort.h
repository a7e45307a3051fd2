#pragma once
// Loopback ports for transport failures: one that takes connections and never answers, and one where
// nothing listens.

namespace velto::test {

// Listens on 127.0.0.1 without ever accepting: a connection is made, no byte comes back.
class SilentPort {
public:
    SilentPort();
    ~SilentPort();
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A loopback port that was free a moment ago and has nobody listening on it.
int closedPort();

}  // namespace velto::test
