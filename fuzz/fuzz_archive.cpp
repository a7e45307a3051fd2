// Any bytes as a release archive, unpacked into a folder of a scratch folder that the target owns.

#include "fuzz/ArchiveFuzzInput.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path scratch = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "velto-fuzz-archive-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        return std::filesystem::path(pattern) / "scratch";
    }();
    auto broken = velto::fuzz::runArchiveInput(data, size, scratch);
    if (!broken.empty()) {
        std::fprintf(stderr, "archive: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
