#pragma once
// One copy of the application per place: the first copy started from a bundle path holds a lock file and
// listens on a socket in the user's private runtime folder, both named from the SHA-256 of the bundle's
// resolved path. A later copy from the same place hands over its asks and quits once the holder answers
// (same user only); a copy from another path keeps running. A start is taken only from another copy of this
// app; from anything else it asks for the welcome window.
//
// The holder writes what it is into the lock file (its pid, its start and the bundle's identifier), and,
// while it puts an update in place at quit, until when that may take. Whatever swap an update made of the
// bundle, that names it as this app. A later copy that gets no answer:
// - from a holder that hung up, or that installs: waits for it to let go within its bound, and takes the
//   place; a copy of this app that hung up and keeps it is an older version, whose hang-up is its answer;
// - from a copy of this app that stays silent past `answerLimit` (or past its install's bound): ends it and
//   takes its place; should another start take the place meanwhile, hands that one its asks;
// - from anything else, or a copy it couldn't end: runs beside it and looks again every `lookEvery`: a free
//   place it takes, a holder that answers it hands its asks and quits.
// The holder is named by the kernel's list of locks and the processes' /proc entries, never by a look at
// the files other processes have open.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/Environment.h"

namespace velto::platform {
class BackgroundPool;
class Clock;
class MainLoop;
}

namespace velto::connect {

class OneCopy {
public:
    // What a newcomer's message may hold, a line each: the ask names and "reopen" (a start without asks).
    static constexpr std::size_t largestMessage = 1024;
    // How long a newcomer has to send its message and hang up.
    static constexpr platform::Duration readLimit{0.5};
    // How long a holder has to hang up on a newcomer's message; a holder that doesn't is stuck.
    static constexpr platform::Duration answerLimit{3};
    // How long in all a holder that goes on working (its processor time grows) may take to answer: a copy
    // that is starting on a busy machine answers once its loop runs.
    static constexpr platform::Duration busyLimit{30};
    // How long a stuck holder has to end on SIGTERM, and then on SIGKILL.
    static constexpr platform::Duration endLimit{3};
    // How long a holder that hung up without an answer has to let go of the place. An ending copy lets go
    // right after it hangs up; one that keeps the place is an older version, which answers by hanging up.
    static constexpr platform::Duration letGoLimit{1};
    // The longest install at quit a later copy waits for, whatever the holder's lock file says.
    static constexpr platform::Duration longestInstall{300};
    // How often a copy beside a holder looks at the place again.
    static constexpr platform::Duration lookEvery{5};

    struct Claim;
    struct Terms;
    // Takes the place, or finds who holds it and hands it `asks` ("reopen" when there are none).
    static Claim claim(const std::filesystem::path& runtime, const std::filesystem::path& bundle,
                       const std::vector<std::string>& asks);
    static Claim claim(const std::filesystem::path& runtime, const std::filesystem::path& bundle,
                       const std::vector<std::string>& asks, const Terms& terms);

    struct Start;
    // A start's claim on the place of `bundle`, in the runtime folder of `env`, with what came of it
    // written to the application's log.
    static Start start(const platform::Environment& env, const std::filesystem::path& bundle,
                       const std::vector<std::string>& asks);

    // The hex text of the SHA-256 of the bundle's resolved path (links resolved, no trailing "/"), cut to
    // 32 characters so the socket's path fits its address.
    static std::string placeKey(const std::filesystem::path& bundle);

    ~OneCopy();
    OneCopy(OneCopy&& other) noexcept;
    OneCopy& operator=(OneCopy&&) = delete;
    OneCopy(const OneCopy&) = delete;

    // Whether this copy holds the place; one beside a holder doesn't, until it takes it.
    bool holds() const;
    // The listening socket, to wait on for newcomers (non-blocking); -1 while there is none.
    int listener() const;
    // Where this copy listens; empty while it doesn't.
    const std::filesystem::path& socketPath() const;
    // For the process's last moments, on any thread: removes the socket while this copy listens on it.
    std::function<void()> lastWords() const;
    // One newcomer's words, when one is waiting and it is this user's; its unknown words are left out. None
    // for no newcomer, another user, or a message too long. Waits up to `readLimit` for the message.
    std::optional<std::vector<std::string>> take();

    struct Hooks {
        // A newcomer's words, on the main loop.
        std::function<void(std::vector<std::string>)> onAsks;
        // A copy beside found a holder that took its asks: it is to quit.
        std::function<void()> onHandedOver;
    };
    // Hands each newcomer's words to `onAsks` on the main loop while this holder lives. Messages are read
    // as they come, never waited for, so a newcomer that says nothing holds up nothing; one that hasn't
    // hung up within `readLimit` (on `clock`) is dropped unheard. A copy beside a holder looks at the place
    // every `lookEvery`, the hand-over on `pool`: a free place it takes and listens on, a holder that
    // answers gets this copy's asks.
    void listen(platform::MainLoop& loop, platform::Clock& clock, platform::BackgroundPool& pool, Hooks hooks);

    // The loop has ended and an update goes in place now, for at most `bound`: newcomers are no longer
    // listened to, and wait for this copy within that bound rather than end it.
    void installing(platform::Duration bound);

    // The lock and socket of one copy, known only to its source file.
    struct State;

private:
    explicit OneCopy(std::shared_ptr<State> state) : state_(std::move(state)) {}

    // Shared with the watch and the looks, which outlive no copy: they hold it weakly.
    std::shared_ptr<State> state_;
};

struct OneCopy::Terms {
    // A holder that doesn't answer within `answer` is stuck, and has `end` to end on SIGTERM; one that
    // hung up without an answer has `letGo` to let go of the place. 0 looks once.
    platform::Duration answer = answerLimit;
    platform::Duration end = endLimit;
    platform::Duration letGo = letGoLimit;
    // The path of this program's file; empty for this process's own.
    std::filesystem::path program;
    // The bundle's identifier, which a holder of this app writes into the lock file; none when the
    // bundle has none.
    std::optional<std::string> identifier;
};

struct OneCopy::Claim {
    enum class Outcome {
        // The place was free: this copy holds it.
        took,
        // The copy of this app that held it didn't answer: this one ended it and holds the place.
        tookFromStuck,
        // The holder was ending (it hung up, or put an update in place) and let go: this copy holds it.
        tookFromEnding,
        // The holder took the asks, or is an older version that answers by hanging up: this copy ends.
        handedOver,
        // A copy of this app holds it, doesn't answer and couldn't be ended: this one runs beside it.
        besideStuck,
        // Something that isn't this app holds it, or something that can't be seen: this one runs beside it.
        besideStranger,
        // The place can't be used (no private folder, a lock file that can't be opened): run without it.
        unusable,
    };
    Outcome outcome = Outcome::unusable;
    // The place this copy holds or runs beside.
    std::optional<OneCopy> copy;
    // Who holds the place, or held it: the process that holds the lock when it can be found, else the one
    // that listened on the socket.
    std::optional<pid_t> other;
};

struct OneCopy::Start {
    // This copy holds the place, or runs beside its holder.
    std::optional<OneCopy> place;
    // Another copy holds it and took the asks: this one ends.
    bool quit = false;
};

}  // namespace velto::connect
