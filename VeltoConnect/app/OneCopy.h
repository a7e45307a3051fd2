#pragma once
// One copy of the application per place: the first copy started from a bundle path holds a lock file and
// listens on a socket in the user's private runtime folder, both named from the SHA-256 of the bundle's
// resolved path. A later copy from the same place finds the holder's process id from the socket (same
// user only), hands over its asks and quits; a copy from another path keeps running. A start is taken
// only from another copy of this program; from anything else it asks for the welcome window. A holder whose
// socket doesn't answer within `answerLimit` is stuck: the later copy ends it and takes its place, when the
// process that holds the lock runs this program (whoever listened on the socket may be gone by then).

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

    struct Claim;
    // Takes the place, or finds who holds it and hands it `asks` ("reopen" when there are none); a holder
    // that doesn't answer within `answer` is stuck, and has `end` to end on SIGTERM.
    static Claim claim(const std::filesystem::path& runtime, const std::filesystem::path& bundle,
                       const std::vector<std::string>& asks, platform::Duration answer = answerLimit,
                       platform::Duration end = endLimit);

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

    // The listening socket, to wait on for newcomers (non-blocking).
    int listener() const { return socket_; }
    const std::filesystem::path& socketPath() const { return socketPath_; }
    // One newcomer's words, when one is waiting and it is this user's; its unknown words are left out. None
    // for no newcomer, another user, or a message too long. Waits up to `readLimit` for the message.
    std::optional<std::vector<std::string>> take();
    // Hands each newcomer's words to `onAsks` on the main loop while this holder lives. Messages are read
    // as they come, never waited for, so a newcomer that says nothing holds up nothing; one that hasn't
    // hung up within `readLimit` (on `clock`) is dropped unheard.
    void listen(platform::MainLoop& loop, platform::Clock& clock, std::function<void(std::vector<std::string>)> onAsks);

private:

    OneCopy(int lock, int socket, std::filesystem::path socketPath)
        : lock_(lock), socket_(socket), socketPath_(std::move(socketPath)) {}

    int lock_ = -1;
    int socket_ = -1;
    std::filesystem::path socketPath_;
    std::shared_ptr<void> listening_;
};

struct OneCopy::Claim {
    // This copy holds the place.
    std::optional<OneCopy> held;
    // Another copy holds it: its process id, when the socket or the lock told it.
    std::optional<pid_t> other;
    // The copy that held the place didn't answer: this one ended it and holds the place (`held`), or
    // couldn't end it and runs without the place.
    bool unanswered = false;
    // The place can't be used (no runtime folder, a lock file that can't be opened): run without it.
    bool unusable = false;
};

struct OneCopy::Start {
    // This copy holds the place.
    std::optional<OneCopy> place;
    // Another copy holds it and took the asks: this one ends.
    bool quit = false;
};

}  // namespace velto::connect
