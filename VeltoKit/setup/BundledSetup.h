#pragma once
// Helpers for an application that carries the set-up tool in its bundle: where it lies, its arguments,
// the files a run leaves in the connect folder, what is installed, the reading of its output and the
// verdict of a finished run. The host starts the process with its own runner.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/foundation/VeltoPlaces.h"
#include "Platform/foundation/LineReader.h"
#include "VeltoKit/setup/SetupProgress.h"

namespace velto::kit::setup {

struct BundledSetup {
    enum class Installed { none, helper, hub };

    // One line of the tool's output.
    struct Line {
        std::optional<std::string> say;
        std::optional<bool> done;
        std::optional<std::string> text;

        static std::vector<Line> lines(std::string_view text);
        static Line read(const platform::json::Obj& o);
        bool operator==(const Line&) const = default;
    };
    using LineReader = platform::LineReader<Line>;

    struct Ending {
        bool ok = false;
        std::string text;
        bool operator==(const Ending&) const = default;
    };

    static constexpr platform::Duration limit{1200};
    static constexpr std::string_view alreadyRunning = "Velto is already running on this computer.";
    static constexpr std::string_view couldNotStart =
        "Setting up couldn't start. Reinstall Velto from the download, then try again.";
    static constexpr std::string_view stoppedQuietly =
        "Setting up stopped before it finished. Make sure this computer is online, then try again.";
    static constexpr std::string_view tookTooLong =
        "Setting up took longer than 20 minutes, so it was stopped. Make sure this computer is online, then try again.";
    static constexpr std::string_view ready = "Your Velto is ready. Opening it";

    // The tool in the bundle's resources folder, when it is an executable file.
    static std::optional<std::filesystem::path> launcher(const std::optional<std::filesystem::path>& resources);
    static std::vector<std::string> arguments(const VeltoPlaces& places) { return places.setupArguments(); }
    static std::filesystem::path stateFile(const VeltoPlaces& places);
    static std::filesystem::path logFile(const VeltoPlaces& places);
    static std::filesystem::path updateLogFile(const VeltoPlaces& places);
    static Installed installed(const VeltoPlaces& places, const std::function<bool(const std::string&)>& exists);
    static std::vector<Line> lines(std::string_view text) { return Line::lines(text); }
    static Ending ending(int32_t status, bool timedOut, int32_t couldNotStartStatus, const std::vector<Line>& lines);

    // The bytes of "setup.json": sorted keys, never empty.
    static std::string record(SetupProgress::Stage stage, std::optional<std::string_view> text,
                              std::optional<std::string_view> error, platform::Date at, int32_t pid);
    // Stores the bytes atomically (folders made private); empty bytes are refused and the old file kept.
    static platform::Result<platform::Done> write(std::string_view bytes, const std::filesystem::path& file);
    // The log, open for appending after this run's header line; none when it can't be made or opened.
    static std::optional<std::ofstream> openLog(const std::filesystem::path& file, std::string_view command,
                                                platform::Date now);
    static std::optional<std::string> releaseVersion(const std::filesystem::path& folder);
    // Whether the carried release is newer than the installed one.
    static bool behind(const std::filesystem::path& carried, const VeltoPlaces& places, Installed installed);
};

}  // namespace velto::kit::setup
