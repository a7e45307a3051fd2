/*
 * Finds the address at which the hub of one key answers, by racing candidate addresses, and keeps
 * the winner for a while. Callers go through resolve, which gives the kept route or waits on a
 * choosing that callers share. The choosing gathers candidates, races them with hello probes,
 * checks a home winner against the away side and may race again. What it learns goes into the
 * stored memory and from there into later gatherings. Failure reports, network changes and
 * distrust can drop the kept route, so that the next resolve looks again.
 */
#include "VeltoKit/hub/HubRoutes.h"

#include <algorithm>
#include <cctype>

#include <asio.hpp>

#include "Platform/foundation/Text.h"
#include "Platform/foundation/ThreadAnnotations.h"

namespace velto::kit {

using platform::Date;
using platform::Duration;
using platform::Url;
using Kind = AddressChoice::Kind;

// The key under which the maps and sets here file an address. Addresses with one origin share a
// key, so distrust of one covers the others; without an origin the whole text serves.
std::string addressKey(const Url& url) {
    auto o = AddressChoice::origin(url);
    return platform::asciiLowercased(o ? o->text() : url.text());
}

bool sameOrigin(const Url& a, const Url& b) {
    auto oa = AddressChoice::origin(a), ob = AddressChoice::origin(b);
    if (!oa && !ob) return true;
    return oa && ob && addressKey(*oa) == addressKey(*ob);
}

namespace {

// An address without a kind is not away either, so the home-side checks below include it.
bool isAway(const Url& u) { return AddressChoice::kind(u) == Kind::away; }

// The last resort of fallback, for when there is no candidate at all.
const Url& builtIn() {
    static const Url url = *Url::parse("http://127.0.0.1:7480");
    return url;
}

// What the probes of one race saw; shared by them.
struct Seen {
    // Not held across a co_await: a probe locks after its answer is in, and chooseRoute copies out
    // what it needs before it suspends. A lock kept over a wait could block the other probes.
    platform::Mutex lock;
    std::map<std::string, std::string> ids GUARDED_BY(lock);
    std::map<std::string, HubAbout> abouts GUARDED_BY(lock);
    struct Move {
        Url url;
        std::string name;
        std::optional<std::string> address;
    };
    // The whole address is kept beside its key, because distrust and the log take the address.
    std::map<std::string, Move> moved GUARDED_BY(lock);
    // Answers from a configured address or the hub installed here with another id than one that was kept
    // from an announcement: the hub there, should nothing answer with the kept id.
    std::map<std::string, std::string> others GUARDED_BY(lock);
};

}  // namespace

// One choosing that several callers wait for. Its timer never expires and serves as the signal:
// the task stores the result, sets done and then cancels the timer, which wakes the waiters
// together.
struct HubRoutes::Choosing {
    // One expiry for good: setting it again would cancel the other waiters.
    explicit Choosing(const asio::any_io_executor& ex) : wake(ex, asio::steady_timer::time_point::max()) {}
    asio::steady_timer wake;
    bool done = false;
    std::optional<RouteChoice> result;

    asio::awaitable<RouteChoice> wait() {
        // The flag is tested before each wait, so a caller that comes after the signal doesn't
        // wait for one that has passed, and one woken before the end waits on.
        while (!done) {
            std::error_code ec;
            co_await wake.async_wait(asio::redirect_error(asio::use_awaitable, ec));
        }
        co_return *result;
    }
};

// The keeper must be owned by a shared_ptr, since its coroutines call shared_from_this to keep it
// alive over their waits.
std::shared_ptr<HubRoutes> HubRoutes::make(std::string key, Sources sources, HubSignals& signals,
                                           platform::UserDefaults& store, platform::Clock& clock, HelloProbe probe) {
    return std::make_shared<HubRoutes>(std::move(key), std::move(sources), signals, store, clock, std::move(probe));
}

HubRoutes::HubRoutes(std::string key, Sources sources, HubSignals& signals, platform::UserDefaults& store,
                     platform::Clock& clock, HelloProbe probe)
    : keyed_(std::move(key)), sources_(std::move(sources)), probe_(std::move(probe)), signals_(signals), store_(store),
      clock_(clock), log_("VeltoKit", "HubRoutes") {
    memory_ = HubMemory::load(keyed_, store_);
}

asio::awaitable<Url> HubRoutes::resolve() {
    RouteChoice c = co_await resolveChoice();
    co_return c.url;
}

// The age of the kept route decides. Below keepFor it is given as it is; below reuseFor it is
// still given at once while a new choosing runs behind it; past that, or with no kept route, the
// caller waits for the choosing.
asio::awaitable<RouteChoice> HubRoutes::resolveChoice() {
    auto self = shared_from_this();
    auto ex = co_await asio::this_coro::executor;
    if (current_) {
        double age = (now() - current_->at).count();
        if (age < keepFor) co_return RouteChoice{current_->url, current_->homeFailed};
        if (age < reuseFor) {
            if (!choosing_) startChoosing(ex);
            co_return RouteChoice{current_->url, current_->homeFailed};
        }
    }
    auto task = choosing_ ? choosing_ : startChoosing(ex);
    RouteChoice c = co_await task->wait();
    co_return c;
}

// Makes the new choosing the one that later callers join. It is spawned detached and holds the
// keeper itself, so it runs on when the caller that started it is cancelled.
std::shared_ptr<HubRoutes::Choosing> HubRoutes::startChoosing(const asio::any_io_executor& ex) {
    std::int64_t mine = ++choices_;
    std::int64_t network = network_;
    auto task = std::make_shared<Choosing>(ex);
    choosing_ = task;
    auto self = shared_from_this();
    // Captures nothing and takes its state as parameters: those are copied into the coroutine,
    // while captures would go with the lambda object when this function returns.
    auto body = [](std::shared_ptr<HubRoutes> self, std::shared_ptr<Choosing> task, std::int64_t mine,
                   std::int64_t network) -> asio::awaitable<void> {
        RouteChoice c = co_await self->chooseRoute();
        // Left in place, a finished choosing would be joined by later callers, who would get its
        // old result. One overtaken by a newer choosing must not clear the slot, which now names
        // the other.
        if (self->choices_ == mine) self->choosing_.reset();
        // The network changed during the race, so the winner says little about the present one;
        // the waiters get the outcome of a fresh resolve instead.
        if (self->network_ != network) c = co_await self->resolveChoice();
        task->result = c;
        task->done = true;
        task->wake.cancel();
    };
    asio::co_spawn(ex, body(self, task, mine, network), asio::detached);
    return task;
}

// A late report about an address no longer in use leaves the present route alone.
void HubRoutes::failed(const Url& address) {
    if (current_ && sameOrigin(current_->url, address)) current_.reset();
}

// A running choosing isn't stopped. The new network number keeps its winner from being stored and
// makes it resolve again, and the emptied slot lets the next caller start a choosing on the new
// network.
void HubRoutes::networkChanged() {
    current_.reset();
    workedAt_.reset();
    ++network_;
    choosing_.reset();
}

// Collects the addresses to race. Those configured, remembered or guessed go into the list;
// addresses known only from an announcement stay apart, to be raced when the list brings no
// winner. A source that isn't set counts as empty.
asio::awaitable<HubRoutes::Candidates> HubRoutes::gatherCandidates() {
    auto configured = sources_.configured ? sources_.configured() : std::vector<Url>{};
    auto guesses = sources_.guesses ? sources_.guesses() : std::vector<Url>{};
    std::vector<Url> remembered;
    if (memory_.away)
        if (auto u = Url::parse(*memory_.away)) remembered.push_back(*u);
    for (const auto& t : memory_.local)
        if (auto u = Url::parse(t)) remembered.push_back(*u);

    // Success in this run goes before the stored time. If the hub worked recently and there is a
    // configured or remembered address to race, foundNow is asked in place of found.
    auto worked = workedAt_ ? workedAt_ : memory_.workedAt;
    std::vector<FoundHub> found;
    if (sources_.foundNow && worked && (now() - *worked).count() < workedRecently &&
        !(configured.empty() && remembered.empty()))
        found = co_await sources_.foundNow();
    else if (sources_.found)
        found = co_await sources_.found();

    std::vector<Url> matching;
    // With a remembered id, announcements of other hubs are left out. With neither an id nor a
    // configured address, announcements count only if they agree on one id: two addresses of hub A
    // are both taken, but A and B together give none, as picking one would be a guess.
    if (memory_.id) {
        for (const auto& f : found)
            if (f.id == *memory_.id) matching.push_back(f.url);
    } else if (configured.empty()) {
        std::set<std::string> ids;
        for (const auto& f : found) ids.insert(f.id);
        if (ids.size() == 1)
            for (const auto& f : found) matching.push_back(f.url);
    }
    // Once the hub has named its own addresses, an announced one counts only when it is one of them, and
    // those are candidates already.
    if (memory_.learnedAt || !remembered.empty()) matching.clear();
    std::vector<Url> rememberedHome, rememberedAway;
    for (const auto& u : remembered) (isAway(u) ? rememberedAway : rememberedHome).push_back(u);

    Candidates out;
    Date t = now();
    // Distrust holds back home-side addresses only, and ends by itself once its time is reached.
    auto usable = [&](const Url& u) {
        if (isAway(u)) return true;
        auto d = distrusted_.find(addressKey(u));
        return d == distrusted_.end() || d->second <= t;
    };
    // Keys go in before the usable test, so an announced address that is already in this list,
    // held back or not, isn't added a second time.
    std::set<std::string> vouched;
    for (auto& u : AddressChoice::order({rememberedHome, configured, rememberedAway, guesses})) {
        vouched.insert(addressKey(u));
        if (usable(u)) out.list.push_back(u);
    }
    for (auto& u : AddressChoice::order({matching}))
        if (!vouched.contains(addressKey(u)) && usable(u)) out.announced.push_back(u);
    // Where a hello that gives no id is still accepted.
    for (const auto* list : {&configured, &remembered})
        for (const auto& u : *list)
            if (AddressChoice::kind(u))
                if (auto o = AddressChoice::origin(u)) out.knownKeys.insert(addressKey(*o));
    // Where a hub may replace an id that was kept from an announcement. Remembered addresses are
    // not enough for that.
    for (const auto* list : {&configured, &guesses})
        for (const auto& u : *list)
            if (auto o = AddressChoice::origin(u)) out.vouchedKeys.insert(addressKey(*o));
    co_return out;
}

// The address to use when no race was won: the first away candidate, else the first one, else the
// built-in. With home H and away A it gives A and says that home failed; with H alone it gives H
// and doesn't.
RouteChoice HubRoutes::fallback(const std::vector<Url>& candidates) const {
    auto away = std::find_if(candidates.begin(), candidates.end(), isAway);
    Url url = away != candidates.end() ? *away : !candidates.empty() ? candidates.front() : builtIn();
    bool homeSide = std::any_of(candidates.begin(), candidates.end(), [](const Url& u) { return !isAway(u); });
    return RouteChoice{url, isAway(url) && homeSide};
}

// Races in rounds, at most maxRaces of them. A further round follows when a home winner turns out
// stale, or when nobody won but an address said it moved and there were home-side candidates. In
// both cases the address was distrusted first, so that the next gathering leaves a home-side one
// out.
asio::awaitable<RouteChoice> HubRoutes::chooseRoute() {
    auto self = shared_from_this();
    // Lasts over the rounds, so that what an away hub said needn't be asked again for the next
    // home winner.
    std::map<std::string, std::optional<HubAbout>> awayAnswers;
    std::int64_t network = network_;
    // A home-side address given up in an earlier round still lost to the away side.
    bool homeSeen = false;
    for (int round = 0;; ++round) {
        Candidates gathered = co_await gatherCandidates();
        std::vector<Url> candidates = gathered.list;
        auto seen = std::make_shared<Seen>();
        auto rememberedId = memory_.id;
        // An id kept from an announcement, which anyone can make, gives way to the hub that answers where
        // the user or this computer says it is, when no trusted route answers with that id.
        bool idGivesWay = !memory_.idTrusted;
        auto knownKeys = gathered.knownKeys;
        auto vouchedKeys = gathered.vouchedKeys;
        auto probe = probe_;
        AddressChoice::Probe raceProbe = [seen, rememberedId, idGivesWay, knownKeys, vouchedKeys,
                                          probe](Url url) -> asio::awaitable<bool> {
            ProbeResult r = co_await probe(url);
            auto key = addressKey(url);
            if (auto* hub = std::get_if<ProbeResult::Hub>(&r.value)) {
                // An answer with an id passes when none is remembered or the two are equal; one
                // without an id passes only at a known address. With "a" remembered, "b" is
                // refused, but noted as another hub if "a" isn't trusted and the address is
                // configured or guessed.
                bool accept = hub->id ? (!rememberedId || *rememberedId == *hub->id) : knownKeys.count(key) > 0;
                platform::MutexLock g(seen->lock);
                if (!accept && hub->id && idGivesWay && vouchedKeys.count(key) > 0) seen->others[key] = *hub->id;
                if (!accept) co_return false;
                if (hub->id) seen->ids[key] = *hub->id;
                if (hub->about) seen->abouts[key] = *hub->about;
                co_return true;
            }
            if (auto* moved = std::get_if<ProbeResult::MovedAway>(&r.value)) {
                platform::MutexLock g(seen->lock);
                seen->moved.insert_or_assign(key, Seen::Move{url, moved->name, moved->address});
            }
            co_return false;
        };
        AddressChoice::Choice race = co_await AddressChoice::choose(candidates, AddressChoice::awayHeadStart, raceProbe, clock_);
        // The first candidate in list order that gave another id wins now. With "a" kept from an
        // announcement and "b" answering at the configured address, that address wins, and
        // learnOver below puts "b" in the memory.
        if (!race.url && idGivesWay) {
            platform::MutexLock g(seen->lock);
            for (const auto& u : candidates) {
                auto other = seen->others.find(addressKey(u));
                if (other == seen->others.end()) continue;
                race.url = u;
                seen->ids[other->first] = other->second;
                break;
            }
        }
        // A race of their own, after the first came to nothing, so an announced address can't win
        // by being faster than a configured one. They join candidates but not gathered.list, which
        // is how an announced winner is told apart below.
        if (!race.url && !gathered.announced.empty()) {
            auto next = co_await AddressChoice::choose(gathered.announced, AddressChoice::awayHeadStart, raceProbe, clock_);
            if (next.searched == ConnectionSearch::both) race.searched = next.searched;
            race.url = next.url;
            candidates.insert(candidates.end(), gathered.announced.begin(), gathered.announced.end());
        }
        homeSeen = homeSeen || std::any_of(candidates.begin(), candidates.end(), [](const Url& u) { return !isAway(u); });

        std::map<std::string, Seen::Move> moved;
        {
            platform::MutexLock g(seen->lock);
            // Copied so that the lock is free while distrust changes and saves the memory.
            moved = seen->moved;
        }
        // A hello carries no key and proves nothing, so its "moved" answer only stops this address being
        // tried; it never points the key at the address it names.
        for (auto& [key, m] : moved) {
            log_.info("%{public}s says it moved to %{public}s", m.url.text(), m.name);
            distrust(m.url);
        }

        bool again = false;
        if (!race.url) {
            bool homeLeft = std::any_of(candidates.begin(), candidates.end(), [](const Url& u) { return !isAway(u); });
            if (!moved.empty() && homeLeft) {
                again = true;
            } else {
                signals_.setRoute(std::nullopt, race.searched, std::nullopt);
                // From the gathered list, not candidates, so an announced address that didn't win
                // isn't handed out.
                co_return fallback(gathered.list);
            }
        } else {
            const Url& winner = *race.url;
            auto key = addressKey(winner);
            if (!isAway(winner)) {
                std::optional<HubAbout> about;
                {
                    platform::MutexLock g(seen->lock);
                    auto it = seen->abouts.find(key);
                    if (it != seen->abouts.end()) about = it->second;
                }
                std::vector<Url> away;
                for (auto& u : candidates)
                    if (isAway(u)) away.push_back(u);
                // A home hub can answer and still be out of date, so a home winner must also pass
                // the comparison with the away side; an away winner has no such check.
                auto reason = co_await staleHomeReason(winner, about, away, awayAnswers);
                if (reason) {
                    std::optional<HubAbout> awayAbout;
                    for (auto& [k, a] : awayAnswers)
                        if (a) awayAbout = a;
                    giveUp(winner, *reason, awayAbout);
                    again = true;
                }
            }
            if (!again) {
                bool homeFailed = isAway(winner) && homeSeen;
                std::optional<std::string> id;
                {
                    platform::MutexLock g(seen->lock);
                    auto it = seen->ids.find(key);
                    if (it != seen->ids.end()) id = it->second;
                }
                // An announced winner's id is kept as one that came from an announcement: later choosings
                // refuse another announced id, and a configured or installed hub with another id replaces it.
                bool announced = std::none_of(gathered.list.begin(), gathered.list.end(),
                                              [&](const Url& u) { return addressKey(u) == key; });
                // This leaves idTrusted as it was, while learnOver sets it.
                if (id && announced) learn(id, std::nullopt);
                if (id && !announced) learnOver(*id, gathered.vouchedKeys.count(key) > 0);
                // After a network change the winner is still returned but not kept, and the
                // choosing's own check then resolves anew.
                if (network_ == network) {
                    current_ = Kept{winner, now(), homeFailed};
                    signals_.setRoute(isAway(winner) ? ConnectionPlace::away : ConnectionPlace::home, race.searched, winner);
                    markWorked();
                }
                co_return RouteChoice{winner, homeFailed};
            }
        }
        // The rounds are used up. Candidates are gathered again because the last round may have
        // distrusted an address that the earlier list still holds.
        if (round + 1 >= maxRaces) {
            Candidates last = co_await gatherCandidates();
            bool anyAway = std::any_of(last.list.begin(), last.list.end(), isAway);
            signals_.setRoute(std::nullopt, anyAway ? ConnectionSearch::both : ConnectionSearch::home, std::nullopt);
            co_return fallback(last.list);
        }
    }
}

// Judges home by the first away address that answers as the same hub, and gives the reason it is
// stale or none. If no away address answers, home passes but isn't marked as verified, so the next
// choosing asks again.
asio::awaitable<std::optional<std::string>> HubRoutes::staleHomeReason(const Url& home, std::optional<HubAbout> about,
                                                                        std::vector<Url> away,
                                                                        std::map<std::string, std::optional<HubAbout>>& abouts) {
    auto self = shared_from_this();
    auto homeKey = addressKey(home);
    auto v = verifiedAt_.find(homeKey);
    if (v != verifiedAt_.end() && (now() - v->second).count() < verifyEvery) co_return std::nullopt;
    for (auto& candidate : away) {
        auto key = addressKey(candidate);
        std::optional<HubAbout> awayAbout;
        auto known = abouts.find(key);
        if (known != abouts.end()) {
            awayAbout = known->second;
        } else {
            ProbeResult r = co_await probe_(candidate);
            auto* hub = std::get_if<ProbeResult::Hub>(&r.value);
            // Another hub's records say nothing about this one, so its answer is passed over like
            // a failed probe.
            if (!hub || (memory_.id && hub->id && *memory_.id != *hub->id)) continue;
            // Stored even when the hub said nothing about itself, so that this too isn't asked
            // again.
            abouts[key] = hub->about;
            awayAbout = hub->about;
        }
        if (auto reason = HubAbout::staleReason(about, awayAbout)) co_return reason;
        verifiedAt_[homeKey] = now();
        co_return std::nullopt;
    }
    co_return std::nullopt;
}

// The name is taken from the away side, since home has just been judged out of date.
void HubRoutes::giveUp(const Url& address, const std::string& reason, const std::optional<HubAbout>& awayAbout) {
    log_.info("Giving up on %{public}s: %{public}s", address.text(), reason);
    distrust(address);
    if (awayAbout && awayAbout->name && !awayAbout->name->empty() && memory_.name != awayAbout->name) {
        memory_.name = awayAbout->name;
        saveMemory();
    }
}

// Holds the address back for distrustFor seconds and removes it from the remembered local ones. A
// configured address therefore returns by itself after that time, while one that was only
// remembered stays gone until the hub names it again.
void HubRoutes::distrust(const Url& address) {
    auto key = addressKey(address);
    distrusted_[key] = now() + Duration(distrustFor);
    verifiedAt_.erase(key);
    if (current_ && addressKey(current_->url) == key) current_.reset();
    auto before = memory_.local.size();
    std::erase_if(memory_.local, [&](const std::string& t) {
        auto u = Url::parse(t);
        return u && addressKey(*u) == key;
    });
    if (memory_.local.size() != before) saveMemory();
}

namespace {

// A route without an origin matches nothing here, not even another without one.
bool sameOriginIn(const Url& route, const std::vector<Url>& list) {
    auto origin = AddressChoice::origin(route);
    if (!origin) return false;
    auto key = addressKey(*origin);
    return std::any_of(list.begin(), list.end(), [&](const Url& u) {
        auto o = AddressChoice::origin(u);
        return o && addressKey(*o) == key;
    });
}

}  // namespace

// Asks the sources anew at each call, so a changed configuration counts at once.
bool HubRoutes::vouched(const Url& route) const {
    for (const auto* source : {&sources_.configured, &sources_.guesses})
        if (*source && sameOriginIn(route, (*source)())) return true;
    return false;
}

// Wider than vouched: the addresses in the memory count too.
bool HubRoutes::trusted(const Url& route) const {
    if (vouched(route)) return true;
    std::vector<Url> remembered;
    for (const auto& t : memory_.local)
        if (auto u = Url::parse(t)) remembered.push_back(*u);
    if (memory_.away)
        if (auto u = Url::parse(*memory_.away)) remembered.push_back(*u);
    return sameOriginIn(route, remembered);
}

// Keeps an id as trusted. A different remembered id gives way only if it is untrusted and the
// route is vouched for: untrusted "a" becomes "b" when a configured address says so, but stays
// when a merely remembered one does. The same id again just raises the trust.
void HubRoutes::learnOver(const std::string& id, bool vouchedRoute) {
    if (memory_.id && *memory_.id != id && (memory_.idTrusted || !vouchedRoute)) return;
    HubMemory next = memory_;
    next.id = id;
    next.idTrusted = true;
    if (next != memory_) {
        memory_ = next;
        saveMemory();
    }
}

// Unlike the moved answer to a hello, this one can set the away address, but only if none is
// remembered or configured, the old address was trusted and the new one is of the away kind.
void HubRoutes::movedAway(const Url& address, const std::string& name, const std::optional<std::string>& newAddress) {
    log_.info("%{public}s says it moved to %{public}s", address.text(), name);
    // Judged before the distrust below drops the address from the memory.
    bool vouched = trusted(address);
    distrust(address);
    // Copied after the distrust, which may have removed the address from the memory; an earlier
    // copy would bring it back.
    HubMemory next = memory_;
    next.name = name;
    auto configured = sources_.configured ? sources_.configured() : std::vector<Url>{};
    bool configuredAway = std::any_of(configured.begin(), configured.end(), isAway);
    if (!next.away && !configuredAway && newAddress && vouched) {
        if (auto u = Url::parse(*newAddress))
            if (auto o = AddressChoice::origin(*u); o && isAway(*o)) next.away = o->text();
    }
    if (next != memory_) {
        memory_ = next;
        saveMemory();
    }
}

// Fills in a missing id but doesn't replace one: with another id remembered, the name is dropped
// as well. The trust of the id is left alone.
void HubRoutes::learn(const std::optional<std::string>& id, const std::optional<std::string>& name) {
    if (!id) return;
    if (memory_.id && *memory_.id != *id) return;
    HubMemory next = memory_;
    next.id = id;
    if (name) next.name = name;
    if (next != memory_) {
        memory_ = next;
        saveMemory();
    }
}

void HubRoutes::markWorked() {
    Date t = now();
    workedAt_ = t;
    // Saved at most about every 600 seconds, to spare the store: after a save at 12:00, success at
    // 12:05 stays in workedAt_ and one at 12:10 is saved. A stored time in the future, as after
    // the clock was set back, is replaced at once.
    if (!memory_.workedAt || (t - *memory_.workedAt).count() >= 600 || *memory_.workedAt > t) {
        memory_.workedAt = t;
        saveMemory();
    }
}

// Saying yes also records the time, so a caller must ask the hub then; a second call right after
// says no.
bool HubRoutes::dueToAsk() {
    Date t = now();
    if (askedAt_ && (t - *askedAt_).count() < askEvery) return false;
    askedAt_ = t;
    return true;
}

// Takes the hub's own list of addresses, under the same rule for a differing id as learnOver. The
// old addresses are replaced as a whole, so those the hub no longer names, the away one included,
// are forgotten.
void HubRoutes::learnAddresses(const HubAddressesReply& reply, const Url& via) {
    if (!trusted(via)) return;
    if (memory_.id && *memory_.id != reply.id && (memory_.idTrusted || !vouched(via))) return;
    std::optional<std::string> away;
    if (reply.away)
        if (auto u = Url::parse(reply.away->address))
            if (auto o = AddressChoice::origin(*u)) away = o->text();
    std::vector<std::string> local;
    // Entries that don't parse, have no origin or are of the away kind are left out.
    for (const auto& t : reply.local)
        if (auto u = Url::parse(t))
            if (auto o = AddressChoice::origin(*u); o && !isAway(*o)) local.push_back(o->text());
    HubMemory next = memory_;
    next.id = reply.id;
    next.idTrusted = true;
    next.name = reply.name;
    next.local = local;
    next.away = away;
    next.awayKind = away ? std::optional(reply.away->kind) : std::nullopt;
    // Compared while next still carries the old learnedAt; with the new time set first, an
    // unchanged reply would differ and be saved again.
    if (next != memory_) {
        next.learnedAt = now();
        memory_ = next;
        saveMemory();
    }
}

void HubRoutes::saveMemory() { memory_.save(keyed_, store_); }

}  // namespace velto::kit
