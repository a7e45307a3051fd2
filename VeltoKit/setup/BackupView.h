#pragma once
// The hub's replies about exports: the backup folder with its saved exports, one export's result and
// an import's result or preview. The kit only reads them; times stay hub time texts.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/JsonFwd.h"

namespace velto::kit::setup {

struct BackupFile {
    std::string name;  // identity
    int64_t size = 0;
    std::string at;
    bool nightly = false;

    static BackupFile read(const platform::json::Obj& o);
    bool operator==(const BackupFile&) const = default;
};

struct BackupView {
    struct Last {
        std::string at;
        std::string name;
        bool ok = false;
        std::string detail;

        static Last read(const platform::json::Obj& o);
        bool operator==(const Last&) const = default;
    };

    std::string folder;  // empty while none has been picked
    int64_t keep = 0;
    bool nightly = false;
    bool includeProjects = false;
    std::string homeFolder;
    std::optional<Last> last;
    std::vector<BackupFile> files;  // newest first
    std::vector<std::string> included;
    std::vector<std::string> leftOut;
    bool ready = false;
    std::optional<std::string> why;

    static BackupView read(const platform::json::Obj& o);
    bool operator==(const BackupView&) const = default;
};

struct BackupExported {
    std::string detail;
    std::string archive;
    int64_t size = 0;

    static BackupExported read(const platform::json::Obj& o);
    bool operator==(const BackupExported&) const = default;
};

struct BackupImported {
    struct Home {
        bool included = false;
        std::vector<std::string> parts;
        bool projects = false;

        static Home read(const platform::json::Obj& o);
        bool operator==(const Home&) const = default;
    };

    std::string state;
    std::string detail;
    std::vector<std::string> lines;
    bool replaces = false;
    int64_t archiveFormat = 0;
    std::map<std::string, int64_t> counts;   // in the file, by "chats", "messages", "plan_items", ...
    std::map<std::string, int64_t> current;  // on this hub now
    std::string madeAt;
    int64_t size = 0;
    Home home;
    int64_t projects = 0;
    int64_t kept = 0;
    int64_t photos = 0;
    std::optional<std::string> safetyCopy;
    bool restarts = false;

    static BackupImported read(const platform::json::Obj& o);
    bool operator==(const BackupImported&) const = default;
};

}  // namespace velto::kit::setup
