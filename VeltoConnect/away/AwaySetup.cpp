/*
 * Asks the set-up tool for the away status and runs its set-up commands, publishing what comes
 * back through assign. A look fills the status or the look's problem. A run puts up rows, changes
 * them with each step line that arrives, and ends in finishRun with a result and perhaps a newer
 * status. Both work in detached tasks that hold a weak pointer, so they stop touching this object
 * once it is gone. One run goes on at a time, and no look starts during it.
 */
#include "VeltoConnect/away/AwaySetup.h"

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

#include "Platform/dispatch/LoopReturn.h"
#include "Platform/dispatch/Task.h"
#include "Platform/foundation/BundleFacts.h"
#include "Platform/foundation/Text.h"
#include "VeltoConnect/away/AwayToolRun.h"
#include "VeltoConnect/connect/ConnectDesktop.h"
#include "VeltoConnect/home/HomeSetup.h"
#include "VeltoKit/setup/Away.h"
#include "Platform/foundation/Utf8.h"

namespace velto::connect {

namespace fs = std::filesystem;
using kit::setup::Away;
using kit::setup::AwayCheck;
using kit::setup::AwayProgress;
using std::optional;
using std::string;

namespace {

// stat follows links, so a link to a program passes; the regular file test keeps out folders,
// which often carry the execute bit too.
bool executableFile(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Each value is a separate word and becomes a string of its own here, so the list doesn't depend
// on the caller's views. Only Tailscale and Cloudflare take a wait.
std::vector<string> arguments(AwaySetup::AwayKind kind, std::string_view hostname, std::string_view address, int wait) {
    using K = AwaySetup::AwayKind;
    switch (kind.value) {
    case K::off: return {"away", "off", "--json"};
    case K::tailscale: return {"away", "tailscale", "--wait", std::to_string(wait), "--json"};
    case K::cloudflare: {
        // Cloudflare's sign-in needs two minutes at least once the user is asked to wait.
        int w = wait == 0 ? 0 : wait >= 121 ? wait : 120;
        // A wait of 0 stays 0, 60 becomes 120, and 180 stays 180.
        return {"away", "cloudflare", "--hostname", string(platform::trimBlanks(hostname)), "--wait",
                std::to_string(w), "--json"};
    }
    case K::custom: return {"away", "custom", string(address), "--json"};
    }
    return {};
}

}  // namespace

// The environment's tool counts only on the test desktop, and only if it is set, not empty and
// executable; failing any of these, the bundled one is used, which may be none.
optional<fs::path> awaySetupToolURL(const platform::Environment& env, const optional<fs::path>& bundled) {
    if (ConnectDesktop::testDesktopIn(env))
        if (auto it = env.find("VELTO_TEST_SETUP_LAUNCHER"); it != env.end() && !it->second.empty() &&
                                                              executableFile(it->second))
            return fs::path(it->second);
    return bundled;
}

optional<fs::path> awaySetupToolURL() {
    return awaySetupToolURL(platform::processEnvironment(),
                            setupToolURL(platform::resourcesPath(platform::mainBundlePath())));
}

// The loop and the clock are kept by reference and must outlive this object. Without a launcher,
// look and run do nothing.
AwaySetup::AwaySetup(platform::MainLoop& loop, platform::Clock& clock, optional<fs::path> launcher,
                     platform::Environment environment)
    : loop_(loop),
      clock_(clock),
      environment_(std::move(environment)),
      launcher_(std::move(launcher)) {}

AwaySetup::~AwaySetup() = default;

void AwaySetup::look(bool force) {
    if (!launcher_ || looking_ || running_) return;
    // The minute counts from the start of the last look, even one that failed: 59 seconds after it
    // an unforced look is skipped, at 60 it goes ahead. A finished run that brought a status
    // restarts the minute.
    if (!force && lookedUptime_ && clock_.uptime() - *lookedUptime_ < lookEvery) return;
    assign(looking_, true);
    assign(lookedAt_, clock_.now());
    lookedUptime_ = clock_.uptime();

    auto work = [](platform::WeakPtr<AwaySetup> weak, platform::Clock* clock, fs::path tool,
                   platform::Environment env) -> asio::awaitable<void> {
        // Built apart: g++ 12 can't take a braced list in a co_await's arguments.
        std::vector<string> args{"away", "status", "--json"};
        AwayToolRun done =
            co_await runAwayTool(*clock, std::move(tool), std::move(args), nullptr, lookLimit, std::move(env));
        auto self = weak;
        if (!self) co_return;
        AwaySetup& away = *self;
        away.assign(away.looking_, false);
        const AwayProgress* closing = done.closing();
        // Only a status in the closing line replaces the old one and clears the problem. A failed
        // look leaves the old status in place and sets the problem beside it.
        if (closing && closing->status) {
            away.assign(away.status_, closing->status);
            away.assign(away.lookProblem_, std::nullopt);
            // A run can start while a look is out, so its rows are left alone. Rows that stand
            // beside a result are kept too, and so are those of another kind.
            if (!away.running_ && away.kind_ == closing->status->kind && !away.result_)
                away.assign(away.rows_, Away::rows(*closing->status));
        } else if (closing && closing->text) {
            away.assign(away.lookProblem_, closing->text);
        } else {
            away.assign(away.lookProblem_, string(done.status == 0 ? didntSay : couldntAsk));
        }
    };
    platform::spawn(loop_, work(weak_.weak(), &clock_, *launcher_, environment_)).detach();
}

std::optional<std::string> cloudflareHostProblem(std::string_view hostname) {
    const std::string_view name = platform::trimBlanks(hostname);
    const std::string sentence = "Give the web address as a host name only, like velto.example.com.";
    if (name.empty() || name.size() > 253 || name.find('.') == std::string_view::npos) return sentence;
    std::size_t start = 0;
    // The last label ends at the end of the name, and start then passes the size and ends the
    // loop. With a trailing dot, as in "a.b.", start equals the size once more, the label is empty
    // and the name is refused.
    while (start <= name.size()) {
        const std::size_t dot = std::min(name.find('.', start), name.size());
        const std::string_view label = name.substr(start, dot - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return sentence;
        for (char c : label)
            if (!(platform::isAsciiLetterOrDigit(c) || c == '-')) return sentence;
        start = dot + 1;
    }
    return std::nullopt;
}

void AwaySetup::run(AwayKind kind, std::string_view hostname, std::string_view address, int wait) {
    if (!launcher_ || running_) return;
    // A repeated run of the same kind keeps its rows, so what was reached stays on screen while
    // the tool goes over the steps again.
    if (rows_.empty() || !kind_ || *kind_ != kind) assign(rows_, Away::startingRows(kind));
    assign(kind_, kind);
    assign(result_, std::nullopt);
    assign(worked_, false);

    string given(address);
    if (kind == AwayKind::custom) {
        // The address reaches the tool as an argument: only an https origin outside the home network goes.
        if (auto problem = Away::problem(kind, address)) {
            assign(result_, *problem);
            return;
        }
        given = *Away::typed(address);
    }
    if (kind == AwayKind::cloudflare) {
        // The name reaches the tool as an argument: nothing that could read as an option or another word.
        if (auto problem = cloudflareHostProblem(hostname)) {
            assign(result_, *problem);
            return;
        }
    }
    assign(running_, true);

    auto work = [](platform::WeakPtr<AwaySetup> weak, platform::Clock* clock, fs::path tool, std::vector<string> args,
                   platform::Duration limit, platform::Environment env, platform::MainLoop* loop) -> asio::awaitable<void> {
        // Lines come on the run's own thread, which may outlive the loop: post only while it lives, each
        // as a task of its own, so they are applied in the order they came.
        auto life = platform::LoopLife::of(loop->executor());
        auto onLine = [weak, life, executor = loop->executor()](const AwayProgress& line) {
            // Lines that name no step don't touch the rows; finishRun finds the closing line among
            // the collected ones.
            if (!line.step) return;
            life->post(executor, [weak, line] {
                auto self = weak;
                if (!self) return;
                AwaySetup& away = *self;
                away.assign(away.rows_, Away::apply(line, away.rows_));
            });
        };
        AwayToolRun done = co_await runAwayTool(*clock, std::move(tool), std::move(args), onLine, limit, std::move(env));
        auto self = weak;
        if (!self) co_return;
        self->finishRun(done.status, done.lines);
    };
    // The time limit starts from the wait as asked: 180 seconds gives 780 in all.
    platform::spawn(loop_, work(weak_.weak(), &clock_, *launcher_, arguments(kind, hostname, given, wait),
                                platform::Duration(wait) + runLimit, environment_, &loop_))
        .detach();
}

// The last line that carries done decides. Success needs both an exit status of 0 and a done of
// true; the closing text is shown either way, and without one only a failure gets a sentence.
void AwaySetup::finishRun(int32_t status, const std::vector<AwayProgress>& lines) {
    const AwayProgress* closing = nullptr;
    for (auto it = lines.rbegin(); it != lines.rend() && !closing; ++it)
        if (it->done) closing = &*it;
    assign(running_, false);
    bool worked = status == 0 && closing && *closing->done;
    assign(worked_, worked);
    if (closing && closing->text)
        assign(result_, closing->text);
    else
        assign(result_, worked ? std::nullopt : optional<string>(string(didntFinish)));
    // Without a new status the old one stays, and the time of the last look doesn't move.
    if (!closing || !closing->status) return;
    assign(status_, closing->status);
    assign(lookedAt_, clock_.now());
    lookedUptime_ = clock_.uptime();
    // The phone row shows the hub's latest answer.
    auto rows = rows_;
    for (const auto& check : closing->status->checks) {
        if (check.id != AwayCheck::phoneAway) continue;
        AwayProgress line;
        line.step = check.id;
        line.state = string(check.state.rawValue());
        line.title = check.title;
        line.detail = check.detail;
        rows = Away::apply(line, std::move(rows));
    }
    assign(rows_, std::move(rows));
}

// Rows under a set kind with no result are what a look's answer may refresh later, so this also
// prepares for a look already under way.
void AwaySetup::showStatus() {
    if (running_ || !status_) return;
    assign(kind_, status_->kind);
    assign(rows_, Away::rows(*status_));
    assign(result_, std::nullopt);
}

void AwaySetup::clear() {
    if (running_) return;
    assign(kind_, std::nullopt);
    assign(rows_, std::vector<AwayStepRow>{});
    assign(result_, std::nullopt);
    assign(worked_, false);
}

}  // namespace velto::connect
