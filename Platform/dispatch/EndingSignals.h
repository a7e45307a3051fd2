#pragma once
// The ending signals, SIGTERM and SIGINT, end the program even when its main loop is busy or stuck: each
// is handed to the loop (`onEnding`), which ends as it always does; when the program is still there
// `grace` after the first one, its watch runs `lastWords` and ends the process with status 0, as a clean
// end by the same signal would. Made and destroyed on the main thread (one at a time); the watch is a
// thread of its own, joined by the destructor, which also puts back the handlers that were there before.

#include <functional>
#include <memory>

#include "Platform/foundation/DateValue.h"

namespace velto::platform {

class MainLoop;

class EndingSignals {
public:
    struct Options {
        // How long the loop has to end by itself.
        Duration grace{1.5};
        // On the loop, at each ending signal.
        std::function<void()> onEnding;
        // On the watch's thread, while the main thread may be anywhere: what a clean end leaves behind
        // that the process doesn't take with it (a socket file).
        std::function<void()> lastWords;
        // Ends the process; tests give their own.
        std::function<void(int status)> exit;
    };

    EndingSignals(MainLoop& loop, Options options);
    ~EndingSignals();
    EndingSignals(const EndingSignals&) = delete;
    EndingSignals& operator=(const EndingSignals&) = delete;

    // Replaces the last words; any thread.
    void setLastWords(std::function<void()> lastWords);
    // The loop has ended and the program takes its last steps (a ready update put in place): from now
    // the watch gives them `limit` before it ends the process, where that is later than the grace's end.
    // False when the watch is ending the process already. Any thread.
    bool allowLastSteps(Duration limit);

private:
    struct Watch;
    std::unique_ptr<Watch> watch_;
};

}  // namespace velto::platform
