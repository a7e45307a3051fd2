/*
 * Kills a saving process at random moments and checks that the folder still loads as one complete
 * state. The child saves numbered rounds and reports finished ones through a pipe, one number per
 * line. After the kill the test rebuilds the expected contents from the round number and compares
 * them, photo bytes included. The folder is kept across the runs, so later savers start on what a
 * killed one left.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>

#include "tests/support/TempDir.h"
#include "tests/VeltoKit/chat/UnsentRounds.h"
#include "VeltoKit/chat/FileUnsentStore.h"

namespace {

// Reads the saver's reports until `wanted` lines came (or the pipe ends); gives the last round.
long readRounds(int fd, int wanted, std::string& pending, long last) {
    // One read may bring several lines or half a line. More than the wanted number can therefore
    // be consumed, and an unfinished line stays in pending for the next call. A negative wanted
    // reads to the end of the pipe.
    int seen = 0;
    char buffer[256];
    while (wanted < 0 || seen < wanted) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(n));
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            last = std::stol(pending.substr(0, end));
            pending.erase(0, end + 1);
            ++seen;
        }
    }
    return last;
}

TEST(UnsentKill, AKilledSaveLeavesTheLastFinishedSaveOrTheNextWhole) {
    velto::test::TempDir dir;
    const auto folder = dir / "Unsent";
    // The fixed seed repeats the same sequence of kill points, though the exact moment of each
    // kill still varies.
    std::mt19937 random(42);
    long round = 1;
    for (int run = 0; run < 40; ++run) {
        SCOPED_TRACE(run);
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::dup2(pipeEnds[1], 1);
            ::close(pipeEnds[0]);
            const std::string first = std::to_string(round);
            ::execl(VELTO_UNSENT_SAVER, VELTO_UNSENT_SAVER, folder.c_str(), first.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(pipeEnds[1]);
        // Shared by both reads below, so a line cut in two by the first is completed by the
        // second.
        std::string pending;
        // Killed right after a random number of finished saves, so mostly in the middle of the next.
        long last = readRounds(pipeEnds[0], 1 + static_cast<int>(random() % 4), pending, -1);
        ASSERT_GE(last, round) << "the saver reported nothing";
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // Collects reports written before the kill but not yet read. This ends because the child
        // is dead and the parent has closed its own write end.
        last = readRounds(pipeEnds[0], -1, pending, last);
        ::close(pipeEnds[0]);
        // Shows that the child died by the signal and did not exit by itself, as it would with 127
        // after a failed exec.
        ASSERT_TRUE(WIFSIGNALED(status));

        velto::kit::UnsentFiles store(folder, [] { return velto::platform::Date{}; });
        const auto found = store.load();
        ASSERT_EQ(store.readState(), velto::kit::UnsentFiles::ReadState::ready);
        const bool lastSave = found == velto::test::unsentRound(last);
        // The next round may be complete on disk although the child was killed before it could
        // report it.
        const bool nextSave = found == velto::test::unsentRound(last + 1);
        EXPECT_TRUE(lastSave || nextSave) << "after round " << last;
        // Every photo it names is there, whole.
        auto checkPhotos = [](const std::vector<velto::kit::DraftPhoto>& photos, std::size_t expected) {
            EXPECT_EQ(photos.size(), expected);
            for (const auto& p : photos) EXPECT_EQ(p.jpeg, velto::test::roundPhotoBytes(p.id)) << p.id;
        };
        const auto expected = velto::test::unsentRound(nextSave ? last + 1 : last);
        for (const auto& [route, draft] : expected.drafts) checkPhotos(found.drafts.at(route).photos, draft.photos.size());
        for (std::size_t i = 0; i < expected.outbox.size() && i < found.outbox.size(); ++i)
            checkPhotos(found.outbox[i].photos, expected.outbox[i].photos.size());
        // The disk holds round last + 1 at most, so the next run starts beyond it: after last = 5
        // it may hold 5 or 6, and the saver goes on with 7.
        round = last + 2;
    }
}

}  // namespace
