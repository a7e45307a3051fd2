/*
 * Checks that previewing a sound runs one player program at a time, and that nothing runs when the
 * file or the program won't do. A small shell script takes the program's place and writes a line
 * when it starts and when it is ended. The tests ask for one sound after another and read the
 * order of events from that log. A start happens on another thread, so a test has to wait for its
 * line before it goes on.
 */
#include "VeltoKit/inbox/SoundPreview.h"

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "Platform/notifications/SoundPlayer.h"
#include "tests/support/TempDir.h"

namespace velto::kit {
namespace {

// A player that logs its arguments when it starts and when it is ended, and otherwise plays forever.
struct PreviewRig {
    // Declared first because the paths below are built from it. Members go in reverse order, so
    // the player is destroyed before the directory and before the counter its callback uses.
    test::TempDir dir;
    std::filesystem::path log = dir.path() / "log";
    std::filesystem::path bundle = dir.path() / "Resources";
    int beeps = 0;
    std::unique_ptr<platform::SoundPlayer> player;

    // Without the program the player is still made, but its path leads to nothing.
    explicit PreviewRig(bool withProgram = true) {
        std::filesystem::create_directories(bundle);
        const auto program = dir.path() / "paplay";
        if (withProgram) {
            // The trap is set before the start line is written, so once a test has seen "start",
            // ending the script is sure to log "end". The sleep runs in the background because a
            // shell holds a trap back until its foreground command finishes, whereas wait is
            // interrupted at once. The temporary stream closes at the end of the statement, so the
            // script is complete before it is made executable.
            std::ofstream(program) << "#!/bin/sh\ntrap 'echo \"end $*\" >> " << log.string()
                                   << "; exit 0' TERM\necho \"start $*\" >> " << log.string()
                                   << "\nsleep 1000 & wait $!\n";
            ::chmod(program.c_str(), 0755);
        }
        player = std::make_unique<platform::SoundPlayer>(program.string(), platform::processEnvironment(),
                                                         [this] { ++beeps; });
    }
    void sound(const std::string& name, std::string_view head = "caff") {
        // The length of 4 is given because these bytes begin with a zero, at which a plain string
        // literal would end.
        std::ofstream(bundle / name, std::ios::binary) << head << std::string("\x00\x01\x00\x00", 4) << "desc";
    }
    std::string lines() const {
        std::ifstream in(log);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The player starts on a runner thread: wait for its line (bounded).
    bool logged(const std::string& line) const {
        // At most 1000 tries of 10 ms, so about ten seconds before the test gives up.
        for (int i = 0; i < 1000; ++i) {
            if (lines().find(line) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
};

TEST(SoundPreview, OnePlayerAtATimeAndSilenceForMissingFiles) {
    PreviewRig rig;
    rig.sound("Velto-bell.caf");
    rig.sound("Velto-kalimba.caf");
    SoundPreview preview(*rig.player);
    const std::string bell = "--volume=65536 " + (rig.bundle / "Velto-bell.caf").string();
    const std::string kalimba = "--volume=65536 " + (rig.bundle / "Velto-kalimba.caf").string();

    preview.play(NotifySound::bell, rig.bundle);
    ASSERT_TRUE(rig.logged("start " + bell));
    preview.play(NotifySound::kalimba, rig.bundle);
    ASSERT_TRUE(rig.logged("start " + kalimba));
    // The first player was gone before the second began.
    EXPECT_EQ(rig.lines(), "start " + bell + "\nend " + bell + "\nstart " + kalimba + "\n");

    preview.play(NotifySound::chimes, rig.bundle);  // no such file: the running one stops, nothing plays
    // Read without waiting: the old player must already have ended and logged when play returns.
    EXPECT_EQ(rig.lines(), "start " + bell + "\nend " + bell + "\nstart " + kalimba + "\nend " + kalimba + "\n");
    preview.play(NotifySound::system, rig.bundle);
    preview.play(NotifySound::none, rig.bundle);
    // One beep for the system sound and the silent choice together, and none from the missing file
    // before them.
    EXPECT_EQ(rig.beeps, 1);
}

TEST(SoundPreview, NoPlayerWithoutTheProgramOrForAFileThatIsNoCaf) {
    {
        PreviewRig rig;
        // The name ends in .caf but the content starts with "RIFF", so the refusal has to come
        // from looking inside the file.
        rig.sound("Velto-bell.caf", "RIFF");
        EXPECT_FALSE(rig.player->play(rig.bundle / "Velto-bell.caf"));
        EXPECT_FALSE(rig.player->play(rig.bundle / "missing.caf"));
    }
    PreviewRig rig(false);
    rig.sound("Velto-bell.caf");
    EXPECT_FALSE(rig.player->play(rig.bundle / "Velto-bell.caf"));
    SoundPreview(*rig.player).play(NotifySound::bell, rig.bundle);
    // The log is created by the script, so its absence shows that nothing was started.
    EXPECT_FALSE(std::filesystem::exists(rig.log));
}

}  // namespace
}  // namespace velto::kit
