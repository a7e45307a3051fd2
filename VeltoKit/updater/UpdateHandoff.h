#pragma once
// How an application of the system announces a release it installed: "update-handoff.json" in the
// connect folder, {version, manifestURL}. The file's atomic rename into place is the notification;
// watchers of the folder learn of it from that.

#include <filesystem>
#include <optional>
#include <string>

namespace velto::kit {

class UpdateHandoff {
public:
    struct Note {
        std::string version;
        std::string manifestURL;
        bool operator==(const Note&) const = default;
    };

    static constexpr const char* fileName = "update-handoff.json";

    explicit UpdateHandoff(std::filesystem::path file) : file_(std::move(file)) {}
    // In the connect folder of the places in use.
    static std::filesystem::path standardFile();

    const std::filesystem::path& file() const { return file_; }
    bool operator==(const UpdateHandoff&) const = default;

    // Makes the folder when missing; false leaves any earlier file as it was.
    bool write(const Note& note) const;
    // None for a missing, unreadable or undecodable file, or a version that is no release version.
    std::optional<Note> read() const;
    void clear() const;
    // The note while it is newer than `installed`; a readable note that isn't newer is deleted.
    std::optional<Note> pending(const std::optional<std::string>& installed) const;
    // Writes the note; the rename into place tells the watchers.
    bool announce(const std::string& version, const std::string& manifestURL) const;

private:
    std::filesystem::path file_;
};

}  // namespace velto::kit
