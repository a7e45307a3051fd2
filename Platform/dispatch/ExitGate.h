#pragma once
// The process's exit, as threads that nobody joins see it. Exit closes the gate before any static is
// destroyed: it waits for the passes in flight and lets none start after, and its signal wakes a blocking
// wait so that a pass held across one ends soon. Any thread.

#include <optional>

namespace velto::platform {

class ExitGate {
public:
    // Never freed: threads may still ask it during exit. The first call makes the statics of the text
    // decoders first, so that exit closes the gate before they go.
    static ExitGate& shared();

    class Pass {
    public:
        Pass(Pass&& other) noexcept : gate_(other.gate_), here_(other.here_) { other.gate_ = nullptr; }
        Pass& operator=(Pass&&) = delete;
        ~Pass();

    private:
        friend class ExitGate;
        Pass(ExitGate& gate, bool here) : gate_(&gate), here_(here) {}
        ExitGate* gate_;
        // Counted as held by the thread that entered (and ends it there).
        bool here_;
    };

    // None once exit has begun. Work under a pass may use any static; it must end soon once the exit
    // signal is up.
    std::optional<Pass> enter();
    // A pass for work that another thread runs later, and that may end on any thread: exit waits for it
    // also when the thread that asked for it is the one exiting.
    std::optional<Pass> enterForLater();
    bool exiting() const;
    // A descriptor that turns readable when exit begins, for poll().
    int exitSignal() const { return signal_; }

private:
    ExitGate();
    void close();

    struct State;
    State* state_;
    int signal_;
};

// Calls `work` unless the process is exiting; false when it didn't.
template <class Work>
bool unlessExiting(Work&& work) {
    auto pass = ExitGate::shared().enter();
    if (!pass) return false;
    work();
    return true;
}

}  // namespace velto::platform
