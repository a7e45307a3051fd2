/*
 * Reads set-up state files and turns them into what is shown for one run. read decodes the bytes
 * through readTop, which finds the stage, error and time, and newest picks among several files by
 * modified time. SetupRun::phase then sets aside a state older than the run and gives Working or
 * Failed with its words.
 */
#include "VeltoKit/setup/SetupProgress.h"

#include <algorithm>
#include <array>

#include "Platform/foundation/Date.h"
#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"
#include "Platform/foundation/Json.h"
#include "VeltoKit/setup/FirstRunSetup.h"

namespace velto::kit::setup {

using platform::Date;
using platform::json::Obj;
using platform::json::Val;

namespace {

// word indexes this by the Stage value and stageFrom searches through word, so the order must
// follow the enum.
constexpr std::array<std::string_view, 4> stageWordList{"starting", "installing", "done", "failed"};
constexpr std::array<std::string_view, 5> nestedKeys{"setup", "start", "firstRun", "first-run", "install"};
constexpr std::array<std::string_view, 7> errorKeys{"error", "errorText", "errorSentence", "problem",
                                                    "message", "why", "lastError"};
constexpr std::array<std::string_view, 3> timeKeys{"updatedAt", "changedAt", "at"};

// Takes the first key that yields a sentence; a blank text or another type moves on to the next
// key. In an object a "text" string hides "message", even when it is blank.
std::optional<std::string> errorText(const Obj& o) {
    for (auto key : errorKeys) {
        auto v = o.find(key);
        if (!v) continue;
        std::optional<std::string_view> text;
        if (v->isString()) {
            text = v->stringView();
        } else if (v->isObject()) {
            auto inner = v->object();
            for (auto name : {"text", "message"})
                if (auto t = inner.find(name); t && t->isString()) {
                    text = t->stringView();
                    break;
                }
        }
        if (!text) continue;
        if (auto sentence = SetupProgress::shortSentence(*text)) return sentence;
    }
    return std::nullopt;
}

std::optional<Date> changeTime(const Obj& o) {
    for (auto key : timeKeys) {
        auto v = o.find(key);
        if (!v) continue;
        // Only the first key present counts, usable or not.
        if (v->isNumber()) {
            double seconds = v->number();
            // Numbers above 1e10 are taken as milliseconds: 1700000000000 becomes 1700000000,
            // while 1700000000 stays as it is.
            if (seconds > 1e10) seconds /= 1000;
            return Date::fromUnix(seconds);
        }
        if (v->isString()) {
            auto text = v->stringView();
            if (auto d = platform::iso8601::withoutFraction(text)) return d;
            return platform::iso8601::withFraction(text);
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<SetupProgress> readTop(const Val& top) {
    if (!top.isObject()) return std::nullopt;
    Obj root = top.object();
    // The root is tried first, then the nested objects in the order of nestedKeys; the first with
    // a string stage is used and the rest are ignored.
    std::vector<Obj> candidates{root};
    for (auto key : nestedKeys)
        if (auto v = root.find(key); v && v->isObject()) candidates.push_back(v->object());
    for (const auto& chosen : candidates) {
        auto stage = chosen.find("stage");
        if (!stage || !stage->isString()) continue;
        SetupProgress progress;
        // A stage word that stageFrom doesn't know counts as starting, so the file still gives a
        // progress.
        progress.stage = SetupProgress::stageFrom(platform::asciiLowercased(platform::trimBlanks(stage->stringView())))
                             .value_or(SetupProgress::Stage::starting);
        if (progress.stage == SetupProgress::Stage::failed) {
            auto text = errorText(chosen);
            // A nested object may hold the stage alone; the root's error, and below its time, then
            // stand in.
            if (!text) text = errorText(root);
            if (text) progress.error = FirstRunSetup::safeFailure(*text);
        }
        progress.changedAt = changeTime(chosen);
        if (!progress.changedAt) progress.changedAt = changeTime(root);
        return progress;
    }
    return std::nullopt;
}

}  // namespace

std::string_view SetupProgress::word(Stage stage) { return stageWordList[static_cast<std::size_t>(stage)]; }

std::optional<SetupProgress::Stage> SetupProgress::stageFrom(std::string_view word) {
    for (auto s : allStages)
        if (SetupProgress::word(s) == word) return s;
    return std::nullopt;
}

std::optional<SetupProgress> SetupProgress::read(std::optional<std::string_view> bytes) {
    if (!bytes) return std::nullopt;
    // Bytes that don't decode and JSON without a string stage both end as nullopt.
    auto read = platform::json::decodeWith<std::optional<SetupProgress>>(*bytes, readTop);
    return read ? read.value() : std::nullopt;
}

std::optional<SetupProgress::Newest> SetupProgress::newest(const std::vector<File>& files) {
    std::optional<Newest> best;
    for (const auto& file : files) {
        if (!file.data) continue;
        auto progress = read(*file.data);
        if (!progress) continue;
        // A missing time is earlier than any; a tie keeps the earlier file.
        if (!best || (file.modified && (!best->modified || *file.modified > *best->modified)))
            best = Newest{std::move(*progress), file.modified};
    }
    return best;
}

std::optional<std::string> SetupProgress::shortSentence(std::string_view text) {
    std::string joined;
    for (auto piece : platform::splitAtLineBreaks(text)) {
        auto trimmed = platform::trimBlanks(piece);
        if (trimmed.empty()) continue;
        if (!joined.empty()) joined += ' ';
        joined += trimmed;
    }
    if (joined.empty()) return std::nullopt;
    if (platform::graphemeCount(joined) <= 220) return joined;
    // The limit counts graphemes, not bytes. The text is cut to 220 and then back to its last
    // mark, which is kept; with no mark, an ellipsis is added, so the result can reach 221.
    auto head = platform::graphemePrefix(joined, 220);
    auto mark = head.find_last_of(".!?");
    if (mark != std::string_view::npos) return std::string(head.substr(0, mark + 1));
    return std::string(platform::trimBlanks(head)) + "\u2026";
}

bool SetupRun::isCurrent(const SetupProgress& progress, std::optional<Date> modified) const {
    auto at = progress.changedAt ? progress.changedAt : modified;
    // The state's own time beats the file's, and with neither it counts as current. give moves the
    // limit back: with a start at 100 and a give of 5, 95 is current and 94 isn't.
    return !at || *at >= startedAt - give;
}

SetupRun::Phase SetupRun::phase(const std::optional<SetupProgress>& progress, std::optional<Date> modified,
                                Date now) const {
    if (progress && isCurrent(*progress, modified)) {
        switch (progress->stage) {
        case SetupProgress::Stage::installing:
        case SetupProgress::Stage::done: return Working{std::string(FirstRunSetup::stageWords(progress->stage)), false};
        case SetupProgress::Stage::failed:
            // safeFailure runs here too, so an error that didn't come through readTop is also
            // filtered, and a missing one gives the fallback.
            return Failed{FirstRunSetup::safeFailure(progress->error ? std::optional<std::string_view>(*progress->error)
                                                                     : std::nullopt)};
        case SetupProgress::Stage::starting: break;
        }
    }
    // Reached with no progress, a state from before this run, or the starting stage. Only here can
    // the slow flag be true; installing and done pass false however long they take.
    return Working{std::string(FirstRunSetup::stageWords(SetupProgress::Stage::starting)), now - startedAt > slowAfter};
}

}  // namespace velto::kit::setup
