#pragma once
// Plays a sound the way an alert would, for a settings screen: one at a time, the last one stopping the
// one before. Calls must come from one thread at a time.

#include <filesystem>

#include "VeltoKit/inbox/NotifySound.h"

namespace velto::platform {
class SoundPlayer;
}

namespace velto::kit {

class SoundPreview {
public:
    explicit SoundPreview(platform::SoundPlayer& player) : player_(player) {}

    // Stops the running preview; silence plays nothing more, the default beeps, any other sound plays
    // "Velto-<text>.caf" from `resources` when it is there and playable, else nothing.
    void play(NotifySound sound, const std::filesystem::path& resources);

private:
    platform::SoundPlayer& player_;
};

}  // namespace velto::kit
