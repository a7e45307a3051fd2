/*
 * Turns a chosen sound into at most one call on the player, after stopping whatever it still
 * plays.
 */
#include "VeltoKit/inbox/SoundPreview.h"

#include "Platform/notifications/SoundPlayer.h"

namespace velto::kit {

void SoundPreview::play(NotifySound sound, const std::filesystem::path& resources) {
    player_.stop();
    if (sound.value() == NotifySound::none) return;
    if (sound.value() == NotifySound::system) {
        player_.beep();
        return;
    }
    // Silence and the default have returned, so there is a name to read.
    const auto file = resources / *sound.fileName();
    // With the error code, a failed lookup ends in no sound instead of an exception.
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return;
    player_.play(file);
}

}  // namespace velto::kit
