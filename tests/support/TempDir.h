#pragma once
// A private temporary folder for one test, removed with everything in it afterwards.

#include <filesystem>
#include <string>
#include <string_view>

namespace velto::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view rel) const { return path_ / rel; }

    // Writes a file (making its folders); mode 0755 when executable.
    std::filesystem::path write(std::string_view rel, std::string_view contents, bool executable = false) const;
    std::string read(std::string_view rel) const;

private:
    std::filesystem::path path_;
};

// Whole contents of a file; empty when it can't be read.
std::string readWholeFile(const std::filesystem::path& p);

// The build and source folders (VELTO_BINARY_DIR / VELTO_SOURCE_DIR override them).
std::filesystem::path binaryDir();
std::filesystem::path sourceDir();

}  // namespace velto::test
