/*
 * These are plain values that the ProjectWorkspace constructor fills once, with equality
 * throughout so two pages can be compared. Shelves, instructions and computers each hold a Knowing
 * that starts as loading. Progress is none until there is a checklist, and chats and routines come
 * from plain lists with no such state. Short lists travel with their full counts, so a view can
 * tell what was left out.
 */
#pragma once
// A project's workspace page as one value: progress, a board of the plan's steps, a glance at what
// matters now, pictures and files, the latest chats, the first lines of the instructions, the routines
// and where the copies are kept. Each part says on its own whether it is loading, known or failed.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "VeltoKit/inbox/ItemOwner.h"
#include "VeltoKit/projects/PlanPage.h"
#include "VeltoKit/projects/ProjectChecklist.h"
#include "VeltoKit/projects/ProjectFiles.h"
#include "VeltoKit/projects/ProjectInstructions.h"
#include "VeltoKit/plans/ProjectCopies.h"
#include "VeltoKit/routines/Routine.h"

namespace velto::kit {

// A state with its reason. The constructor is private, so values start from the four factories,
// and loading or known can't be made with a reason.
class Knowing {
public:
    // Here unknown stands for a computer that does not answer, failed for a read that went wrong;
    // keep them apart, as their fallback words differ.
    enum class Case { loading, known, unknown, failed };
    static Knowing loading() { return Knowing(Case::loading, {}); }
    static Knowing known() { return Knowing(Case::known, {}); }
    static Knowing unknown(std::string why) { return Knowing(Case::unknown, std::move(why)); }
    static Knowing failed(std::string why) { return Knowing(Case::failed, std::move(why)); }

    Case kind() const { return case_; }
    const std::string& why() const { return why_; }  // empty for loading and known
    bool isKnown() const { return case_ == Case::known; }
    // The reason counts too: two failures with different words are not equal.
    bool operator==(const Knowing&) const = default;

private:
    Knowing(Case c, std::string why) : case_(c), why_(std::move(why)) {}
    Case case_;
    std::string why_;
};

struct ProjectWorkspace {
    // Caps the cards in a board column and in the glance alike; the column counts are not capped.
    static constexpr int64_t boardCards = 3;
    static constexpr int64_t imageStrip = 6;
    static constexpr int64_t recentFiles = 4;
    static constexpr int64_t recentChats = 4;
    // Counts lines with text in them, not lines of the file.
    static constexpr int64_t instructionLines = 6;

    struct StateCount {
        std::string word;
        int64_t count = 0;
        PlanState state = PlanState::todo();
        bool operator==(const StateCount&) const = default;
    };

    struct Progress {
        // The steps that share one part name. The constructor makes a part just when it has a step
        // to count, so total is at least 1 there.
        struct Part {
            std::string name;
            int64_t done = 0;
            int64_t total = 0;
            double fraction() const;
            bool operator==(const Part&) const = default;
        };
        int64_t done = 0, total = 0, working = 0, review = 0, todo = 0, problems = 0;
        int64_t ideas = 0;
        std::vector<Part> parts;

        double fraction() const;
        // Whole numbers, cut, at most 100: 29 of 100 is 29.
        int64_t percent() const;
        // "3 of 8 steps done".
        std::string text() const;
        // Needed besides checking that progress is set, since a checklist can be read and hold no
        // steps.
        bool hasSteps() const { return total > 0; }
        std::vector<StateCount> states() const;
        std::vector<StateCount> barParts() const;
        bool operator==(const Progress&) const = default;
    };

    // As built by the constructor, asking and live are not both true, and liveLine is left none
    // unless live is.
    struct Card {
        std::string id;
        std::string title;
        std::optional<std::string> owner;  // the bot's shown name
        PlanState state = PlanState::todo();
        bool asking = false;
        // Holds the owner of whatever sort, while `owner` above is set for bots alone.
        ItemOwner who = ItemOwner::nobody();
        std::optional<std::string> blocked;
        bool live = false;
        std::optional<std::string> liveLine;
        PlanKind kind = PlanKind::step();
        bool operator==(const Card&) const = default;
    };

    // The count may exceed the cards: seven steps give a count of 7 and three cards.
    struct Column {
        PlanState state = PlanState::todo();
        int64_t count = 0;
        std::vector<Card> cards;
        // "To do", "Working", "Waiting on you", "Done".
        std::string_view title() const;
        bool operator==(const Column&) const = default;
    };

    struct Shelf {
        Knowing knowing = Knowing::loading();
        std::vector<ProjectFile> files;
        // For the pictures, those found in the list; for the files, the total the list itself
        // reports, which need not match the entries it holds.
        int64_t total = 0;
        bool truncated = false;
        // A shelf still loading or failed is not called empty. It looks at the files shown, so a
        // picture shelf made with room for 0 is empty even when its total is 10.
        bool isEmpty() const { return knowing.isKnown() && files.empty(); }
        bool operator==(const Shelf&) const = default;
    };

    // `bot` is the name to show, `who` the identity behind it; names need not be unique.
    struct ChatLine {
        std::string id;
        std::string title;
        std::string bot;
        StatusWord status = StatusWord::resting;
        platform::Date updatedAt;
        BotID who = BotID::claude();
        bool operator==(const ChatLine&) const = default;
    };

    // The lines come from a single file, while fileNames lists all that were found.
    struct InstructionsGlance {
        Knowing knowing = Knowing::loading();
        std::vector<std::string> lines;
        std::vector<std::string> fileNames;
        bool hasFile() const { return !fileNames.empty(); }
        bool operator==(const InstructionsGlance&) const = default;
    };

    // `on` is at most `total`, and `next` is the earliest run among routines that are on and have
    // a time; none if there is no such run.
    struct Routines {
        struct Next {
            std::string name;
            platform::Date at;
            bool operator==(const Next&) const = default;
        };
        int64_t total = 0;
        int64_t on = 0;
        std::optional<Next> next;
        bool operator==(const Routines&) const = default;
    };

    // The line is filled on failure too, with the reason in it, and stays empty while loading.
    struct Computers {
        Knowing knowing = Knowing::loading();
        std::string line;
        std::vector<std::string> away;
        bool conflicts = false;
        bool operator==(const Computers&) const = default;
    };

    std::string project;
    std::optional<Progress> progress;
    std::vector<Column> board;
    std::vector<Card> glance;
    std::string glanceTitle;
    Shelf images;
    Shelf files;
    // None means not known, which differs from 0, a folder that was read and has no files.
    std::optional<int64_t> fileCount;
    std::optional<int64_t> imageCount;
    std::vector<ChatLine> chats;
    // All chats of the project, where `chats` holds at most four.
    int64_t chatCount = 0;
    InstructionsGlance instructions;
    Routines routines;
    Computers computers;

    // A none read without a problem text has not answered yet; a problem text means it failed. A
    // negative `imagesShown` shows none.
    ProjectWorkspace(const std::string& project, const std::optional<ProjectChecklist>& checklist,
                     const std::optional<ProjectFilesList>& files, const std::optional<std::string>& filesProblem,
                     const std::vector<ChatTask>& chats, const std::function<std::string(const BotID&)>& botName,
                     const std::optional<ProjectInstructions>& instructions, const std::vector<Routine>& routines,
                     const std::optional<ProjectCopies>& copies, const std::optional<std::string>& copiesProblem,
                     const std::optional<std::string>& instructionsProblem, int64_t imagesShown, platform::Date now);

    static Knowing knowing(const std::optional<ProjectFilesList>& files, const std::optional<std::string>& problem);
    // Reads nothing from the page, so it works on any list of files, not just the few on a shelf.
    static std::vector<ProjectFile> filter(const std::vector<ProjectFile>& files, ProjectFileFilter kind,
                                           std::string_view search);
    // Compares all members, so a new field takes part by itself if its type has equality.
    bool operator==(const ProjectWorkspace&) const = default;
};

}  // namespace velto::kit
