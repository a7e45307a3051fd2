// Any bytes as a release archive, unpacked into a folder of a scratch folder that the target owns.

#include "fuzz/ArchiveFuzzInput.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path scratch = [] {
        // In memory where the machine has it: each run makes and removes a folder tree, which on a disk
        // costs the target most of its time.
        std::error_code ec;
        const std::filesystem::path memory = "/dev/shm";
        const auto under = std::filesystem::is_directory(memory, ec) && ::access(memory.c_str(), W_OK) == 0
                               ? memory
                               : std::filesystem::temp_directory_path();
        std::string pattern = (under / "velto-fuzz-archive-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        return std::filesystem::path(pattern) / "scratch";
    }();
    // Gone when the fuzzer ends its run, since memory holds it; kept after a broken promise, to look at.
    static const bool removedAtExit = [] {
        return std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(scratch.parent_path(), ec);
        }) == 0;
    }();
    (void)removedAtExit;
    auto broken = velto::fuzz::runArchiveInput(data, size, scratch);
    if (!broken.empty()) {
        std::fprintf(stderr, "archive: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
