/*
 * Checks the single line that sums up a bot's last run, and the tidying of the note that a failure
 * line quotes. The line comes from the first rule that fits: stopped, failed, a question left
 * waiting, then counts of files, commands and steps.
 */
#include "VeltoKit/devices/RunLine.h"

#include <gtest/gtest.h>

namespace velto::kit {
namespace {

// Fills in what the line tests don't vary and numbers the steps s0, s1 and so on, so a case gives
// only their titles.
LastRun run(MessageStatus status, std::vector<std::string> files, int64_t fileCount, int64_t commands,
            std::vector<std::string> steps, std::optional<std::string> problem) {
    std::vector<LastRun::Step> done;
    for (size_t i = 0; i < steps.size(); ++i) done.push_back(LastRun::Step{"s" + std::to_string(i), steps[i]});
    return LastRun::make("r", std::move(status), std::nullopt, std::move(files), fileCount, commands, std::move(done),
                         std::move(problem));
}

TEST(RunLine, FirstRuleThatApplies) {
    struct Case {
        const char* name;
        LastRun run;
        // No value means there is no line at all. The flag inside is true for the failed rows and
        // the unanswered question, and false for the rest, stopped included.
        std::optional<RunLine> line;
    };
    const auto none = std::nullopt;
    // The file count decides and not the list of names: twelve files with one name reads "Edited
    // 12 files", and a name with a count of zero reports nothing. A failure note is tidied, while
    // a question is quoted with its blanks.
    std::vector<Case> cases{
        {"stopped, with a problem and files", run(MessageStatus::stopped(), {"a.swift"}, 1, 2, {}, "Why?"),
         RunLine{"Stopped", false}},
        {"failed, opening word, blanks and stops",
         run(MessageStatus::failed(), {}, 0, 0, {}, "  The disk is full...  "), RunLine{"Failed: the disk is full", true}},
        {"failed, other first word keeps its capital", run(MessageStatus::failed(), {}, 0, 0, {}, "Timeout while waiting."),
         RunLine{"Failed: Timeout while waiting", true}},
        {"failed without a note", run(MessageStatus::failed(), {"a"}, 1, 0, {}, none),
         RunLine{"Failed: it stopped before finishing", true}},
        {"failed with an empty note", run(MessageStatus::failed(), {}, 0, 0, {}, ""), RunLine{"Failed: ", true}},
        {"waiting with a question, not tidied", run(MessageStatus::waiting(), {"a"}, 1, 1, {}, "The port?  "),
         RunLine{"No answer to \u201CThe port?  \u201D", true}},
        {"done with an empty problem falls through", run(MessageStatus::done(), {}, 0, 1, {}, ""),
         RunLine{"Ran 1 command", false}},
        {"one file and three commands", run(MessageStatus::done(), {"Main.swift"}, 1, 3, {}, none),
         RunLine{"Edited Main.swift \u00B7 ran 3 commands", false}},
        {"no files, one command, two steps", run(MessageStatus::done(), {}, 0, 1, {"A", "B"}, none),
         RunLine{"Ran 1 command \u00B7 finished 2 steps", false}},
        {"more files than names, one step", run(MessageStatus::unknown("later"), {"a"}, 12, 0, {"Ship it"}, none),
         RunLine{"Edited 12 files \u00B7 finished \u201CShip it\u201D", false}},
        {"one step alone", run(MessageStatus::running(), {}, 0, 0, {"Ship it"}, none),
         RunLine{"Finished \u201CShip it\u201D", false}},
        {"a count of one without names", run(MessageStatus::done(), {}, 1, 0, {}, none), RunLine{"Edited 1 files", false}},
        {"nothing to report", run(MessageStatus::done(), {"a"}, 0, 0, {}, none), none},
        {"negative counts report nothing", run(MessageStatus::done(), {}, -2, -1, {}, none), none},
    };
    for (const auto& c : cases) EXPECT_EQ(line(c.run), c.line) << c.name;
}

TEST(RunLine, TidyNoteLowersOnlyAnOpeningWordsFirstLetter) {
    struct Case {
        const char* note;
        const char* tidied;
    };
    // Blanks at both ends go, a no-break space included, and so do closing stops; blanks inside
    // stay. The first letter is lowered only when the whole first word matches: "It's" and "There"
    // are lowered, but "Its", "Thermal" and "THE" stay as they are.
    std::vector<Case> cases{
        {"Couldn't reach the server.", "couldn't reach the server"},
        {"\n\tIt's gone.\u00A0", "it's gone"},
        {"Its  Data", "its  Data"},
        {"There", "there"},
        {"THE disk", "THE disk"},
        {"Thermal limit", "Thermal limit"},
        {"No.", "no"},
        {"...", ""},
        {"", ""},
        {"   ", ""},
        {"Écran vide.", "Écran vide"},
        {"Something\nbroke", "Something\nbroke"},
    };
    for (const auto& c : cases) EXPECT_EQ(tidyNote(c.note), c.tidied) << c.note;
}

}  // namespace
}  // namespace velto::kit
