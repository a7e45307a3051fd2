/*
 * Makes a uniquely named folder for a test, fills and reads files in it, deletes it at the end,
 * and finds the build and source folders.
 */
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace velto::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    // mkdtemp replaces the X's in place, so the pattern must be a writable string; canonical comes
    // after because it needs a folder that exists.
    std::string pattern = (fs::temp_directory_path() / "velto-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = fs::canonical(pattern);
}

TempDir::~TempDir() {
    // The error code keeps the filesystem calls from throwing out of the destructor.
    std::error_code ec;
    // Make everything writable first so that a test that took write bits away still cleans up.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec)) ::chmod(it->path().c_str(), 0700);
    }
    ::chmod(path_.c_str(), 0700);
    fs::remove_all(path_, ec);
}

fs::path TempDir::write(std::string_view rel, std::string_view contents, bool executable) const {
    fs::path p = path_ / rel;
    fs::create_directories(p.parent_path());
    {
        // The inner block closes the stream, so the bytes are written out before the mode is set
        // and the path returned.
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    }
    if (executable) fs::permissions(p, fs::perms(0755));
    return p;
}

std::string TempDir::read(std::string_view rel) const { return readWholeFile(path_ / rel); }

std::string readWholeFile(const fs::path& p) {
    // An unreadable file and an empty one both give an empty string.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

fs::path binaryDir() {
    const char* d = std::getenv("VELTO_BINARY_DIR");
    return fs::path(d ? d : VELTO_BINARY_DIR_DEFAULT);
}

fs::path sourceDir() {
    const char* d = std::getenv("VELTO_SOURCE_DIR");
    return fs::path(d ? d : VELTO_SOURCE_DIR_DEFAULT);
}

}  // namespace velto::test
