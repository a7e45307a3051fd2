#include "VeltoConnect/providers/SignInSessions.h"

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

constexpr char escape = '\x1b';
constexpr char bell = '\x07';

// The regular expressions' white space is Unicode's, vertical tab and next line included.
bool linkSpace(UChar32 c) { return platform::isWhitespace(static_cast<char32_t>(c)); }

bool inRange(char c, unsigned from, unsigned to) {
    const auto u = static_cast<unsigned char>(c);
    return u >= from && u <= to;
}

// A fixed word in text that comes a byte at a time, found where a search of the whole text finds it
// first (a start that falls short leaves what may begin the word again).
class WordFinder {
public:
    WordFinder(string_view word, bool foldCase) : word_(word), fold_(foldCase), back_(word.size(), 0) {
        for (size_t i = 1, k = 0; i < word_.size(); ++i) {
            while (k > 0 && word_[i] != word_[k]) k = back_[k - 1];
            if (word_[i] == word_[k]) ++k;
            back_[i] = k;
        }
    }
    // True when `c` ends the word; the search then starts afresh.
    bool step(char c) {
        if (fold_) c = platform::asciiLower(c);
        while (matched_ > 0 && word_[matched_] != c) matched_ = back_[matched_ - 1];
        if (word_[matched_] == c) ++matched_;
        if (matched_ < word_.size()) return false;
        matched_ = 0;
        return true;
    }

private:
    string_view word_;
    bool fold_;
    std::vector<size_t> back_;
    size_t matched_ = 0;
};

// Where a chunk's last character starts when the chunk ends before it does; its size when none.
size_t cutCharacter(string_view bytes) {
    for (size_t back = 1; back <= std::min<size_t>(3, bytes.size()); ++back) {
        const auto lead = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((lead & 0xc0) == 0x80) continue;
        const size_t length = lead >= 0xf0 && lead <= 0xf4 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 ? 2 : 1;
        return length > back && lead < 0xf5 ? bytes.size() - back : bytes.size();
    }
    return bytes.size();
}

}  // namespace

// The search over the output as it grows, each byte once, in the order the whole-text rules take it:
// operating-system commands out, then control sequences, then carriage returns; then the first accepted
// link and, for Codex, the code on the first line with text after the line that names "one-time code".
// A sequence still open at the end of what came is held back until it ends or is known not to, so a link
// inside it is never taken before its end is seen.
struct SignInReader::Scan {
    // What a stage holds back: nothing, an escape, a sequence's body (for control sequences, its
    // parameters), or an escape inside it (for control sequences, the intermediates past them).
    enum class Held { none, escape, body, tail };
    enum class Stage { seeking, inLink, afterLink, phraseLine, codeLine, done };

    Scan(SignInKind kind, const SignInHosts& hosts) : kind(kind), hosts(hosts) {}

    void feed(string_view bytes) {
        for (char c : bytes) {
            if (prompt) return;
            command(c);
        }
    }

    // Operating-system commands: escape, "]", anything but bell or escape, then bell or escape "\".
    void command(char c) {
        switch (commandState) {
            case Held::none:
                if (c == escape) commandState = Held::escape;
                else sequence(c);
                return;
            case Held::escape:
                if (c == ']') {
                    commandState = Held::body;
                    commandHeld.assign({escape, ']'});
                    return;
                }
                commandState = Held::none;
                sequence(escape);
                return command(c);
            case Held::body:
                if (c == bell) {
                    commandHeld.clear();
                    commandState = Held::none;
                } else if (c == escape) {
                    commandState = Held::tail;
                } else if (commandHeld.push_back(c), commandHeld.size() > escapeReach) {
                    releaseCommand(Held::none);
                }
                return;
            case Held::tail:
                if (c == '\\') {
                    commandHeld.clear();
                    commandState = Held::none;
                    return;
                }
                // Another sequence begins: this one was text, and the escape starts anew.
                releaseCommand(Held::escape);
                return command(c);
        }
    }
    void releaseCommand(Held next) {
        commandState = next;
        for (char held : commandHeld) sequence(held);
        commandHeld.clear();
    }

    // Control sequences: escape, "[", parameter bytes, intermediate bytes, one final byte.
    void sequence(char c) {
        switch (sequenceState) {
            case Held::none:
                if (c == escape) sequenceState = Held::escape;
                else text(c);
                return;
            case Held::escape:
                if (c == '[') {
                    sequenceState = Held::body;
                    sequenceHeld.assign({escape, '['});
                    return;
                }
                sequenceState = Held::none;
                text(escape);
                return sequence(c);
            case Held::body:
            case Held::tail:
                if (sequenceState == Held::body && inRange(c, 0x30, 0x3f)) {
                    sequenceHeld.push_back(c);
                } else if (inRange(c, 0x20, 0x2f)) {
                    sequenceState = Held::tail;
                    sequenceHeld.push_back(c);
                } else if (inRange(c, 0x40, 0x7e)) {
                    sequenceHeld.clear();
                    sequenceState = Held::none;
                    return;
                } else {
                    releaseSequence();
                    return sequence(c);
                }
                if (sequenceHeld.size() > escapeReach) releaseSequence();
                return;
        }
    }
    void releaseSequence() {
        sequenceState = Held::none;
        for (char held : sequenceHeld) text(held);
        sequenceHeld.clear();
    }

    // What is left, without carriage returns, a character at a time; nothing once the prompt is found
    // (text held back may come out in one go).
    void text(char c) {
        if (c == '\r' || prompt) return;
        character += c;
        const auto lead = static_cast<unsigned char>(character[0]);
        const size_t length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
        if (character.size() < length) return;
        UChar32 point = 0;
        int32_t at = 0;
        U8_NEXT(reinterpret_cast<const uint8_t*>(character.data()), at, static_cast<int32_t>(character.size()), point);
        read(point);
        character.clear();
    }

    void read(UChar32 point) {
        switch (stage) {
            case Stage::seeking:
                if (point < 0x80 && https.step(static_cast<char>(point))) {
                    stage = Stage::inLink;
                    link = "https://";
                }
                return;
            case Stage::inLink:
                if (point < 0 || !linkSpace(point)) {
                    link += character;
                    return;
                }
                stage = Stage::seeking;
                if (link.size() > 8) judgeLink();
                if (stage == Stage::afterLink) read(point);
                return;
            case Stage::afterLink:
                if (point < 0x80 && phrase.step(static_cast<char>(point))) stage = Stage::phraseLine;
                return;
            case Stage::phraseLine:
                if (point == '\n') stage = Stage::codeLine;
                return;
            case Stage::codeLine:
                readCodeLine(point);
                return;
            case Stage::done:
                return;
        }
    }

    // A whole match: without its closing punctuation, it is the page when it passes the test.
    void judgeLink() {
        const string_view candidate = platform::trimAsciiEnd(link, ")].,;:!");
        auto url = platform::Url::parse(candidate);
        if (!url) return link.clear();
        if (kind == SignInKind::claude) {
            if (isClaudePage(*url, hosts)) prompt = SignInPrompt{string(candidate), std::nullopt, true};
        } else if (isCodexPage(*url, hosts)) {
            page = string(candidate);
            stage = Stage::afterLink;
        }
        link.clear();
    }

    // The first line with text after the phrase's line, trimmed of spaces and tabs, is the code or there
    // is none; kept to one character more than a code has, and whether anything but blanks came after.
    void readCodeLine(UChar32 point) {
        if (point != '\n') {
            const bool blank = point == ' ' || point == '\t';
            if (line.empty() && blank) return;
            if (line.size() <= 10) line += character;
            else if (!blank) lineTooLong = true;
            return;
        }
        line.resize(platform::trimAsciiEnd(line, platform::spacesAndTabs).size());
        if (line.empty() && !lineTooLong) return;
        const bool code = !lineTooLong && line.size() == 10 && line[4] == '-' &&
                          std::all_of(line.begin(), line.begin() + 4, platform::isAsciiLetterOrDigit) &&
                          std::all_of(line.begin() + 5, line.end(), platform::isAsciiLetterOrDigit);
        if (code) prompt = SignInPrompt{page, line, false};
        stage = Stage::done;
    }

    SignInKind kind;
    const SignInHosts& hosts;
    Held commandState = Held::none;
    string commandHeld;
    Held sequenceState = Held::none;
    string sequenceHeld;
    string character;
    Stage stage = Stage::seeking;
    WordFinder https{"https://", false};
    WordFinder phrase{"one-time code", true};
    string link;
    string page;
    string line;
    bool lineTooLong = false;
    std::optional<SignInPrompt> prompt;
};

SignInReader::SignInReader(SignInKind kind, SignInHosts hosts)
    : kind_(kind), hosts_(std::move(hosts)), scan_(std::make_unique<Scan>(kind_, hosts_)) {}

SignInReader::~SignInReader() = default;

bool SignInReader::isClaudePage(const platform::Url& url, const SignInHosts& hosts) {
    return url.scheme() == "https" && !url.hasUser() && !url.port() && !url.fragment() &&
           (url.host() == hosts.claude || url.host() == hosts.claudeConsole) &&
           (url.path() == "/oauth/authorize" || url.path() == "/cai/oauth/authorize") && url.query().has_value();
}

bool SignInReader::isCodexPage(const platform::Url& url, const SignInHosts& hosts) {
    return url.scheme() == "https" && !url.hasUser() && !url.port() && !url.fragment() && url.host() == hosts.codex &&
           url.path() == "/codex/device" && !url.query();
}

std::optional<SignInPrompt> SignInReader::findPrompt(string_view text, SignInKind kind, const SignInHosts& hosts) {
    Scan scan(kind, hosts);
    scan.feed(platform::utf8WithReplacement(text));
    return scan.prompt;
}

size_t SignInReader::characters() {
    // A character can still grow by what comes next, so each count ends at the start of the last one.
    const string_view rest = string_view(text_).substr(countedBytes_);
    if (rest.empty()) return countedCharacters_;
    countWork_ += rest.size();
    size_t count = 0, last = 0;
    if (std::all_of(rest.begin(), rest.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        count = characterCount(rest);
        last = rest.size() - (rest.size() >= 2 && rest.substr(rest.size() - 2) == "\r\n" ? 2 : 1);
    } else {
        platform::eachGrapheme(rest, longestCharacter, [&](size_t start, size_t) {
            ++count;
            last = start;
            return true;
        });
    }
    countedCharacters_ += count - 1;
    countedBytes_ += last;
    return countedCharacters_ + 1;
}

std::optional<SignInPrompt> SignInReader::feed(string_view chunk) {
    platform::MutexLock guard(lock_);
    if (found_) return std::nullopt;
    string bytes = std::exchange(carry_, string()) + string(chunk);
    const size_t whole = cutCharacter(bytes);
    carry_ = bytes.substr(whole);
    bytes.resize(whole);
    const size_t before = text_.size();
    text_ += platform::utf8WithReplacement(bytes);
    // A character is at least a byte: counted only once the bytes not counted yet could pass the mark.
    const size_t total = countedCharacters_ + (text_.size() - countedBytes_) > keepAbove ? characters() : 0;
    if (total > keepAbove) {
        // The first characters go, and the count goes on from the same last one. What is kept is
        // searched afresh, as if it were all that ever came.
        size_t cut = 0, dropped = 0;
        platform::eachGrapheme(text_, longestCharacter, [&](size_t, size_t end) {
            cut = end;
            return ++dropped < total - keep;
        });
        countWork_ += cut;
        text_.erase(0, cut);
        countedBytes_ -= cut;
        countedCharacters_ = keep - 1;
        scan_ = std::make_unique<Scan>(kind_, hosts_);
        scan_->feed(text_);
    } else {
        scan_->feed(string_view(text_).substr(before));
    }
    auto prompt = std::move(scan_->prompt);
    if (prompt) {
        found_ = true;
        text_.clear();
        text_.shrink_to_fit();
        carry_.clear();
    }
    return prompt;
}

std::size_t SignInReader::kept() const {
    platform::MutexLock guard(lock_);
    return text_.size();
}

std::size_t SignInReader::countWork() const {
    platform::MutexLock guard(lock_);
    return countWork_;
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
