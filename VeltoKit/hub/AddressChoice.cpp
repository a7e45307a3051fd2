/*
 * Classifies an address by its scheme and host alone, without any lookup, and builds the rest on
 * that answer: origin and order drop addresses that have no kind, and choose splits its candidates
 * into two sides by it. The race runs as child coroutines that share one Race: each child queues
 * an Answer and wakes choose, which takes answers one at a time and starts the away side when it
 * is due. Before choose returns, it cancels the children and waits until they have finished.
 */
#include "VeltoKit/hub/AddressChoice.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <deque>
#include <memory>
#include <regex>

#include <asio.hpp>

#include "Platform/foundation/Numbers.h"
#include "Platform/foundation/PercentEncoding.h"
#include "Platform/foundation/Text.h"

namespace velto::kit {
namespace {

// The dot-separated pieces that read as base-10 integers; others are skipped.
std::vector<long long> numbers(std::string_view host) {
    std::vector<long long> out;
    size_t start = 0;
    while (start <= host.size()) {
        auto end = host.find('.', start);
        if (end == std::string_view::npos) end = host.size();
        auto piece = host.substr(start, end - start);
        if (auto v = platform::readInteger(piece)) out.push_back(*v);
        start = end + 1;
    }
    return out;
}

}  // namespace

std::string_view AddressChoice::word(Kind kind) {
    switch (kind) {
        case Kind::thisComputer: return "this-computer";
        case Kind::home: return "home";
        case Kind::away: return "away";
    }
    return "away";
}

std::optional<AddressChoice::Kind> AddressChoice::kindFromWord(std::string_view w) {
    if (w == "this-computer") return Kind::thisComputer;
    if (w == "home") return Kind::home;
    if (w == "away") return Kind::away;
    return std::nullopt;
}

bool AddressChoice::isTailscaleNumber(std::string_view host) {
    auto n = numbers(host);
    // This is a /10 block: the first number is 100 and the top two bits of the second are fixed,
    // which leaves 64 to 127. A second number of 100 passes, 128 doesn't.
    return n.size() == 4 && n[0] == 100 && n[1] >= 64 && n[1] <= 127;
}

bool AddressChoice::isPrivateNumber(std::string_view host) {
    auto n = numbers(host);
    if (n.size() != 4) return false;
    for (auto v : n)
        if (v < 0 || v > 255) return false;
    return n[0] == 10 || (n[0] == 169 && n[1] == 254) || (n[0] == 172 && n[1] >= 16 && n[1] <= 31) ||
           (n[0] == 192 && n[1] == 168);
}

std::optional<AddressChoice::Kind> AddressChoice::kind(const platform::Url& url) {
    auto scheme = platform::asciiLowercased(url.scheme());
    if (scheme != "http" && scheme != "https") return std::nullopt;
    auto host = platform::asciiLowercased(platform::percentDecodeLenient(url.host()));
    if (host.empty()) return std::nullopt;
    // An IPv6 host may come in brackets; without them "[::1]" matches the loopback test below.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host == "localhost" || host.starts_with("127.") || host == "::1") return Kind::thisComputer;
    if (host.ends_with(".local")) return Kind::home;
    // A bare machine name resolves on the local network, so it counts as home. The colon test
    // keeps IPv6 addresses, which have no dots either, out of this case.
    if (host.find('.') == std::string::npos && host.find(':') == std::string::npos) return Kind::home;
    if (isTailscaleNumber(host)) return Kind::away;
    if (isPrivateNumber(host)) return Kind::home;
    if (host.find(':') != std::string::npos) {
        // Unique local addresses start with fc or fd and link-local ones with fe80 to febf:
        // "fd12:" and "fe9a:" are home, while "2001:" is away. The host is already in lower case,
        // so the pattern needs no capitals.
        static const std::regex local("^(f[cd][0-9a-f]{2}|fe[89ab][0-9a-f]):");
        return std::regex_search(host, local) ? Kind::home : Kind::away;
    }
    return Kind::away;
}

std::optional<AddressChoice::Kind> AddressChoice::kind(std::string_view address) {
    auto url = platform::Url::parse(address);
    return url ? kind(*url) : std::nullopt;
}

ConnectionPlace AddressChoice::place(const platform::Url& url) {
    // An address without a kind, such as one with another scheme, counts as home here.
    return kind(url) == Kind::away ? ConnectionPlace::away : ConnectionPlace::home;
}

std::optional<platform::Url> AddressChoice::origin(const platform::Url& url) {
    if (!kind(url)) return std::nullopt;
    return url.originOnly();
}

std::vector<platform::Url> AddressChoice::order(const std::vector<std::vector<platform::Url>>& lists) {
    std::vector<platform::Url> unique;
    std::vector<std::string> seen;
    for (const auto& list : lists) {
        for (const auto& url : list) {
            auto o = origin(url);
            if (!o) continue;
            // Repeats are found by origin, not by full address, so two paths on one host and port
            // give one entry, placed where the first of them stood.
            auto key = platform::asciiLowercased(o->text());
            if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
            seen.push_back(key);
            unique.push_back(*o);
        }
    }
    std::vector<platform::Url> out;
    auto group = [&](auto&& pred) {
        for (const auto& u : unique)
            if (pred(u)) out.push_back(u);
    };
    group([](const platform::Url& u) { return kind(u) == Kind::thisComputer; });
    group([](const platform::Url& u) { return kind(u) == Kind::home; });
    group([](const platform::Url& u) { return kind(u) == Kind::away && platform::asciiLowercased(u.scheme()) == "https"; });
    group([](const platform::Url& u) { return kind(u) == Kind::away && platform::asciiLowercased(u.scheme()) != "https"; });
    return out;
}

namespace {

// An answer without a url is a no from a probe, or the end of the head start, which never carries
// one.
struct Answer {
    enum class Side { home, away, headStartOver } side;
    std::optional<platform::Url> url;
};

// Where the children of one race leave their answers; lives on the main loop.
struct Race {
    explicit Race(const asio::any_io_executor& ex) : wake(ex) {}
    std::deque<Answer> answers;
    asio::steady_timer wake;
    std::vector<std::shared_ptr<asio::cancellation_signal>> signals;
    int running = 0;
    bool over = false;

    // After the race is over answers are dropped, but the wake-up still happens: choose is then
    // waiting for running to reach zero.
    void post(Answer a) {
        if (!over) answers.push_back(std::move(a));
        wake.cancel();
    }
    void cancelAll() {
        for (auto& s : signals) s->emit(asio::cancellation_type::terminal);
    }
    asio::awaitable<void> waitForNews() {
        // The timer never expires by itself; it serves as a signal that post raises by cancelling
        // it. A cancel with nobody waiting is not remembered, so callers check the queue or the
        // running count before they wait. The error code takes the cancellation, which would
        // otherwise be thrown.
        wake.expires_at(asio::steady_timer::time_point::max());
        std::error_code ec;
        co_await wake.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    }
};

void startChild(const std::shared_ptr<Race>& race, asio::awaitable<Answer> work) {
    auto signal = std::make_shared<asio::cancellation_signal>();
    race->signals.push_back(signal);
    // Counted before the spawn and uncounted in the completion handler, so running covers a child
    // from its start until its answer is posted.
    ++race->running;
    asio::co_spawn(race->wake.get_executor(), std::move(work),
                   asio::bind_cancellation_slot(signal->slot(), [race, signal](std::exception_ptr, Answer a) {
                       --race->running;
                       race->post(std::move(a));
                   }));
}

asio::awaitable<Answer> probeChild(Answer::Side side, platform::Url url, platform::Duration wait,
                                   AddressChoice::Probe probe, platform::Clock& clock) {
    if (wait.count() > 0) {
        if (!co_await clock.sleep(wait)) co_return Answer{side, std::nullopt};
    }
    bool yes = co_await probe(url);
    co_return Answer{side, yes ? std::optional(url) : std::nullopt};
}

asio::awaitable<Answer> headStartChild(platform::Duration wait, platform::Clock& clock) {
    co_await clock.sleep(wait);
    co_return Answer{Answer::Side::headStartOver, std::nullopt};
}

}  // namespace

asio::awaitable<AddressChoice::Choice> AddressChoice::choose(std::vector<platform::Url> addresses,
                                                             platform::Duration headStart, Probe probe,
                                                             platform::Clock& clock) {
    std::vector<platform::Url> home, away;
    // Addresses without a kind join the home side, so they are probed at once.
    for (auto& a : addresses) (kind(a) == Kind::away ? away : home).push_back(a);
    Choice choice;
    choice.searched = away.empty() ? ConnectionSearch::home : ConnectionSearch::both;
    if (home.empty() && away.empty()) co_return choice;

    auto race = std::make_shared<Race>(co_await asio::this_coro::executor);
    int homePending = static_cast<int>(home.size());
    int awayPending = static_cast<int>(away.size());
    bool awayStarted = false;
    // Two events can call for this, the last home no and the end of the head start; awayStarted
    // lets only the first one start the probes. With a head start of 0.3 seconds, three away
    // addresses wait 0, 0.3 and 0.6 seconds from here.
    auto startAway = [&] {
        awayStarted = true;
        for (std::size_t i = 0; i < away.size(); ++i)
            startChild(race, probeChild(Answer::Side::away, away[i], headStart * static_cast<double>(i), probe, clock));
    };
    if (!home.empty()) {
        for (auto& h : home) startChild(race, probeChild(Answer::Side::home, h, platform::Duration(0), probe, clock));
        if (!away.empty()) startChild(race, headStartChild(headStart, clock));
    } else {
        startAway();
    }

    // Covers leaving by an exception: the children are still cancelled, and over is set first so
    // their late answers are dropped.
    struct CancelOnExit {
        std::shared_ptr<Race> race;
        ~CancelOnExit() {
            race->over = true;
            race->cancelAll();
        }
    } guard{race};

    bool ended = false;
    while (!ended) {
        if (race->answers.empty()) {
            if (race->running == 0) break;
            co_await race->waitForNews();
            continue;
        }
        Answer a = std::move(race->answers.front());
        race->answers.pop_front();
        if (a.url) {
            choice.url = a.url;
            break;
        }
        switch (a.side) {
            case Answer::Side::home:
                // If the last home probe says no after 0.1 seconds, the away side starts then
                // instead of at 0.3, and the later headStartOver finds it already started.
                if (--homePending == 0) {
                    if (!awayStarted && !away.empty()) startAway();
                    if (awayPending == 0) ended = true;
                }
                break;
            case Answer::Side::away:
                --awayPending;
                if (homePending == 0 && awayPending == 0) ended = true;
                break;
            case Answer::Side::headStartOver:
                if (!awayStarted) startAway();
                if (homePending == 0 && awayPending == 0) ended = true;
                break;
        }
    }
    race->over = true;
    // The children hold the clock by reference, so choose stays until the last one has finished,
    // even when a winner is known.
    race->cancelAll();
    while (race->running > 0) co_await race->waitForNews();
    co_return choice;
}

}  // namespace velto::kit
