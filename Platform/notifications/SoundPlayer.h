#pragma once
// Plays one sound file at a time through a player program (here `paplay`, which reads CAF files),
// stopped by ending its process group; the system's alert beep is given by the caller.
// Any thread: guarded by its mutex.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "Platform/foundation/Environment.h"
#include "Platform/foundation/ThreadAnnotations.h"

namespace velto::platform {

class RunControl;

class SoundPlayer {
public:
    // `program` is run by this path; `beep` plays the system's alert sound (nothing when empty).
    SoundPlayer(std::string program, Environment environment, std::function<void()> beep = {});
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // Stops the sound that plays, then starts this one at full volume; false (and silence) without the
    // program or for a file that isn't a CAF file.
    bool play(const std::filesystem::path& file);
    // Ends the sound that plays and waits (at most a few seconds) until its player has gone.
    void stop();
    void beep();

private:
    struct Playing;
    std::string program_;
    Environment environment_;
    std::function<void()> beep_;
    Mutex lock_;
    std::shared_ptr<Playing> playing_ GUARDED_BY(lock_);
};

}  // namespace velto::platform
