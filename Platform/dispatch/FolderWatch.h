#pragma once
// Watches one folder (not its subfolders) with inotify; events arrive on the main loop.

#include <filesystem>
#include <functional>
#include <memory>

#include "Platform/foundation/Result.h"

namespace velto::platform {

class MainLoop;

// Main loop only: open, use and destroy it on the loop's thread.
class FolderWatch {
public:
    // `onChange` runs once for each batch of events on entries of the folder: create, delete, modify,
    // close after write, rename in and out, attribute changes. `onGone` runs once when the folder itself
    // is removed, moved away or unmounted; the watch is closed after it. Either callback may destroy the
    // watch. Fails when the path is missing or is not a folder.
    static Result<std::unique_ptr<FolderWatch>> open(MainLoop& loop, const std::filesystem::path& folder,
                                                     std::function<void()> onChange, std::function<void()> onGone);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Stops watching; no callback runs after this.
    void close();
    bool isOpen() const;
    const std::filesystem::path& folder() const { return folder_; }

    struct Impl;

private:
    FolderWatch(std::filesystem::path folder, std::shared_ptr<Impl> impl);
    std::filesystem::path folder_;
    std::shared_ptr<Impl> impl_;
};

}  // namespace velto::platform
