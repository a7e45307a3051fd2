/*
 * Runs the set-up tool for backups and go-backs and keeps what it reports. backUp and goBack share
 * startLong, which passes progress to the loop as lines arrive; endLong then stores the outcome,
 * and a refresh reads the facts again. `doing_` is the gate between them: while it is set, no
 * other long run starts and a refresh's answer is dropped.
 */
#include "VeltoConnect/home/ConnectKept.h"

#include <memory>

#include "Platform/dispatch/LoopReturn.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/Task.h"
#include "Platform/foundation/SkeletonDate.h"
#include "VeltoConnect/home/HomeSetup.h"
#include "VeltoKit/foundation/VeltoPlaces.h"

namespace velto::connect {

namespace fs = std::filesystem;
using platform::Date;
using std::optional;
using std::string;

// A key the line lacks becomes none, so a refresh also clears facts the tool no longer reports.
KeptFacts KeptFacts::from(const SetupLine& line) {
    return KeptFacts{line.backupAt, line.backupFolder, line.version, line.previous};
}

ConnectKept::ConnectKept(platform::MainLoop& loop, platform::Environment environment)
    : loop_(loop), environment_(std::move(environment)) {}

ConnectKept::~ConnectKept() = default;

std::vector<string> ConnectKept::arguments(const char* command) const {
    auto places = kit::VeltoPlaces::here(homeFolderURL(environment_).string(), environment_, [](const string& p) {
        // With an error code the test doesn't throw; a path that can't be examined counts as
        // absent.
        std::error_code ec;
        return fs::exists(p, ec);
    });
    std::vector<string> out = places.setupArguments();
    out.push_back(command);
    out.push_back("--json");
    return out;
}

asio::awaitable<void> ConnectKept::refresh(fs::path launcher) {
    const std::uint64_t mine = ++refreshesStarted_;
    // The model may be gone when the run ends, so nothing after the wait touches `this`; it goes
    // through the weak pointer.
    platform::WeakPtr<ConnectKept> weak = weak_.weak();
    SetupEnding ending = co_await runSetupTool(launcher.string(), arguments("status"), environment_, statusLimit, nullptr);
    auto self = weak;
    if (!self) co_return;
    ConnectKept& kept = *self;
    // A run that timed out or couldn't start says nothing about the backups: the facts stay.
    if (kept.doing_ || !ending.final || ending.added || mine < kept.refreshStored_) co_return;
    // If refreshes 1 and 2 overlap and 2 stores first, this holds 2 and the late answer of 1 is
    // dropped.
    kept.refreshStored_ = mine;
    kept.assign(kept.facts_, KeptFacts::from(*ending.final));
}

void ConnectKept::backUp(const optional<fs::path>& launcher, bool blocked) {
    if (!launcher || doing_ || blocked) return;
    startLong(Doing::backingUp, *launcher);
}

void ConnectKept::goBack(const optional<fs::path>& launcher, bool blocked) {
    // The question closes even when the run is then refused.
    assign(asking_, false);
    if (!launcher || doing_ || blocked) return;
    startLong(Doing::goingBack, *launcher);
}

void ConnectKept::startLong(Doing what, const fs::path& launcher) {
    // Set before the task is spawned, so a second press is already refused.
    doing_ = what;
    progress_.reset();
    result_.reset();
    changed();
    // The lambda captures nothing and takes everything as parameters: those are copied into the
    // coroutine's frame, while captures would go with the temporary lambda.
    auto work = [](platform::WeakPtr<ConnectKept> weak, platform::MainLoop* loop, Doing what, fs::path launcher,
                   std::vector<string> arguments, platform::Environment env,
                   platform::Duration limit) -> asio::awaitable<void> {
        // Lines come on the run's own thread, which may outlive the loop: post only while it lives.
        auto life = platform::LoopLife::of(loop->executor());
        auto executor = loop->executor();
        auto onLine = [weak, life, executor](const SetupLine& line) {
            // A line without `say` leaves the last progress words standing.
            if (!line.say) return;
            life->post(executor, [weak, say = *line.say] {
                auto self = weak;
                if (self) self->assign(self->progress_, say);
            });
        };
        SetupEnding ending = co_await runSetupTool(launcher.string(), std::move(arguments), std::move(env), limit, onLine);
        auto self = weak;
        if (!self) co_return;
        ConnectKept& kept = *self;
        // This must come before the refresh, which would discard its own answer while `doing_` is
        // still set.
        kept.endLong(what, ending);
        co_await kept.refresh(launcher);
    };
    platform::spawn(loop_, work(weak_.weak(), &loop_, what, launcher,
                                arguments(what == Doing::backingUp ? "backup" : "go-back"), environment_, longLimit))
        .detach();
}

void ConnectKept::endLong(Doing what, const SetupEnding& ending) {
    const bool ok = ending.succeeded;
    string words;
    if (what == Doing::backingUp) {
        if (ok && ending.final) {
            facts_.backupAt = ending.final->backupAt;
            facts_.backupFolder = ending.final->backupFolder;
        }
        // With success words given, words() returns a value in every case, so the dereference
        // holds.
        words = *ending.words(optional<std::string_view>("Backed up."), "The backup didn't finish.");
    } else {
        // Unlike the backup facts, the version is taken from a failed run too, if its final line
        // names one.
        if (ending.final && ending.final->version) facts_.version = ending.final->version;
        words = *ending.words(optional<std::string_view>("Went back to the earlier version."),
                              "That didn't finish. Nothing was changed that the repair check can't fix.");
    }
    result_ = Outcome{what, std::move(words), ok};
    doing_.reset();
    progress_.reset();
    changed();
}

string ConnectKept::dayAndTime(Date date, Date now, const icu::Calendar& calendar, const icu::Locale& locale) {
    const string time = platform::formatSkeleton("jm", date, calendar, locale);
    if (platform::sameCalendarDay(calendar, date, now)) return "today at " + time;
    UErrorCode status = U_ZERO_ERROR;
    // Works on a clone, since the caller's calendar is const and setTime would move it.
    std::unique_ptr<icu::Calendar> c(calendar.clone());
    c->setTime(now.unixSeconds() * 1000.0, status);
    // Steps back a calendar day, not 24 hours. At 23:30 on a 25-hour day, 24 hours earlier is
    // 00:30 of the same day, and yesterday would be missed.
    c->add(UCAL_DATE, -1, status);
    if (U_SUCCESS(status)) {
        Date dayBefore = Date::fromUnix(c->getTime(status) / 1000.0);
        if (U_SUCCESS(status) && platform::sameCalendarDay(calendar, date, dayBefore)) return "yesterday at " + time;
    }
    return platform::formatSkeleton("MMMd", date, calendar, locale) + " at " + time;
}

string ConnectKept::shortPath(const string& path, string home) {
    if (!home.empty() && home.back() == '/') home.pop_back();
    if (path == home) return "~";
    // The slash test keeps whole folder names: with home "/home/user", "/home/user/a" becomes
    // "~/a" but "/home/user2/a" stays as it is.
    if (path.size() > home.size() && path.compare(0, home.size(), home) == 0 && path[home.size()] == '/')
        return "~" + path.substr(home.size());
    return path;
}

}  // namespace velto::connect
