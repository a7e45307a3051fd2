#pragma once
// Opening folders and applications through the desktop, standing in for the platform's workspace:
// xdg-open for folders, an application's XDG desktop entry found by its id. The program starter is
// injectable so that tests record what would be opened. The opener's own end tells whether it worked:
// xdg-open exits 2 for a missing file and 3 when the desktop has no way to open it. Set up (answerOn)
// before use; after that it keeps no state, so any thread may ask and open.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/Environment.h"

namespace velto::platform {

class MainLoop;

class Workspace {
public:
    // Told, from any thread, the exit status of a program started (0..255, 128 + a signal).
    using Ended = std::function<void(int status)>;
    // Starts a program by its path without waiting for it; false when it could not be started.
    using Starter =
        std::function<bool(const std::string& program, const std::vector<std::string>& arguments, Ended ended)>;
    // Whether the desktop took what was asked: true once its opener ended with status 0.
    using Opened = std::function<void(bool opened)>;

    explicit Workspace(Environment environment = processEnvironment(), Starter start = {});
    static Workspace& shared();

    // The loop that `Opened` is told on. Until one is given, only a start that fails is told (at once).
    void answerOn(MainLoop& loop) { loop_ = &loop; }

    // Opens a folder or file with the desktop's opener; false when there is none or it couldn't start.
    // `opened` is told on the loop once the opener has ended, or at once when it couldn't start.
    bool open(const std::filesystem::path& item, Opened opened = {});
    // Opens a web address with the default browser (through the desktop's opener); only http and https
    // addresses are handed on.
    bool openURL(const std::string& address, Opened opened = {});
    // Shows the folder that holds the item. Unlike the platform's file viewer, the item itself can't be
    // selected here.
    bool reveal(const std::filesystem::path& item, Opened opened = {});
    // The desktop entry "<id>.desktop" in the "applications" folder of the user's or the system's data
    // folders; none when no such application is installed.
    std::optional<std::filesystem::path> application(const std::string& id) const;
    // Starts the application of a desktop entry (gtk-launch, else gio launch). The desktop offers no way
    // to start it behind the front window or to keep it out of recent lists.
    bool openApplication(const std::filesystem::path& entry, Opened opened = {});
    // Whether a process of this user runs a program inside a bundle with that identifier, read from the
    // programs of the processes under `proc`.
    bool isRunning(const std::string& bundleID) const;
    std::filesystem::path proc = "/proc";
    // The desktop's terminal emulator (x-terminal-emulator on the search path); none when there is none.
    std::optional<std::string> terminal() const;
    // Opens a terminal window that runs the script under /bin/zsh; false when there is no terminal or it
    // couldn't start. Bringing a terminal to the front has no stand-in here.
    bool openInTerminal(const std::filesystem::path& script);
    // Ends the application: the shell sets what that means.
    void quit();
    std::function<void()> onQuit;

private:
    std::optional<std::string> program(const std::string& name) const;
    bool start(const std::optional<std::string>& program, const std::vector<std::string>& arguments, Opened opened);

    Environment environment_;
    Starter start_;
    MainLoop* loop_ = nullptr;
};

}  // namespace velto::platform
