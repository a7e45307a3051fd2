#pragma once
// A routine as the hub lists it, with the records it holds: its web address, where it came from, and
// its last run with that run's outcome.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/uversion.h>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "Platform/net/Url.h"
#include "VeltoKit/foundation/BotID.h"
#include "VeltoKit/foundation/StatusWord.h"
#include "VeltoKit/routines/RoutineTrigger.h"

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace velto::kit {

struct HermesCronJob;

class RoutineOutcome {
public:
    enum class Case { skipped, checking, asking, waiting, running, done, failed, stopped, unknown };

    // Never fails: any other text is kept as unknown.
    static RoutineOutcome fromRaw(std::string_view raw);
    static RoutineOutcome read(const platform::json::Val& v);  // not a text fails
    Case kind() const { return case_; }
    std::string rawValue() const;
    // "Skipped", "Working", "Not checked".
    std::string word() const;
    bool operator==(const RoutineOutcome&) const = default;

private:
    Case case_ = Case::unknown;
    std::string unknown_;
};

struct RoutineWebhook {
    std::string path;
    std::string key;  // the routine's own bearer key

    // The path (one leading "/" dropped) appended to the base address.
    platform::Url url(const platform::Url& base) const;
    // A command line that posts "what happened" to the address with the key; address and key are
    // quoted for the shell, so a quote in either can't end the quoting and run what follows.
    std::string curl(const platform::Url& base) const;

    static RoutineWebhook read(const platform::json::Obj& o);
    bool operator==(const RoutineWebhook&) const = default;
};

struct RoutineOrigin {
    std::string kind;
    std::string machine;
    std::string profile;
    std::string jobID;
    std::string name;

    // Moved over from that job: kind exactly "hermes" and the same computer, profile and job id.
    bool isJob(const HermesCronJob& job) const;

    static RoutineOrigin read(const platform::json::Obj& o);
    bool operator==(const RoutineOrigin&) const = default;
};

struct RoutineRun {
    std::string id;
    std::string routineID;
    std::string source;
    std::optional<platform::Date> dueAt;
    std::optional<platform::Date> at;
    std::optional<platform::Date> startedAt;
    RoutineOutcome outcome = RoutineOutcome::fromRaw("");
    std::optional<std::string> reason;
    std::string detail;
    std::optional<std::string> chatID;
    std::optional<std::string> messageID;
    std::optional<platform::Date> endedAt;
    std::optional<std::string> note;
    std::optional<std::string> cause;
    std::optional<std::string> output;

    StatusWord status() const;
    // The outcome's word; a skipped or failed run adds its detail after " · ".
    std::string words() const;
    // Each trimmed, none when nothing is left; a skipped run has no note.
    std::optional<std::string> noteWords() const;
    std::optional<std::string> sourceWords() const;
    std::optional<std::string> causeWords() const;
    std::optional<std::string> outputWords() const;

    // Only "id" is required.
    static RoutineRun read(const platform::json::Obj& o);
    bool operator==(const RoutineRun&) const = default;
};

struct Routine {
    std::string id;
    std::string name;
    BotID bot = BotID::unknown("");
    std::string machine;
    std::optional<std::string> project;
    std::string instruction;
    std::optional<std::string> model;
    std::optional<std::string> effort;
    RoutineTrigger trigger{RoutineTrigger::Unknown{}};
    std::string timeZone;
    bool enabled = false;
    std::optional<std::string> chatID;
    std::optional<std::string> check;
    bool scriptOnly = false;
    std::optional<std::string> note;
    bool catchUp = false;
    bool service = false;
    std::optional<RoutineWebhook> webhook;
    std::optional<RoutineOrigin> from;
    std::optional<platform::Date> nextRunAt;
    std::optional<RoutineRun> lastRun;
    std::string createdBy;
    std::optional<platform::Date> createdAt;
    std::optional<platform::Date> updatedAt;

    // A script alone does the job.
    bool isScript() const { return scriptOnly && check.has_value(); }
    // Where the result goes.
    std::string deliveryWords() const;
    // "Off", "When it happens", "When called", "Not scheduled" or the moment of the next run.
    std::string nextWords(platform::Date now, const icu::Calendar& calendar) const;
    bool picksChoices() const;
    std::string whoWords(const std::string& botName) const;
    // Check, note, catching up and origin, in that order.
    std::vector<std::string> extrasWords() const;
    // "Ana does this every day at 9:00 AM, on studio, in Site."
    std::string summaryWords(const std::string& botName, const RoutineTrigger::ProjectNamer& projectName) const;

    // "id" and "name" are required; every other key falls back to its default. A missing time zone is
    // the device's.
    static Routine read(const platform::json::Obj& o);
    bool operator==(const Routine&) const = default;
};

// The identifier of the device's time zone.
std::string deviceTimeZone();

}  // namespace velto::kit
