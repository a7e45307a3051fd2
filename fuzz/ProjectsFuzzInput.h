/*
 * Takes one input through two passes. The first decodes the bytes twice as each reply type and
 * compares the two results through readsAlike; the second decodes some of those types once more
 * and checks the words, counts and written forms derived from them. The blocks of the second pass
 * don't depend on each other: a type that doesn't decode skips its block, and one input may enter
 * several. A failed check returns its message at once, so later checks run only when the earlier
 * ones held. Nothing is kept here between calls, and the one date used is fixed.
 */
#pragma once
// How a fuzz input drives the readers of a project's hub replies, shared by the records fuzz target and the
// test that replays the inputs kept for it: the bytes are read as every project reply, and what reads is
// read again (the same record), summed up and worded as screens do (valid UTF-8, nothing lost), and the
// records that are also written read back as they were. A status snapshot's projects are put under their
// categories.

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/chat/ProjectNow.h"
#include "VeltoKit/projects/ProjectAdd.h"
#include "VeltoKit/projects/ProjectFiles.h"
#include "VeltoKit/projects/ProjectHiding.h"
#include "VeltoKit/projects/ProjectInstructions.h"
#include "VeltoKit/projects/ProjectList.h"
#include "VeltoKit/projects/ProjectLocations.h"
#include "VeltoKit/projects/ProjectProfile.h"
#include "VeltoKit/projects/Review.h"
#include "VeltoKit/projects/ReviewCard.h"
#include "VeltoKit/plans/ProjectCopies.h"
#include "VeltoKit/status/Status.h"
#include "fuzz/JsonDocument.h"

namespace velto::fuzz {

namespace projects_detail {

// Empty when the bytes read the same way twice (or not at all).
template <class T>
std::string readsAlike(std::string_view bytes, const char* what) {
    auto once = platform::json::decode<T>(bytes);
    auto twice = platform::json::decode<T>(bytes);
    // Comparing ok() first matters: value() is reached only when both reads succeeded, so a
    // refused read is never opened. One success beside one refusal counts as a difference too. T
    // needs an operator== that covers its fields, since a field it leaves out could differ
    // unnoticed.
    if (once.ok() != twice.ok() || (once.ok() && !(once.value() == twice.value())))
        return std::string("the same bytes read as another ") + what;
    return {};
}

}  // namespace projects_detail

// The first broken promise, or empty.
inline std::string runProjectsInput(const std::uint8_t* data, std::size_t size) {
    namespace json = platform::json;
    using projects_detail::readsAlike;
    // A view of the caller's buffer, not a copy, so the buffer has to outlive the call.
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Every reply here reads JSON only.
    if (!parsesAsJson(bytes)) return {};
    // The whole list is built before the loop looks at its first string, so every type is decoded
    // twice even when an early one fails; the message returned is the earliest in list order. A
    // new reply type needs an entry here to be compared.
    for (const std::string& broken :
         {readsAlike<kit::ProjectCategories>(bytes, "categories"), readsAlike<kit::ProjectAddAnswer>(bytes, "answer"),
          readsAlike<kit::ProjectCopiesList>(bytes, "copies list"), readsAlike<kit::ProjectFilesList>(bytes, "files list"),
          readsAlike<kit::ProjectFilePreview>(bytes, "preview"), readsAlike<kit::ProjectInstructions>(bytes, "instructions"),
          readsAlike<kit::InstructionsEdit>(bytes, "edit"), readsAlike<kit::ProjectLocations>(bytes, "places"),
          readsAlike<kit::ProjectProfiles>(bytes, "profiles"), readsAlike<kit::ProjectHidden>(bytes, "hidden"),
          readsAlike<kit::ProjectCategoryAnswer>(bytes, "category answer"), readsAlike<kit::RelinkAnswer>(bytes, "relink"),
          readsAlike<kit::ReviewList>(bytes, "review list"), readsAlike<kit::ReviewCounts>(bytes, "review counts"),
          readsAlike<kit::Review>(bytes, "review")})
        if (!broken.empty()) return broken;

    if (auto answer = json::decode<kit::ProjectAddAnswer>(bytes)) {
        if (kit::ProjectAddResult::of(*answer).label().empty()) return "a result without a label";
    }
    if (auto list = json::decode<kit::ProjectCopiesList>(bytes)) {
        // A fixed moment instead of the clock, so a kept input gives the same summary on every
        // replay.
        const platform::Date now{800000000};
        for (const auto& copies : list->projects) {
            if (copies.ordered().size() != copies.computers.size()) return "ordering lost or doubled copies";
            if (!platform::isValidUtf8(copies.summary(now))) return "a copies summary that isn't UTF-8";
            for (const auto& view : copies.computers) {
                auto written = json::text(view.place().toJson());
                auto back = json::decode<kit::CopyPlace>(written);
                if (!back) return "a written copy place didn't read back: " + back.error().message();
                // The comparison starts from the first written text, not from the input, which may
                // hold unknown fields or other spacing. Writing, reading and writing again has to
                // settle at once.
                if (json::text(back->toJson()) != written) return "a written copy place changed when read back";
            }
            if (copies.lease) {
                auto written = json::text(copies.lease->toJson());
                auto back = json::decode<kit::ProjectLease>(written);
                if (!back || json::text(back->toJson()) != written) return "a written lease didn't read back alike";
            }
        }
    }
    if (auto files = json::decode<kit::ProjectFilesList>(bytes)) {
        // A file with no madeBy has to name its maker as "In the folder"; one that has it must
        // show it unchanged.
        for (const auto& f : files->files)
            if (f.size().empty() || f.maker() != f.madeBy.value_or("In the folder")) return "a file's words went wrong";
    }
    if (auto places = json::decode<kit::ProjectLocations>(bytes)) {
        for (const auto& row : places->locations)
            if (!platform::isValidUtf8(row.line()) || row.kindWords().empty()) return "a place's words went wrong";
        // The size is cast to a signed type so that both sides compare as signed numbers.
        if (places->registry && places->registry->fresh() > static_cast<std::int64_t>(places->registry->entries.size()))
            return "more new entries than entries";
    }
    if (auto profiles = json::decode<kit::ProjectProfiles>(bytes)) {
        // Works on a copy, because put changes the list while the loop walks the original.
        kit::ProjectProfiles sorted = *profiles;
        for (const auto& p : profiles->profiles) {
            const auto look = p.look();
            // Only the length of the colour text is tested, seven characters as in "#1a2b3c", not
            // which characters they are.
            if (look.color.hex.size() != 7 || !kit::ProjectIcons::has(look.icon)) return "a look that can't be shown";
            sorted.put(p);
        }
        // Putting back a profile already listed has to replace it: three profiles put again one by
        // one must leave three, not six.
        if (sorted.profiles.size() != profiles->profiles.size()) return "putting a listed profile changed the count";
    }
    if (auto list = json::decode<kit::ReviewList>(bytes)) {
        for (const auto& card : list->cards) {
            // The card's texts are joined so that one UTF-8 check after the loops covers them all;
            // a new wording belongs in this sum.
            std::string words = card.kindWords() + card.whatWords() + card.checkedLine() + card.footHint() +
                                card.moreWords().value_or("");
            for (const auto& row : card.rows()) words += row.label + row.words;
            for (const auto& p : card.gallery()) words += card.caption(p);
            if (!platform::isValidUtf8(words)) return "a card's words that aren't UTF-8";
            // One way only: a before pair demands exactly two pictures, while a gallery of two
            // needs no pair.
            if (card.beforePair() && card.gallery().size() != 2) return "a before-and-after gallery of another size";
        }
    }
    if (auto review = json::decode<kit::Review>(bytes)) {
        // Compares counts only, so the order of the history isn't checked here.
        if (review->history().size() != review->rounds.size()) return "history lost or doubled rounds";
        std::string words = review->draftLine() + review->readyLine();
        for (const auto& round : review->rounds)
            for (const auto& a : round.attachments) words += a.badge() + a.detail();
        if (!platform::isValidUtf8(words)) return "a review's words that aren't UTF-8";
    }
    if (auto snapshot = kit::status::Status::decoded(bytes)) {
        std::size_t grouped = 0;
        // The map is empty, so the grouping gets no current activity for any project and must
        // still place each one.
        for (const auto& group : kit::grouped(snapshot->projects, std::map<std::string, kit::ProjectNow>{}))
            grouped += group.projects.size();
        if (grouped != snapshot->projects.size()) return "categories that lose or repeat a project";
        const auto names = kit::categories(snapshot->projects);
        // A set drops repeats, so three names with one repeated leave two, and the sizes differ.
        if (std::set<std::string>(names.begin(), names.end()).size() != names.size()) return "a category listed twice";
    }
    return {};
}

}  // namespace velto::fuzz
