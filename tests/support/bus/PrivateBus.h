#pragma once
// A private session bus for one test: dbus-daemon listening on a socket in a scratch folder, starting
// only the services the test names, stopped when the object goes.

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace velto::test {

class PrivateBus {
public:
    // A name the bus starts a program for when a call is sent to it: `exec` is the command line.
    struct Activatable {
        std::string name;
        std::string exec;
    };

    // Starts the daemon and waits (at most 10 s) for its address; `problem()` says why when it couldn't.
    explicit PrivateBus(const std::vector<Activatable>& activatable = {});
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool running() const { return pid_ > 0; }
    // The address clients connect to ("unix:path=...,guid=...").
    const std::string& address() const { return address_; }
    const std::string& problem() const { return problem_; }
    // The scratch folder the socket lies in.
    const TempDir& folder() const { return folder_; }

    // Ends the daemon at once, as a crash would, and reaps it.
    void kill();

private:
    TempDir folder_;
    pid_t pid_ = -1;
    std::string address_;
    std::string problem_;
};

}  // namespace velto::test
