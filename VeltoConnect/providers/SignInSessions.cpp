#include "VeltoConnect/providers/SignInSessions.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <vector>

#include "Platform/dispatch/Task.h"
#include "Platform/foundation/Text.h"
#include "Platform/foundation/ThreadAnnotations.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoConnect/runner/Runner.h"
#include "VeltoConnect/providers/Installer.h"

namespace velto::connect {

using std::string;
using std::string_view;

namespace {

// The regular expressions' white space: tab, line feed, form feed, carriage return and the separators.
bool linkSpace(UChar32 c) {
    if (c == '\t' || c == '\n' || c == '\f' || c == '\r') return true;
    const auto type = u_charType(c);
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

bool asciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

size_t findNoCase(string_view text, string_view what, size_t from) {
    for (size_t i = from; i + what.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < what.size() && platform::asciiLower(text[i + k]) == what[k]) ++k;
        if (k == what.size()) return i;
    }
    return string_view::npos;
}

}  // namespace

string SignInReader::stripEscapes(string_view text) {
    string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\x1b' && i + 1 < text.size() && text[i + 1] == ']') {
            // An operating-system command ends with a bell or with ESC and a backslash; unended, it stays.
            size_t j = i + 2;
            while (j < text.size() && text[j] != '\x07' && text[j] != '\x1b') ++j;
            if (j < text.size() && text[j] == '\x07') {
                i = j + 1;
                continue;
            }
            if (j + 1 < text.size() && text[j] == '\x1b' && text[j + 1] == '\\') {
                i = j + 2;
                continue;
            }
        }
        out += c;
        ++i;
    }
    string csi;
    csi.reserve(out.size());
    for (size_t k = 0; k < out.size();) {
        if (out[k] == '\x1b' && k + 1 < out.size() && out[k + 1] == '[') {
            size_t j = k + 2;
            while (j < out.size() && out[j] >= 0x30 && out[j] <= 0x3f) ++j;
            while (j < out.size() && out[j] >= 0x20 && out[j] <= 0x2f) ++j;
            if (j < out.size() && out[j] >= 0x40 && out[j] <= 0x7e) {
                k = j + 1;
                continue;
            }
        }
        csi += out[k++];
    }
    string lines;
    lines.reserve(csi.size());
    for (size_t k = 0; k < csi.size(); ++k) {
        if (csi[k] == '\r') {
            if (k + 1 < csi.size() && csi[k + 1] == '\n') lines += '\n', ++k;
            continue;
        }
        lines += csi[k];
    }
    return lines;
}

std::optional<std::pair<string, size_t>> SignInReader::firstLink(string_view text,
                                                                 const std::function<bool(const platform::Url&)>& accept) {
    constexpr string_view start = "https://";
    size_t from = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    while (true) {
        const size_t at = text.find(start, from);
        if (at == string_view::npos) return std::nullopt;
        // The match runs over every character that isn't white space.
        auto end = static_cast<int32_t>(at + start.size());
        while (end < length) {
            int32_t next = end;
            UChar32 c;
            U8_NEXT(bytes, next, length, c);
            if (c >= 0 && linkSpace(c)) break;
            end = next;
        }
        const auto matchEnd = static_cast<size_t>(end);
        if (matchEnd == at + start.size()) {
            from = at + 1;
            continue;
        }
        from = matchEnd;
        // A link at the very end may still be growing.
        if (matchEnd >= text.size()) return std::nullopt;
        string_view link = text.substr(at, matchEnd - at);
        while (!link.empty() && string_view(")].,;:!").find(link.back()) != string_view::npos) link.remove_suffix(1);
        auto url = platform::Url::parse(link);
        if (url && accept(*url)) return std::make_pair(string(link), matchEnd);
    }
}

bool SignInReader::isClaudePage(const platform::Url& url, const SignInHosts& hosts) {
    return url.scheme() == "https" && !url.hasUser() && !url.port() && !url.fragment() &&
           (url.host() == hosts.claude || url.host() == hosts.claudeConsole) &&
           (url.path() == "/oauth/authorize" || url.path() == "/cai/oauth/authorize") && url.query().has_value();
}

bool SignInReader::isCodexPage(const platform::Url& url, const SignInHosts& hosts) {
    return url.scheme() == "https" && !url.hasUser() && !url.port() && !url.fragment() && url.host() == hosts.codex &&
           url.path() == "/codex/device" && !url.query();
}

std::optional<string> SignInReader::deviceCode(string_view text, size_t after) {
    if (after > text.size()) return std::nullopt;
    constexpr string_view phrase = "one-time code";
    const size_t at = findNoCase(text, phrase, after);
    if (at == string_view::npos) return std::nullopt;
    const size_t lineEnd = text.find('\n', at + phrase.size());
    if (lineEnd == string_view::npos) return std::nullopt;
    std::vector<string_view> pieces;
    string_view rest = text.substr(lineEnd + 1);
    while (true) {
        const size_t nl = rest.find('\n');
        if (nl == string_view::npos) {
            pieces.push_back(rest);
            break;
        }
        pieces.push_back(rest.substr(0, nl));
        rest.remove_prefix(nl + 1);
    }
    if (pieces.size() < 2) return std::nullopt;
    pieces.pop_back();
    for (string_view piece : pieces) {
        while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t')) piece.remove_prefix(1);
        while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t')) piece.remove_suffix(1);
        if (piece.empty()) continue;
        const bool code = piece.size() == 10 && piece[4] == '-' &&
                          std::all_of(piece.begin(), piece.begin() + 4, asciiAlnum) &&
                          std::all_of(piece.begin() + 5, piece.end(), asciiAlnum);
        if (code) return string(piece);
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<SignInPrompt> SignInReader::findPrompt(string_view raw, SignInKind kind, const SignInHosts& hosts) {
    const string text = stripEscapes(raw);
    if (kind == SignInKind::claude) {
        auto link = firstLink(text, [&](const platform::Url& u) { return isClaudePage(u, hosts); });
        if (!link) return std::nullopt;
        return SignInPrompt{link->first, std::nullopt, true};
    }
    auto link = firstLink(text, [&](const platform::Url& u) { return isCodexPage(u, hosts); });
    if (!link) return std::nullopt;
    auto code = deviceCode(text, link->second);
    if (!code) return std::nullopt;
    return SignInPrompt{link->first, code, false};
}

std::optional<SignInPrompt> SignInReader::feed(string_view chunk) {
    platform::MutexLock guard(lock_);
    if (found_) return std::nullopt;
    text_ += platform::utf8WithReplacement(chunk);
    if (text_.size() > keepAbove && characterCount(text_) > keepAbove) text_ = string(lastCharacters(text_, keep));
    auto prompt = findPrompt(text_, kind_, hosts_);
    if (prompt) {
        found_ = true;
        text_.clear();
        text_.shrink_to_fit();
    }
    return prompt;
}

std::size_t SignInReader::kept() const {
    platform::MutexLock guard(lock_);
    return text_.size();
}

// The run's handlers reach the sessions through this, and find none once they went.
struct SignInSessions::Hand {
    platform::Mutex lock;
    platform::MainLoop* loop GUARDED_BY(lock) = nullptr;
    // Read on the loop's thread only, where it is also cleared.
    SignInSessions* sessions = nullptr;
};

SignInSessions::SignInSessions(platform::MainLoop& loop, platform::Clock& clock, SignInHosts hosts)
    : loop_(loop), clock_(clock), hosts_(std::move(hosts)), hand_(std::make_shared<Hand>()) {
    platform::MutexLock guard(hand_->lock);
    hand_->loop = &loop_;
    hand_->sessions = this;
}

SignInSessions::~SignInSessions() {
    {
        platform::MutexLock guard(hand_->lock);
        hand_->loop = nullptr;
        hand_->sessions = nullptr;
    }
    for (auto& [bot, control] : controls_) stopProcessGroup(*control);
}

std::optional<SignInSession> SignInSessions::session(const string& bot) const {
    auto it = sessions_.find(bot);
    if (it == sessions_.end()) return std::nullopt;
    return it->second;
}

void SignInSessions::start(SignInKind kind, string command, const string& bot, string name,
                           platform::Environment environment, OnEnd onEnd) {
    if (auto old = controls_.find(bot); old != controls_.end()) stopProcessGroup(*old->second);
    const std::uint64_t run = ++runs_;
    auto control = std::make_shared<platform::RunControl>();
    current_[bot] = run;
    controls_[bot] = control;
    sessions_[bot] = SignInSession{bot, std::move(name), kind, std::nullopt, false};
    changed();

    auto reader = std::make_shared<SignInReader>(kind, hosts_);
    environment["PATH"] = signInPath(environment);
    environment["NO_COLOR"] = "1";
    RunData onData = [reader, hand = hand_, bot, run](string_view chunk) {
        auto prompt = reader->feed(chunk);
        if (!prompt) return;
        platform::MutexLock guard(hand->lock);
        if (!hand->loop) return;
        hand->loop->post([hand, prompt = std::move(*prompt), bot, run]() mutable {
            if (hand->sessions) hand->sessions->publish(std::move(prompt), bot, run);
        });
    };
    auto work = [](std::shared_ptr<Hand> hand, platform::Clock& clock, string bot, std::uint64_t run, string command,
                   platform::Environment environment, std::shared_ptr<platform::RunControl> control, RunData onData,
                   platform::Duration limit, OnEnd onEnd) -> asio::awaitable<void> {
        std::vector<string> arguments;
        arguments.push_back("-c");
        arguments.push_back(std::move(command));
        RunResult result = co_await connect::run(clock, "/bin/sh", std::move(arguments), std::move(environment), true,
                                                 limit, control, std::move(onData));
        if (hand->sessions) hand->sessions->finish(bot, run, result, onEnd);
    };
    platform::spawn(loop_, work(hand_, clock_, bot, run, std::move(command), std::move(environment), control,
                                std::move(onData), limit, std::move(onEnd)))
        .detach();
}

void SignInSessions::publish(SignInPrompt prompt, const string& bot, std::uint64_t run) {
    auto current = current_.find(bot);
    auto session = sessions_.find(bot);
    if (current == current_.end() || current->second != run || session == sessions_.end()) return;
    if (session->second.prompt == prompt) return;
    session->second.prompt = std::move(prompt);
    changed();
}

bool SignInSessions::sendCode(string_view code, const string& bot) {
    const string trimmed(platform::trimWhitespace(code));
    if (trimmed.empty()) return false;
    auto session = sessions_.find(bot);
    if (session == sessions_.end() || session->second.codeSent) return false;
    auto control = controls_.find(bot);
    if (control == controls_.end()) return false;
    if (!control->second->send(trimmed + "\n")) return false;
    session->second.codeSent = true;
    changed();
    return true;
}

void SignInSessions::cancel(const string& bot) {
    if (auto control = controls_.find(bot); control != controls_.end()) stopProcessGroup(*control->second);
}

void SignInSessions::finish(const string& bot, std::uint64_t run, const platform::RunResult& result, const OnEnd& onEnd) {
    auto current = current_.find(bot);
    if (current == current_.end() || current->second != run) return;
    bool codeSent = false;
    if (auto session = sessions_.find(bot); session != sessions_.end()) codeSent = session->second.codeSent;
    const auto control = controls_[bot];
    current_.erase(bot);
    controls_.erase(bot);
    if (sessions_.erase(bot)) changed();
    const bool stopped = control && control->stopRequested();
    if (!onEnd) return;
    if (stopped)
        onEnd(1, true);
    else if (result.timedOut)
        onEnd(124, false);
    else if (result.status == 0)
        onEnd(0, true);
    else if (codeSent)
        onEnd(2, true);
    else
        onEnd(result.status, false);
}

}  // namespace velto::connect
