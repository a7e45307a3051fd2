/*
 * Decides when a repair pass may run and what becomes of its outcome. checkHealAsk() filters the
 * bytes of an ask by file ownership, stamp and age, then spawns heal(), which can also be called
 * directly. heal() runs the repair, passes the outcome to finish() and registers the agents, with
 * healing_ keeping other passes out until all of that is done.
 */
#include "VeltoConnect/agents/Repairs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

#include "Platform/dispatch/Task.h"
#include "Platform/foundation/AtomicFile.h"
#include "VeltoConnect/agents/RepairPass.h"

namespace velto::connect {

namespace fs = std::filesystem;

bool ownedAndClosed(const fs::path& folder, const fs::path& file) {
    struct stat dir {}, st {};
    // lstat doesn't follow a link, so a linked file fails the S_ISREG test below; a linked folder
    // is judged by its target.
    if (::stat(folder.c_str(), &dir) != 0 || ::lstat(file.c_str(), &st) != 0) return false;
    // 022 covers the write bits of group and others: 0644 & 022 is 0 and passes, 0664 & 022 is 020
    // and fails.
    const auto closed = [](const struct stat& s) { return s.st_uid == ::geteuid() && (s.st_mode & 022) == 0; };
    return S_ISDIR(dir.st_mode) && S_ISREG(st.st_mode) && closed(dir) && closed(st);
}

Repairs::Repairs(platform::MainLoop& loop, const platform::Clock& clock, fs::path folder, Hooks hooks)
    : loop_(loop), clock_(clock), folder_(std::move(folder)), hooks_(std::move(hooks)) {}

Repairs::~Repairs() = default;

void Repairs::checkHealAsk(const std::optional<std::string>& bytes) {
    if (!bytes || healing_) return;
    // Anyone who could write the ask could make this copy boot out and re-register the agents.
    if (!ownedAndClosed(folder_, folder_ / "heal.json")) return;
    auto ask = parseHealAsk(*bytes, hooks_.labels());
    if (!ask || lastHealAsk_ == ask->stamp) return;
    // An ask 299 s old or 299 s ahead passes, one at exactly 300 s doesn't. A dropped ask leaves
    // lastHealAsk_ as it was.
    if (!ask->at || std::abs((*ask->at - clock_.now()).count()) >= freshFor.count()) return;
    // Noted before the spawn, so reading the same ask again can't start a second pass. The stamp
    // is copied here because it is moved from below.
    assign(lastHealAsk_, std::optional<std::string>(ask->stamp));
    auto pass = [](platform::WeakPtr<Repairs> self, AgentSet asked, std::string stamp) -> asio::awaitable<void> {
        if (self) co_await self->heal(std::move(asked), {}, std::move(stamp));
    };
    platform::spawn(loop_, pass(weak_.weak(), std::move(ask->agents), std::move(ask->stamp))).detach();
}

asio::awaitable<void> Repairs::heal(AgentSet asked, AgentSet others, std::optional<std::string> ask) {
    if (healing_) co_return;
    auto self = weak_.weak();
    assign(healing_, true);
    // Read before the repair, so finish() judges by how things stood when the pass began.
    const bool worked = hooks_.jobsWorked();
    RepairOutcome outcome = co_await hooks_.repair(std::move(asked), std::move(others));
    if (!self) co_return;
    finish(outcome, worked, ask);
    co_await hooks_.registerAgents();
    if (self) assign(healing_, false);
}

void Repairs::finish(const RepairOutcome& outcome, bool jobsWorked, const std::optional<std::string>& ask) {
    // A failed note is shown even from a routine pass; a successful one only if it isn't routine
    // and the jobs had worked before.
    if (const auto& note = outcome.note; note && (!note->ok || (!note->routine && jobsWorked))) setHealNote(note);
    // Set even when there is none, which clears the notice of an earlier pass.
    setCopyNotice(outcome.notice);
    if (ask) (void)platform::writeFileAtomically(folder_ / "heal-result.json",
                                                 HealNote::resultJSON(*ask, outcome.note, outcome.refusal));
}

}  // namespace velto::connect
