#pragma once
// A private X server (Xvfb) for tests that draw real windows. It picks a free display
// number itself, and is stopped when the object goes.

#include <optional>
#include <utility>
#include <vector>
#include <string>
#include <sys/types.h>

namespace velto::test {

class XvfbServer {
public:
    // Starts Xvfb; `problem()` says why when it couldn't.
    XvfbServer();
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool running() const { return pid_ > 0 && display_.has_value(); }
    // ":NN".
    std::string display() const { return display_ ? ":" + std::to_string(*display_) : std::string(); }
    const std::string& problem() const { return problem_; }

private:
    pid_t pid_ = -1;
    std::optional<int> display_;
    std::string problem_;
};

// One server for the whole test program, started at first use: a window system, once
// connected, stays connected until the program ends.
const XvfbServer& sharedXvfb();

// Points DISPLAY at the server for the life of the object.
class UseDisplay {
public:
    explicit UseDisplay(const XvfbServer& server);
    ~UseDisplay();
    UseDisplay(const UseDisplay&) = delete;
    UseDisplay& operator=(const UseDisplay&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> old_;
};

}  // namespace velto::test
