#pragma once
// One copy of the application per place: the first copy started from a bundle path holds a lock file and
// listens on a socket in the user's private runtime folder, both named from the SHA-256 of the bundle's
// resolved path. A later copy from the same place hands over its asks and quits once the holder answers
// (same user only); a copy from another path keeps running. A holder that hangs up without an answer is
// ending: the later copy takes the place once it comes free. A start is taken only from another copy of
// this program; from anything else it asks for the welcome window. A holder whose socket doesn't answer
// within `answerLimit` is stuck: the later copy ends it and takes its place, when the process that holds
// the lock runs this program, the file at this program's path or the one that was there before (whoever
// listened on the socket may be gone by then). A copy that can't end the holder runs beside it and takes
// the place once it comes free.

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
    // How long a stuck holder has to end on SIGTERM before it is killed.
    static constexpr platform::Duration endLimit{3};
    // How long a holder that hung up without an answer has to let go of the place. An ending copy lets go
    // right after it hangs up; one that keeps the place is an older version, which answers by hanging up.
    static constexpr platform::Duration letGoLimit{1};
    // How often a copy beside a holder it couldn't end looks whether the place came free: one lock call,
    // rare enough not to keep an idle app awake, soon enough that the next start after the holder's end
    // rarely comes first.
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

    // Whether this copy holds the place; one beside a holder it couldn't end doesn't, until it comes free.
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
    // Hands each newcomer's words to `onAsks` on the main loop while this holder lives. Messages are read
    // as they come, never waited for, so a newcomer that says nothing holds up nothing; one that hasn't
    // hung up within `readLimit` (on `clock`) is dropped unheard. A copy beside a holder looks at the lock
    // every `lookEvery` and, once it comes free, takes the place and listens.
    void listen(platform::MainLoop& loop, platform::Clock& clock, std::function<void(std::vector<std::string>)> onAsks);

    // The lock and socket of one copy, known only to its source file.
    struct State;

private:
    explicit OneCopy(std::shared_ptr<State> state) : state_(std::move(state)) {}

    // Shared with the watch and the looks, which outlive no copy: they hold it weakly.
    std::shared_ptr<State> state_;
};

struct OneCopy::Terms {
    // A holder that doesn't answer within `answer` is stuck, and has `end` to end on SIGTERM; one that
    // hung up without an answer has `letGo` to let go of the place.
    platform::Duration answer = answerLimit;
    platform::Duration end = endLimit;
    platform::Duration letGo = letGoLimit;
    // The path of this program's file; empty for this process's own.
    std::filesystem::path program;
};

struct OneCopy::Claim {
    // This copy holds the place.
    std::optional<OneCopy> held;
    // This copy runs beside a holder that it couldn't end or that isn't this program, and takes the place
    // once it comes free (once listening).
    std::optional<OneCopy> beside;
    // Who holds the place, or held it: the process that holds the lock when it can be found, else the one
    // that listened on the socket.
    std::optional<pid_t> other;
    // The copy that held the place didn't answer: this one ended it and holds the place (`held`), or
    // couldn't end it and runs beside it.
    bool unanswered = false;
    // The holder hung up without an answer and let go of the place, which this copy took.
    bool letGo = false;
    // What holds the place isn't this program, or can't be seen.
    bool stranger = false;
    // The place can't be used (no runtime folder, a lock file that can't be opened): run without it.
    bool unusable = false;
};

struct OneCopy::Start {
    // This copy holds the place, or runs beside its holder until it comes free.
    std::optional<OneCopy> place;
    // Another copy holds it and took the asks: this one ends.
    bool quit = false;
};

}  // namespace velto::connect
