// Saves a changing unsent store in a loop until killed: argv[1] the folder, argv[2] the first round.
// After each finished save it writes the round's number and a line feed to standard output.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/VeltoKit/chat/UnsentRounds.h"
#include "VeltoKit/chat/FileUnsentStore.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    velto::kit::UnsentFiles store(argv[1], [] { return velto::platform::Date{}; });
    (void)store.load();
    for (long i = std::atol(argv[2]);; ++i) {
        if (!store.save(velto::test::unsentRound(i))) return 1;
        const std::string line = std::to_string(i) + "\n";
        if (::write(1, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 1;
    }
}
