#pragma once
// Signing Claude Code and Codex in inside the application: the provider's own login command runs out of
// sight, the sign-in page (and Codex's one-time code) is read from its output, a code the user pastes is
// typed back, and the run's end is reported once. Nothing of the output is kept, logged or shown but the
// page, its host and the device code. Main loop only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Platform/dispatch/ChildProcess.h"
#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/Model.h"
#include "Platform/foundation/Environment.h"
#include "Platform/foundation/ThreadAnnotations.h"
#include "Platform/net/Url.h"
#include "VeltoConnect/providers/SignInKind.h"

namespace velto::connect {

// The hosts whose pages a sign-in may open; settings with built-in values.
struct SignInHosts {
    std::string claude = "claude.ai";
    std::string claudeConsole = "console.anthropic.com";
    std::string codex = "auth.openai.com";
    bool operator==(const SignInHosts&) const = default;
};

struct SignInPrompt {
    std::string url;
    std::optional<std::string> code;
    bool asksForCode = false;
    bool operator==(const SignInPrompt&) const = default;
};

struct SignInSession {
    std::string bot;
    std::string name;
    SignInKind kind = SignInKind::claude;
    std::optional<SignInPrompt> prompt;
    bool codeSent = false;
    bool operator==(const SignInSession&) const = default;
};

// The output reader of one run, fed on the run's loop. Each byte of output is looked at once, in the
// order it came: how the output was cut into chunks changes nothing of what is found, apart from where
// the keeping cuts it.
class SignInReader {
public:
    // Kept output passing this many characters is cut to the last `keep`.
    static constexpr std::size_t keepAbove = 64000;
    static constexpr std::size_t keep = 32000;
    // A character of more bytes than this (a letter under endless marks) counts as one every this many
    // bytes, so that neither a count nor what is kept grows without bound.
    static constexpr std::size_t longestCharacter = 64;
    // An escape sequence is held back from the search until it ends; one not ended within this many
    // bytes is text.
    static constexpr std::size_t escapeReach = 4096;

    SignInReader(SignInKind kind, SignInHosts hosts);
    ~SignInReader();
    SignInReader(const SignInReader&) = delete;
    SignInReader& operator=(const SignInReader&) = delete;

    // Adds a chunk; the prompt the first time the output holds one, never again afterwards. A character
    // cut between two chunks is read whole.
    std::optional<SignInPrompt> feed(std::string_view chunk);
    // How much output is kept now (for tests of the bound).
    std::size_t kept() const;
    // How many bytes the character counts have read so far (for tests of the cost).
    std::size_t countWork() const;

    // The prompt in a whole text, as a reader fed it at once finds it.
    static std::optional<SignInPrompt> findPrompt(std::string_view text, SignInKind kind, const SignInHosts& hosts);
    static bool isClaudePage(const platform::Url& url, const SignInHosts& hosts);
    static bool isCodexPage(const platform::Url& url, const SignInHosts& hosts);

private:
    struct Scan;
    // The characters of the kept output, counted on from where the last count left off.
    std::size_t characters() REQUIRES(lock_);

    mutable platform::Mutex lock_;
    std::string text_ GUARDED_BY(lock_);
    // The start of a character the last chunk cut short.
    std::string carry_ GUARDED_BY(lock_);
    std::size_t countedBytes_ GUARDED_BY(lock_) = 0;
    std::size_t countedCharacters_ GUARDED_BY(lock_) = 0;
    std::size_t countWork_ GUARDED_BY(lock_) = 0;
    bool found_ GUARDED_BY(lock_) = false;
    SignInKind kind_;
    SignInHosts hosts_;
    std::unique_ptr<Scan> scan_;
};

class SignInSessions : public platform::Model {
public:
    // (code, flag): (1, true) cancelled, (124, false) timed out, (0, true) signed in, (2, true) code refused,
    // (status, false) failed.
    using OnEnd = std::function<void(int code, bool flag)>;

    SignInSessions(platform::MainLoop& loop, platform::Clock& clock, SignInHosts hosts = SignInHosts());
    ~SignInSessions();
    SignInSessions(const SignInSessions&) = delete;
    SignInSessions& operator=(const SignInSessions&) = delete;

    const std::map<std::string, SignInSession>& sessions() const { return sessions_; }
    std::optional<SignInSession> session(const std::string& bot) const;

    // Starts a login run (a newer one for the same provider silences the older); returns at once.
    void start(SignInKind kind, std::string command, const std::string& bot, std::string name,
               platform::Environment environment, OnEnd onEnd);
    // Types the trimmed code and a line end into the login, once per session; false when it didn't go in.
    bool sendCode(std::string_view code, const std::string& bot);
    void cancel(const std::string& bot);

    platform::Duration limit{900};

private:
    struct Hand;
    void publish(SignInPrompt prompt, const std::string& bot, std::uint64_t run);
    void finish(const std::string& bot, std::uint64_t run, const platform::RunResult& result, const OnEnd& onEnd);

    platform::MainLoop& loop_;
    platform::Clock& clock_;
    SignInHosts hosts_;
    std::map<std::string, SignInSession> sessions_;
    std::map<std::string, std::shared_ptr<platform::RunControl>> controls_;
    std::map<std::string, std::uint64_t> current_;
    std::uint64_t runs_ = 0;
    std::shared_ptr<Hand> hand_;
};

}  // namespace velto::connect
