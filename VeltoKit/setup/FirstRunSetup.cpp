/*
 * Supplies the first run's fixed words and the paths where set-up state may lie. The texts are
 * constants in the header; stageWords picks one for a stage, and allWords gathers texts from here,
 * the join sheet, the guide and the test chat into one list built on first use.
 */
#include "VeltoKit/setup/FirstRunSetup.h"

#include "VeltoKit/setup/FirstRunGuide.h"
#include "VeltoKit/setup/FirstRunTest.h"

namespace velto::kit::setup {

const std::string& FirstRunSetup::startLink() {
    static const std::string link = "velto-connect://start";
    return link;
}

const std::vector<std::string_view>& FirstRunSetup::JoinSheet::all() {
    static const std::vector<std::string_view> texts{title,    addressLabel, addressLine, codeLabel, codeLine,
                                                     whereToFind, connect,   cancel,      connected, reopen};
    return texts;
}

std::string_view FirstRunSetup::stageWords(SetupProgress::Stage stage) {
    switch (stage) {
    case SetupProgress::Stage::starting: return "Getting started";
    case SetupProgress::Stage::installing: return "Setting up your Velto on this Mac";
    case SetupProgress::Stage::done: return "Your Velto is ready. Opening it";
    case SetupProgress::Stage::failed: return failedFallback;
    }
    // Reached by a value the switch has no case for, such as one made by a cast; it then reads as
    // a failure.
    return failedFallback;
}

std::vector<std::filesystem::path> FirstRunSetup::stateFiles(const VeltoPlaces& places,
                                                             const std::filesystem::path& home) {
    // Normalising works on the text alone, so a/./b equals a/b, but a link to the same file still
    // gives a second path.
    auto first = (std::filesystem::path(places.connect) / "setup.json").lexically_normal();
    auto second = (home / ".velto/Connect/setup.json").lexically_normal();
    if (first == second) return {first};
    return {first, second};
}

const std::vector<std::string>& FirstRunSetup::allWords() {
    static const std::vector<std::string> words = [] {
        std::vector<std::string> out;
        for (auto text : {title, sentence, start, connectExisting, tryAgain, setupMissing, setupWontStart, slow,
                          failedFallback})
            out.emplace_back(text);
        // JoinSheet::title is the same text as connectExisting, so the list holds it twice;
        // entries aren't unique.
        for (auto text : JoinSheet::all()) out.emplace_back(text);
        // The failed stage is left out because its words are failedFallback, already added above.
        for (auto stage : {SetupProgress::Stage::starting, SetupProgress::Stage::installing, SetupProgress::Stage::done})
            out.emplace_back(stageWords(stage));
        for (auto step : FirstRunGuide::allCases) {
            out.emplace_back(step.title());
            out.emplace_back(step.line());
            out.push_back(step.stepWords());
        }
        out.emplace_back(FirstRunGuide::providersReadyLine);
        out.emplace_back(FirstRunTest::prompt);
        return out;
    }();
    return words;
}

}  // namespace velto::kit::setup
