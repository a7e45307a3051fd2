#pragma once
// How a fuzz input drives the routines' readers and time rules, shared by the fuzz target and the test
// that replays the inputs it found. The bytes are read as the routine and Hermes list replies and as a
// trigger; the whole text is also a cron expression. Nothing may crash or loop; cron values stay in their
// bounds and ascend; a day's run times around New York's clock changes lie inside their day, each instant
// once; switching a trigger to a cadence gives that cadence; a trigger a draft may save reads back from
// its written form as itself (a cron expression single-spaced, bytes that aren't UTF-8 repaired).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include "Platform/foundation/CalendarDays.h"
#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/routines/AutomaticJobs.h"
#include "VeltoKit/routines/HermesCronDraft.h"
#include "VeltoKit/routines/HermesCronList.h"
#include "VeltoKit/routines/RoutineDraft.h"
#include "VeltoKit/routines/RoutineList.h"
#include "VeltoKit/routines/RoutinePace.h"

namespace velto::fuzz {

inline std::string checkRoutineTimes(const kit::Routine& routine, const icu::Calendar& calendar) {
    // 9 March and 2 November 2025, New York's two clock changes.
    for (double noon : {1741536000.0, 1762099200.0}) {
        const auto day = platform::Date::fromUnix(noon);
        const auto start = platform::startOfDay(calendar, day);
        const auto end = start ? platform::daysAdded(calendar, *start, 1) : std::nullopt;
        if (!start || !end) return "no day around a clock change";
        auto times = kit::times(routine, day, calendar, true);
        for (std::size_t i = 0; i < times.size(); ++i) {
            if (times[i] < *start || !(times[i] < *end)) return "a run time outside its day";
            for (std::size_t j = 0; j < i; ++j)
                if (times[j] == times[i]) return "one instant given twice";
        }
    }
    return "";
}

// Every job words, and the sections keep each job the filter keeps, once.
inline std::string checkAutomaticJobs(const kit::AutomaticJobs& jobs) {
    (void)jobs.summary();
    (void)jobs.machines();
    for (const auto& job : jobs.jobs)
        for (const auto& part : job.parts) (void)part.stateWords(), (void)part.kindWords();
    for (const auto& filter : {kit::JobFilter(kit::JobFilter::Case::all), kit::JobFilter(kit::JobFilter::Case::problems)}) {
        std::size_t kept = 0, shown = 0;
        for (const auto& job : jobs.jobs) kept += filter.includes(job);
        for (const auto& section : kit::sections(jobs.jobs, filter)) shown += section.jobs.size();
        if (kept != shown) return "sections that lose or repeat a job";
    }
    return "";
}

// The first broken promise, or empty.
inline std::string runRoutinesInput(const std::uint8_t* data, std::size_t size) {
    using namespace kit;
    namespace json = platform::json;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar ny(icu::TimeZone::createTimeZone("America/New_York"), icu::Locale("en_US"), status);
    if (U_FAILURE(status)) return "";
    const auto now = platform::Date::fromUnix(1762099200.0);

    if (auto list = json::decode<RoutineList>(bytes))
        for (const auto& r : list->routines) {
            (void)RoutinePace::of(r);
            if (auto broken = checkRoutineTimes(r, ny); !broken.empty()) return broken;
        }
    (void)json::decode<HermesCronList>(bytes);
    if (auto result = json::decode<HermesCronResult>(bytes))
        if (result->job) (void)HermesCronDraft(*result->job).problem();
    if (auto jobs = json::decode<AutomaticJobs>(bytes)) {
        if (auto broken = checkAutomaticJobs(*jobs); !broken.empty()) return broken;
    }

    std::vector<RoutineTrigger> triggers{RoutineTrigger{RoutineTrigger::Cron{std::string(bytes)}}};
    if (auto read = json::decodeWith<RoutineTrigger>(bytes, [](const json::Obj& o) { return RoutineTrigger::read(o); }))
        triggers.push_back(*read);
    for (const auto& trigger : triggers) {
        if (const auto* c = std::get_if<RoutineTrigger::Cron>(&trigger.value)) {
            (void)RoutineTrigger::cronWords(c->expression);
            if (auto fields = CronFields::parse(c->expression)) {
                auto ordered = [](const std::vector<std::int64_t>& v, std::int64_t low, std::int64_t high) {
                    for (std::size_t i = 0; i < v.size(); ++i)
                        if (v[i] < low || v[i] > high || (i > 0 && v[i] <= v[i - 1])) return false;
                    return !v.empty();
                };
                if (!ordered(fields->minutes, 0, 59) || !ordered(fields->hours, 0, 23)) return "cron values out of bounds or order";
                for (const auto* set : {&fields->days, &fields->months, &fields->weekdays})
                    if (*set && (*set)->empty()) return "an empty cron set";
                if (fields->weekdays && (*fields->weekdays->begin() < 0 || *fields->weekdays->rbegin() > 6))
                    return "a weekday out of bounds";
            }
        }
        Routine routine;
        routine.trigger = trigger;
        routine.enabled = true;
        if (auto broken = checkRoutineTimes(routine, ny); !broken.empty()) return broken;
        (void)trigger.plainWords(nullptr);
        for (const auto& cadence : RoutineCadence::allCases())
            if (!(trigger.switched(cadence, now, ny).cadence() == cadence)) return "a switch that gives another cadence";

        RoutineDraft draft;
        draft.name = "n";
        draft.instruction = "i";
        draft.trigger = trigger;
        if (!draft.problem()) {
            const std::string written = json::text(trigger.toJson());
            auto again = json::decodeWith<RoutineTrigger>(written, [](const json::Obj& o) { return RoutineTrigger::read(o); });
            RoutineTrigger expected = trigger;
            if (auto* c = std::get_if<RoutineTrigger::Cron>(&expected.value)) {
                std::string joined;
                for (const auto& piece : RoutineTrigger::cronPieces(c->expression)) joined += (joined.empty() ? "" : " ") + piece;
                c->expression = joined;
            }
            // Bytes that aren't UTF-8 go out repaired, as every written text does: then the promise is
            // that the repaired form reads back and writes the same bytes again.
            const auto* cron = std::get_if<RoutineTrigger::Cron>(&trigger.value);
            if (cron && !platform::isValidUtf8(cron->expression)) {
                if (!again || json::text(again->toJson()) != written)
                    return "a savable trigger that doesn't read back as written";
            } else if (!again || !(*again == expected)) {
                return "a savable trigger that doesn't read back as written";
            }
        }
    }
    return "";
}

}  // namespace velto::fuzz
