#pragma once
// The application's login item, standing in for the service manager's main-application service: an XDG
// autostart entry that starts the application with "--at-login" when the user logs in.

#include <filesystem>
#include <string>

#include "Platform/foundation/Environment.h"
#include "Platform/foundation/Result.h"

namespace velto::platform {

class LoginItem {
public:
    // The platform's numbers, which the log shows.
    enum class Status { notRegistered = 0, enabled = 1, requiresApproval = 2, notFound = 3 };

    LoginItem(std::filesystem::path entry, std::filesystem::path program)
        : entry_(std::move(entry)), program_(std::move(program)) {}

    // "<id>.desktop" in the "autostart" folder of XDG_CONFIG_HOME (when absolute), else of ~/.config.
    static std::filesystem::path entryIn(const Environment& environment, const std::string& id);

    // No entry, or one the user hid: not registered. An entry that can't be read: not found.
    Status status() const;
    // Writes the entry (replaced whole); a program path a desktop entry can't hold is refused.
    Result<Done> registerItem();
    // Removes the entry; a missing one is fine.
    Result<Done> unregister();

    const std::filesystem::path& entry() const { return entry_; }

private:
    std::filesystem::path entry_;
    std::filesystem::path program_;
};

// The program as one quoted argument of a desktop entry's Exec line (quotes, "`", "$" and "\" escaped,
// "%" doubled, then the value's own escaping of "\").
std::string execArgument(const std::string& program);

}  // namespace velto::platform
