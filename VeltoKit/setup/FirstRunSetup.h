#pragma once
// The words of the first run's welcome, set-up and join screens, the set-up stages and the safe failure.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VeltoKit/connection/NotConnectedYet.h"
#include "VeltoKit/foundation/VeltoPlaces.h"
#include "VeltoKit/setup/SetupProgress.h"

namespace velto::kit::setup {

struct FirstRunSetup {
    static constexpr std::string_view title = "Welcome to Velto";
    static constexpr std::string_view sentence = NotConnectedYet::sentenceHere;
    static constexpr std::string_view start = "Set up Velto on this Mac";
    static constexpr std::string_view connectExisting = NotConnectedYet::haveAddress;
    static constexpr std::string_view tryAgain = NotConnectedYet::SavedHubWords::tryAgain;
    static constexpr std::string_view setupMissing = "Setup files are missing. Reinstall Velto from the download.";
    static constexpr std::string_view setupWontStart =
        "Setup could not start. Reinstall Velto from the download, then try again.";
    static constexpr std::string_view slow = "This is taking longer than usual. You can keep waiting, or try again.";
    static constexpr std::string_view failedFallback = "Setting up your Velto didn't finish.";

    static const std::string& startLink();

    struct JoinSheet {
        static constexpr std::string_view title = connectExisting;
        static constexpr std::string_view addressLabel = NotConnectedYet::JoinWords::addressLabel;
        static constexpr std::string_view addressLine = "The web address of the Velto you are connecting to.";
        static constexpr std::string_view addressPrompt = "https://velto.example.com";
        static constexpr std::string_view codeLabel = NotConnectedYet::JoinWords::codeLabel;
        static constexpr std::string_view codeLine = "The one-time code shown next to it.";
        static constexpr std::string_view whereToFind = "On that Velto, open Devices \u203A Add a device.";
        static constexpr std::string_view connect = "Connect";
        static constexpr std::string_view cancel = "Cancel";
        static constexpr std::string_view connected = "Connected. Reopen Velto to finish.";
        static constexpr std::string_view reopen = "Reopen Velto";
        static const std::vector<std::string_view>& all();
    };

    static std::string_view buttonTitle(bool afterProblem) { return afterProblem ? tryAgain : start; }
    static std::string_view stageWords(SetupProgress::Stage stage);
    // One short, plain sentence made from a raw failure text, or the fallback.
    static std::string safeFailure(std::optional<std::string_view> text);
    // The connect folder's "setup.json", and the home folder's ".velto/Connect/setup.json" when that is
    // another file.
    static std::vector<std::filesystem::path> stateFiles(const VeltoPlaces& places, const std::filesystem::path& home);
    // Every fixed text of the first run, the test prompt last.
    static const std::vector<std::string>& allWords();
};

}  // namespace velto::kit::setup
