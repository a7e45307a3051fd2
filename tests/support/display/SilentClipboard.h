#pragma once
// A clipboard owner that never answers: it takes the CLIPBOARD selection on a connection of its own and
// never reads the requests that come to it, as a hung program that still owns the clipboard does.

#include <string>

namespace velto::test {

class SilentClipboard {
public:
    // Connects to `display` (":NN") and takes the clipboard; `holds()` is false when it couldn't.
    explicit SilentClipboard(const std::string& display);
    // Closing the connection gives the clipboard up, as a program that quits does.
    ~SilentClipboard();
    SilentClipboard(const SilentClipboard&) = delete;
    SilentClipboard& operator=(const SilentClipboard&) = delete;

    bool holds() const { return holds_; }

private:
    void* display_ = nullptr;
    bool holds_ = false;
};

}  // namespace velto::test
