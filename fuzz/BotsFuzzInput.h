#pragma once
// How a fuzz input drives the bots' readers and naming rules, shared by the fuzz target and the test that
// replays the inputs it found: the bytes are read as every bots reply, a starter that reads fills a draft,
// and the import naming rules take the text. Nothing may crash; what reads must write back the same, a
// draft filled from a starter must hold only what the starter gives, the tool rows must cover the tools
// once, and titles made of valid text must be non-empty valid text within their bounds. Test reports
// read back as written and give a verdict; found things become import entries whose ids and kinds
// follow their items; runs and files read as lists, and a file's path words never fail, whatever the
// path. A home skills library is put into the skills screen's groups, each skill in one group at most.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/bots/BotDraft.h"
#include "VeltoKit/bots/BotHello.h"
#include "VeltoKit/bots/BotMakerCalls.h"
#include "VeltoKit/bots/BotSkills.h"
#include "VeltoKit/bots/BotStarters.h"
#include "VeltoKit/bots/BotTools.h"
#include "VeltoKit/bots/BotColourNames.h"
#include "VeltoKit/bots/BotImport.h"
#include "VeltoKit/bots/BotMarks.h"
#include "VeltoKit/bots/BotTestVerdict.h"
#include "VeltoKit/library/ImportNames.h"
#include "VeltoKit/worklog/DayGroup.h"
#include "VeltoKit/worklog/HistoryCalls.h"

#include <memory>

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

namespace velto::fuzz {

// The first broken promise, or empty.
inline std::string runBotsInput(const std::uint8_t* data, std::size_t size) {
    using namespace kit;
    namespace json = platform::json;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    if (auto answer = json::decode<MadeBotAnswer>(bytes)) {
        auto again = json::decode<MadeBot>(json::text(answer->bot.toJson()));
        if (!again || !(*again == answer->bot)) return "a made bot that doesn't read back as it was written";
        BotDraft draft(answer->bot);
        (void)draft.nameProblem({answer->bot.name, answer->bot.id});
        (void)draft.instructionsProblem();
    }
    (void)json::decodeWith<std::vector<Bot>>(bytes, [](const json::Obj& o) { return o.required<std::vector<Bot>>("providers"); });
    (void)json::decode<BotHello>(bytes);
    (void)json::decode<BotInstructionsDraft>(bytes);

    if (auto tools = json::decode<BotTools>(bytes)) {
        std::size_t grouped = 0;
        for (const auto& s : tools->groups()) grouped += s.tools.size();
        if (grouped != tools->tools.size()) return "sections that don't hold every tool once";
        for (const auto& t : tools->tools) {
            if (t.choices().empty() || !(t.choices().back() == BotToolLevel::off())) return "a tool that can't be turned off";
            auto rows = tools->mayDo(t.bots.empty() ? "" : t.bots.front().bot);
            if (rows.size() != tools->tools.size()) return "rows that aren't one per tool";
            for (const auto& row : rows)
                if (row.hasSwitch() == row.noSwitchWords().has_value()) return "a row both with and without a switch";
        }
        if (tools->summary().empty()) return "an empty summary";
    }

    if (auto starter = json::decode<BotStarter>(bytes)) {
        BotDraft draft;
        draft.provider = "p";
        draft.places = {"/x"};
        draft.fill(*starter);
        if (draft.provider != "p" || draft.places.size() != 1) return "a starter that changed the provider or places";
        if (draft.approval != starter->approval) return "a starter whose approval didn't come along";
        if (starter->isBlank() != !draft.look) return "a look that doesn't follow the starter";
        if (starter->isBlank() && (!draft.name.empty() || !draft.instructions.empty())) return "a blank starter that left words";
        if (!starter->isBlank() && draft.name != starter->name) return "a starter whose name didn't come along";
    }

    if (auto tests = json::decode<BotTests>(bytes)) {
        auto again = json::decode<BotTests>(json::text(tests->toJson()));
        if (!again || !(*again == *tests)) return "a test report that doesn't read back as it was written";
        if (verdict(*tests, "Scout").words.empty()) return "a verdict without words";
        for (const auto& c : tests->computers) {
            (void)c.canRun();
            (void)c.versionShown();
        }
    }
    if (auto preview = json::decode<BotImportPreview>(bytes)) {
        for (const auto& item : preview->items) {
            const ImportEntry e = importEntry(item, "Scout", preview->linked, {importKey(item.name)});
            if (e.raw != item.name || e.id != std::string(rawValue(e.kind)) + ":" + item.name)
                return "an import entry that lost its item's name";
            if (e.title.empty()) return "an import entry without a title";
        }
    }
    if (auto library = json::decode<HomeSkills>(bytes)) {
        const BotSkills skills{*library, "en_US"};
        std::vector<std::optional<std::string>> bots{std::nullopt};
        if (!library->bots.empty()) bots.emplace_back(library->bots.front().id);
        for (const auto& bot : bots)
            for (std::string_view search : {std::string_view(), bytes.substr(0, 8)}) {
                std::size_t grouped = 0;
                for (const auto& group : skills.groups(search, bot, {}, std::nullopt)) grouped += group.skills.size();
                if (grouped > library->skills.size()) return "skill groups that repeat a skill";
                if (!bot && search.empty() && grouped != library->skills.size()) return "skill groups that lose a skill";
            }
    }
    (void)json::decode<BotImportApplied>(bytes);
    (void)json::decode<BotMarkChoice>(bytes);

    static const std::unique_ptr<icu::Calendar> calendar = [] {
        UErrorCode status = U_ZERO_ERROR;
        return std::unique_ptr<icu::Calendar>(icu::Calendar::createInstance(
            icu::TimeZone::createTimeZone("America/New_York"), icu::Locale("en_US"), status));
    }();
    const platform::Date now = platform::Date::fromUnix(1797365040);
    if (auto runs = readRuns(bytes)) {
        for (const auto& r : *runs) {
            (void)r.note();
            (void)r.durationWords(now);
        }
        (void)ActivityBotOption::options(*runs, BotID::allCases(), ActivityFilter::all());
        (void)DayGroup<ActivityRun>::grouping(*runs, [](const ActivityRun& r) { return r.at(); }, now, *calendar);
    }
    if (auto files = readBotFiles(bytes)) {
        for (const auto& f : *files) (void)f.finderDate(now, *calendar, icu::Locale("en_US"));
        for (FileGroup by : allFileGroups()) (void)grouped(*files, by, now, *calendar);
        (void)computerNames(*files);
    }

    // A path from outside is only worded: any bytes, NUL and line breaks too.
    {
        BotFile f;
        f.path = std::string(bytes.substr(0, 16384));
        (void)f.kind();
        (void)f.kindWords();
        (void)f.name();
        if (f.folder("/Users/ana").empty() || f.folder("").empty()) return "a file without a folder";
        if (f.category().empty()) return "a file without a category";
    }
    (void)BotColourNames::hex(bytes.substr(0, 64));

    // The naming rules take a line of text at a time, as names on disk are short.
    const std::string_view text = bytes.substr(0, 2048);
    if (!platform::isValidUtf8(text)) return {};
    for (ImportKind kind : allImportKinds()) {
        if (auto name = ImportNames::plainName(text, kind); name && (name->empty() || !platform::isValidUtf8(*name)))
            return "a plain name that is empty or not UTF-8";
        if (auto title = ImportNames::usableTitle(text, kind);
            title && (title->empty() || !platform::isValidUtf8(*title) ||
                      title->find('/') != std::string::npos))
            return "a usable title that is empty, not UTF-8 or holds a slash";
        const std::string clean = ImportNames::clean(text, kind, std::string(text), std::string(text));
        if (clean.empty() || !platform::isValidUtf8(clean)) return "a clean title that is empty or not UTF-8";
    }
    (void)ImportNames::fileTitle(text);
    {
        BotImportItem item;
        item.name = std::string(text);
        item.hint = std::string(text);
        for (const char* kind : {"skill", "rule", "mcp", "app"}) {
            item.kind = kind;
            const ImportEntry e = importEntry(item, "Scout", false, {importKey(text)});
            if (e.title.empty() || !platform::isValidUtf8(e.title)) return "an entry title that is empty or not UTF-8";
            // Rules files keep their names; anything else needs a plain one to come in.
            if (e.kind != ImportKind::rule && e.canPick() && (text.empty() || text.find('.') != std::string_view::npos || text.find('\n') != std::string_view::npos))
                return "an entry that can be picked though its disk name isn't plain";
        }
        if (!platform::isValidUtf8(importKey(text))) return "a key that isn't UTF-8";
        BotFile f;
        f.path = std::string(text);
        (void)f.matches(text);
    }
    if (!platform::isValidUtf8(ImportNames::details(text, std::string(text)))) return "details that aren't UTF-8";
    return {};
}

}  // namespace velto::fuzz
