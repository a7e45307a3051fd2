// In-app sign-ins: reading the page and the device code from a login's output, typing a code back, and
// how a run ends, with fake login programs that print in chunks and exit by the code they read.

#include <gtest/gtest.h>

#include "Platform/dispatch/Clock.h"
#include "VeltoConnect/providers/SignInSessions.h"
#include "tests/support/TempDir.h"

namespace velto::connect {
namespace {

using namespace std::chrono_literals;

// Feeds login output to SignInReader, then runs SignInSessions with real shell scripts. findPrompt
// judges a whole text, while a reader collects chunks, hands out one prompt and then keeps
// nothing. In a session, start() lists it at once, output fills in its prompt, sendCode() answers
// the program one time, and the end reaches the callback as a code and a flag. Sessions move on
// only while the loop runs, so the tests wait through runUntil. The scripts run in real time, but
// the login's time limit follows the manual clock. Links count only on these hosts.
const SignInHosts hosts{"sign.test", "console.sign.test", "auth.codex.test"};

std::optional<SignInPrompt> claudeIn(std::string_view text) { return SignInReader::findPrompt(text, SignInKind::claude, hosts); }
std::optional<SignInPrompt> codexIn(std::string_view text) { return SignInReader::findPrompt(text, SignInKind::codex, hosts); }

TEST(SignInReading, ClaudeLinks) {
    const std::string page = "https://sign.test/oauth/authorize?code=true&state=x";
    struct Case {
        std::string text;
        std::optional<std::string> url;
    };
    // A link counts once white space follows it, and closing punctuation such as a bracket and
    // full stop is cut off. It needs https, one of the known hosts exactly, the exact path and a
    // query; a port, a user name or a fragment rules it out. Escape sequences are removed before
    // the search, so a link that stands only inside a hyperlink command is not seen. The hyperlink
    // string is split before click because c is a hex digit and would be read as part of \x07.
    const Case cases[] = {
        {"Open: " + page + "\n", page},
        {"Open: " + page, std::nullopt},  // may still be growing
        {"(see " + page + ").\n", page},
        {"https://console.sign.test/cai/oauth/authorize?x=1 ", "https://console.sign.test/cai/oauth/authorize?x=1"},
        {"https://sign.test/oauth/authorize\n", std::nullopt},
        {"https://sign.test:8443/oauth/authorize?x=1\n", std::nullopt},
        {"https://sign.test/oauth/authorize?x=1#frag\n", std::nullopt},
        {"https://user@sign.test/oauth/authorize?x=1\n", std::nullopt},
        {"http://sign.test/oauth/authorize?x=1\n", std::nullopt},
        {"https://other.test/oauth/authorize?x=1\n", std::nullopt},
        {"https://sign.test.evil/oauth/authorize?x=1\n", std::nullopt},
        {"https://sign.test/oauth/authorize/x?x=1\n", std::nullopt},
        {"https://other.test/x https://sign.test/oauth/authorize?a=b\n", "https://sign.test/oauth/authorize?a=b"},
        {"\x1b[1m\x1b[34m" + page + "\x1b[0m\r\n", page},
        {"\x1b]8;;" + page + "\x07" "click here\x1b]8;;\x07\n", std::nullopt},
        {"\x1b]8;;https://x\x1b\\" + page + "\r\n", page},
        {"Loading 10%\rLoading 100%\r" + page + "\r\n", page},
        {"\xff\xfe " + page + "\n", page},
        // Every white space of Unicode's ends a link, the controls that end lines among them.
        {page + "\v", page},
        {page + "\xc2\x85" "Then paste the code\n", page},
        {page + "\v(copied)\n", page},
    };
    for (const Case& c : cases) {
        auto prompt = claudeIn(c.text);
        EXPECT_EQ(prompt ? std::optional(prompt->url) : std::nullopt, c.url) << c.text;
        if (prompt) {
            EXPECT_TRUE(prompt->asksForCode);
            EXPECT_FALSE(prompt->code);
        }
    }
}

TEST(SignInReading, CodexLinkAndCode) {
    const std::string page = "https://auth.codex.test/codex/device";
    struct Case {
        std::string text;
        std::optional<std::string> code;
    };
    // The link comes first, then the phrase in any letter case, then the code as the next line
    // that isn't blank. That line must be finished and hold four characters, a dash and five more:
    // AB12-CD345 passes, while ABC1-CD34 is one short and AB12-CD3456 one too long. A wrong first
    // line ends the search, even with a good code right below it.
    const Case cases[] = {
        {"Go to " + page + "\nEnter this one-time code:\n  AB12-CD345  \nlater\n", "AB12-CD345"},
        {"Go to " + page + "\nEnter this ONE-TIME CODE\n\n\tAB12-CD345\n", "AB12-CD345"},
        {"Go to " + page + "\nEnter this one-time code:\nAB12-CD345", std::nullopt},
        {"Go to " + page + "\nEnter this one-time code:", std::nullopt},
        {"Go to " + page + "\nno phrase\nAB12-CD345\n", std::nullopt},
        {"Go to " + page + "\none-time code\nABC1-CD34\nAB12-CD345\n", std::nullopt},
        {"Go to " + page + "\none-time code\nAB12-CD3456\n", std::nullopt},
        {"one-time code\nAB12-CD345\nGo to " + page + "\n", std::nullopt},
        {"Go to " + page + "?x=1\none-time code\nAB12-CD345\n", std::nullopt},
    };
    for (const Case& c : cases) {
        auto prompt = codexIn(c.text);
        // A prompt without a code and no prompt at all look the same here; the table of whole
        // streams further down tells them apart.
        EXPECT_EQ(prompt ? prompt->code : std::nullopt, c.code) << c.text;
        if (prompt) {
            EXPECT_EQ(prompt->url, page);
            EXPECT_FALSE(prompt->asksForCode);
        }
    }
}

TEST(SignInReading, ALinkSplitAcrossChunksIsTakenOnceItsLineEnds) {
    SignInReader reader(SignInKind::claude, hosts);
    EXPECT_FALSE(reader.feed("Open https://sign.test/oauth/auth"));
    EXPECT_FALSE(reader.feed("orize?x=1"));
    // The line end in this chunk shows that the link is complete; before it, orize?x=1 might have
    // gone on.
    auto prompt = reader.feed("\nwaiting for code");
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->url, "https://sign.test/oauth/authorize?x=1");
    EXPECT_EQ(reader.kept(), 0u);
    EXPECT_FALSE(reader.feed("https://sign.test/oauth/authorize?y=2\n")) << "handed out once";
    EXPECT_EQ(reader.kept(), 0u);
}

// How the login's output was cut into chunks changes nothing: each stream gives the same prompt fed
// whole, a byte at a time and in pieces of other sizes, whatever a cut splits (an escape sequence, a
// character, the phrase, a line end).
TEST(SignInReading, EveryCutOfAStreamGivesThePromptOfTheWhole) {
    const std::string page = "https://sign.test/oauth/authorize?code=true&state=x";
    const std::string other = "https://sign.test/oauth/authorize?state=y";
    const std::string device = "https://auth.codex.test/codex/device";
    std::string progress;
    // The 2000 redraws come to 42,890 bytes, which stays under the 64,000 characters where kept
    // output is cut. This stream therefore tests the removal of escapes over a long run, and the
    // one with 70,000 letters tests the cut.
    for (int i = 0; i < 2000; ++i) progress += "\x1b[2K\rWorking " + std::to_string(i) + "%\x1b[0m";
    struct Case {
        const char* name;
        SignInKind kind;
        std::string stream;
        std::optional<SignInPrompt> prompt;
    };
    // Two rows need care. A command with no end within escapeReach is treated as plain text, so
    // the link in it counts after all. In one-time cone-time code, the match fails at the n after
    // eleven characters, and the real phrase starts at the o just before it, so the search must
    // resume from there and not after the failed part.
    const Case cases[] = {
        {"coloured, CR LF", SignInKind::claude, "Open:\r\n\x1b[1m\x1b[38;5;12m" + page + "\x1b[0m\r\nPaste code: ",
         SignInPrompt{page, std::nullopt, true}},
        {"a link inside a hyperlink command is never taken", SignInKind::claude,
         "\x1b]8;;" + page + "\nstill the command\x07 then " + other + "\n", SignInPrompt{other, std::nullopt, true}},
        {"a command ended by escape and backslash", SignInKind::claude, "\x1b]0;title " + page + "\x1b\\" + other + " \n",
         SignInPrompt{other, std::nullopt, true}},
        {"a command ended by another escape stays", SignInKind::claude, "\x1b]0;title \x1b[1m" + page + "\n",
         SignInPrompt{page, std::nullopt, true}},
        {"a command not ended within its reach is text", SignInKind::claude,
         "\x1b]0;" + page + " " + other + "\n" + std::string(SignInReader::escapeReach, '.'), SignInPrompt{page, std::nullopt, true}},
        {"an ideographic space ends the link", SignInKind::claude, "\xe3\x80\x80" + page + "\xe3\x80\x80(copied)\n",
         SignInPrompt{page, std::nullopt, true}},
        {"a line separator ends the link", SignInKind::claude, "é " + page + "\xe2\x80\xa8", SignInPrompt{page, std::nullopt, true}},
        {"a link at the end may still grow", SignInKind::claude, "Open " + page, std::nullopt},
        {"a refused link, then an accepted one", SignInKind::claude,
         "https://other.test/oauth/authorize?x=1\nhttps://https://\n" + page + ").\n", SignInPrompt{page, std::nullopt, true}},
        {"long progress before the link", SignInKind::claude, progress + "\r\n" + page + "\n", SignInPrompt{page, std::nullopt, true}},
        {"more than is kept before the link", SignInKind::claude, std::string(70000, 'z') + "\n" + page + "\n",
         SignInPrompt{page, std::nullopt, true}},
        {"device code", SignInKind::codex,
         "Go to\x1b[94m " + device + "\x1b[0m\r\nEnter this One-Time Code:\r\n\r\n  \x1b[1mAB12-CD345\x1b[0m  \r\nlater\n",
         SignInPrompt{device, "AB12-CD345", false}},
        {"the phrase, its line and the code line in the making", SignInKind::codex,
         device + "\none-time cone-time code\n\t AB12-CD345", std::nullopt},
        {"a first line that isn't a code ends the search", SignInKind::codex,
         device + "\nthe one-time code\nABC1-CD34\nAB12-CD345\n", std::nullopt},
        {"the phrase found after a start that fell short", SignInKind::codex,
         device + "\nyour one-time cone-time code\nZZ99-QQ000\n", SignInPrompt{device, "ZZ99-QQ000", false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Pieces of one byte split every escape sequence and multi-byte character; the last list
        // mixes sizes and is repeated until the stream ends.
        const std::vector<std::vector<std::size_t>> cuts{{c.stream.size()}, {1}, {2}, {3}, {16}, {4093}, {1, 7, 2, 30, 3, 64}};
        for (const auto& pieces : cuts) {
            SCOPED_TRACE(::testing::PrintToString(pieces));
            SignInReader reader(c.kind, hosts);
            std::optional<SignInPrompt> found;
            // The body and the step use the same i, so at moves on by the size just fed: with 1,
            // 7, 2 the pieces start at 0, 1 and 8. It stops at the first prompt because later
            // calls return nothing and would overwrite it.
            for (std::size_t at = 0, i = 0; at < c.stream.size() && !found; at += pieces[i++ % pieces.size()])
                found = reader.feed(std::string_view(c.stream).substr(at, pieces[i % pieces.size()]));
            EXPECT_EQ(found, c.prompt);
        }
    }
}

TEST(SignInReading, KeptOutputIsCutToItsLast32000CharactersPast64000) {
    SignInReader reader(SignInKind::claude, hosts);
    // "é" as two code points is one character: bytes alone can't tell the count.
    const std::string accented = "e\xcc\x81";
    std::string chunk;
    for (int i = 0; i < 1000; ++i) chunk += accented;
    // Each chunk is 1000 characters in 3000 bytes, so 64 of them reach the limit exactly. The cut
    // needs more than 64,000, not just as many.
    for (int i = 0; i < 64; ++i) EXPECT_FALSE(reader.feed(chunk));
    EXPECT_EQ(reader.kept(), 64000u * accented.size()) << "exactly 64,000 characters are all kept";
    EXPECT_FALSE(reader.feed("x"));
    // Character 64,001 sets off the cut: the last 32,000 are the x and 31,999 accented letters,
    // 95,998 bytes in all.
    EXPECT_EQ(reader.kept(), 31999u * accented.size() + 1);
    // Fed a byte at a time, the mark and the letter it joins come apart: the count is the same.
    SignInReader bytes(SignInKind::claude, hosts);
    std::string all;
    for (int i = 0; i < 64; ++i) all += chunk;
    for (char c : all) EXPECT_FALSE(bytes.feed(std::string_view(&c, 1)));
    EXPECT_EQ(bytes.kept(), 64000u * accented.size());
    EXPECT_FALSE(bytes.feed("x"));
    EXPECT_EQ(bytes.kept(), 31999u * accented.size() + 1);
    // A link in the dropped part is lost; one after it is found.
    SignInReader lost(SignInKind::claude, hosts);
    // The link is complete, since a space follows it, yet it isn't found: the cut comes before the
    // search and leaves 32,000 spaces.
    EXPECT_FALSE(lost.feed("https://sign.test/oauth/authorize?x=1" + std::string(70000, ' ')));
    EXPECT_EQ(lost.kept(), 32000u);
    EXPECT_FALSE(lost.feed("y"));
}

// One letter under endless combining marks is one character to the break rules: it is counted as one
// every so many bytes, so each byte is counted about once and what is kept stays bounded.
TEST(SignInReading, AnEndlessCharacterIsCountedOnceAndKeptBounded) {
    std::string marks;
    for (int i = 0; i < 32; ++i) marks += "\xcc\x81";  // 64 bytes
    SignInReader reader(SignInKind::claude, hosts);
    EXPECT_FALSE(reader.feed("e"));
    std::size_t fed = 1;
    for (int i = 0; i < 4096; ++i, fed += marks.size()) EXPECT_FALSE(reader.feed(marks));  // 256 KB in small pieces
    // Counting from the start on each feed would touch over 500 MB here; the bound allows about 1
    // MB for the 256 KB fed.
    EXPECT_LE(reader.countWork(), 4 * fed);

    std::string chunk;
    while (chunk.size() < 65536) chunk += marks;
    SignInReader big(SignInKind::claude, hosts);
    EXPECT_FALSE(big.feed("e"));
    std::size_t most = 0;
    for (int i = 0; i < 80; ++i) {  // 5 MB
        EXPECT_FALSE(big.feed(chunk));
        most = std::max(most, big.kept());
    }
    // The limit is in characters, so the bound in bytes is that many characters at their greatest
    // counted length, plus one chunk that may have arrived since the last cut.
    EXPECT_LE(most, SignInReader::keepAbove * SignInReader::longestCharacter + chunk.size());
    // The link after it is found.
    auto prompt = big.feed("\nhttps://sign.test/oauth/authorize?x=1\n");
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->url, "https://sign.test/oauth/authorize?x=1");
}

TEST(SignInReading, EndlessOutputWithoutALinkStaysBounded) {
    SignInReader reader(SignInKind::codex, hosts);
    const std::string chunk(65536, 'z');
    std::size_t most = 0;
    for (int i = 0; i < 200; ++i) {  // 13 MB through the reader
        EXPECT_FALSE(reader.feed(chunk));
        most = std::max(most, reader.kept());
    }
    EXPECT_LE(most, 64000u + 65536u);
}

// A login program that prints `before` in pieces, and reads a code when `reads` is set, exiting 0 for
// "GOOD" and 1 otherwise; its arguments land in a file.
struct Sessions : ::testing::Test {
    test::TempDir temp;
    platform::MainLoop loop;
    platform::ManualClock clock{loop, platform::Date::fromUnix(1741082400)};
    SignInSessions sessions{loop, clock, hosts};
    // The code and flag of each finished run, in order. In the cases below the flag is true for a
    // sign-in, a refused code and a cancel, and false for a timeout or an error before any link.
    std::vector<std::pair<int, bool>> ends;

    // The number in the name keeps a second script in the same test from overwriting one that is
    // still running.
    std::string login(const std::string& body) {
        return temp.write("login-" + std::to_string(++logins) + ".sh", "#!/bin/sh\n" + body, true).string();
    }
    SignInSessions::OnEnd recorder() {
        return [this](int code, bool flag) { ends.emplace_back(code, flag); };
    }
    void start(const std::string& command, SignInKind kind = SignInKind::claude, const std::string& bot = "claude") {
        sessions.start(kind, command, bot, "Claude", {{"HOME", (temp / "home").string()}, {"PATH", "/usr/bin:/bin"}},
                       recorder());
    }
    // Gives up after 20 real seconds and returns false, so assert on it before reading the prompt.
    bool prompted(const std::string& bot = "claude") {
        return loop.runUntil([&] { return sessions.session(bot) && sessions.session(bot)->prompt; }, 20s);
    }
    // Waits for the session to be gone as well as for the callback, so a test can start the next
    // run without replacing this one.
    bool ended(std::size_t count = 1) {
        return loop.runUntil([&] { return ends.size() >= count && !sessions.session("claude"); }, 20s);
    }
    int logins = 0;
};

const std::string claudeLink = "https://sign.test/oauth/authorize?state=1";

TEST_F(Sessions, TheCodeReachesTheLoginAndARightOneSignsIn) {
    const auto got = (temp / "got").string();
    // The link and its line end are printed apart, so the prompt can come only with the later
    // echo. The script saves what it read, which lets the test compare the code that arrived.
    auto program = login("printf 'Visit '\nsleep 0.1\nprintf '" + claudeLink + "'\nsleep 0.1\necho\nread code\necho \"$code\" > " +
                         got + "\n[ \"$code\" = GOOD ] && exit 0\nexit 1\n");
    start(program);
    ASSERT_TRUE(sessions.session("claude"));
    EXPECT_FALSE(sessions.session("claude")->prompt) << "the card shows at once, without a page";
    ASSERT_TRUE(prompted());
    EXPECT_EQ(*sessions.session("claude")->prompt, (SignInPrompt{claudeLink, std::nullopt, true}));
    EXPECT_FALSE(sessions.sendCode("   \n", "claude"));
    // A code for a bot with no session is refused and leaves claude's session free to take one.
    EXPECT_FALSE(sessions.sendCode("GOOD", "codex"));
    EXPECT_TRUE(sessions.sendCode("  GOOD \n", "claude"));
    EXPECT_TRUE(sessions.session("claude")->codeSent);
    EXPECT_FALSE(sessions.sendCode("AGAIN", "claude")) << "one code per session";
    ASSERT_TRUE(ended());
    EXPECT_EQ(temp.read("got"), "GOOD\n");
    EXPECT_EQ(ends, (std::vector<std::pair<int, bool>>{{0, true}}));
    EXPECT_TRUE(sessions.sessions().empty());
}

TEST_F(Sessions, HowARunEnds) {
    struct Case {
        const char* what;
        std::string body;
        std::optional<std::string> code;
        bool cancel;
        std::pair<int, bool> end;
    };
    const std::string prompt = "echo '" + claudeLink + "'\n";
    // Exit 1 after a code is reported as 2, which sets a refused code apart from a cancel,
    // reported as 1. Exit 0 counts as signed in even with no link shown. Other failures before a
    // link keep the program's own code, as with 5, or 127 from a shell whose exec finds no
    // program.
    const Case cases[] = {
        {"wrong code", prompt + "read code\nexit 1\n", "BAD", false, {2, true}},
        {"cancel after a code", prompt + "read code\nsleep 30\n", "GOOD", true, {1, true}},
        {"signed in already", "echo already\nexit 0\n", std::nullopt, false, {0, true}},
        {"error before the link", "echo nope\nexit 5\n", std::nullopt, false, {5, false}},
        {"program not found", "exec /nonexistent/claude auth login\n", std::nullopt, false, {127, false}},
    };
    for (const Case& c : cases) {
        ends.clear();
        start(login(c.body));
        if (c.code) {
            ASSERT_TRUE(prompted()) << c.what;
            ASSERT_TRUE(sessions.sendCode(*c.code, "claude")) << c.what;
        }
        // The script would sleep for 30 seconds, longer than ended() waits, so the end has to come
        // from the cancel.
        if (c.cancel) sessions.cancel("claude");
        ASSERT_TRUE(ended()) << c.what;
        EXPECT_EQ(ends, (std::vector<std::pair<int, bool>>{c.end})) << c.what;
    }
}

TEST_F(Sessions, AtNineHundredSecondsTheLoginIsStopped) {
    start(login("echo 'no link yet'\nexec sleep 60\n"));
    // The time limit must be on the manual clock before the clock moves, or the 899 seconds
    // wouldn't count towards it.
    ASSERT_TRUE(loop.runUntil([&] { return clock.pendingTimers() > 0; }, 20s));
    clock.advance(platform::Duration(899));
    // Gives an end that came too early 100 real milliseconds to arrive before the list is checked.
    loop.runUntil([] { return false; }, 100ms);
    EXPECT_TRUE(ends.empty());
    clock.advance(platform::Duration(1));
    ASSERT_TRUE(ended());
    EXPECT_EQ(ends, (std::vector<std::pair<int, bool>>{{124, false}}));
}

TEST_F(Sessions, ASecondStartSilencesTheFirst) {
    // This link is due 0.3 seconds before the second run's, so if the first run were still heard,
    // its link would be the one found below.
    start(login("sleep 0.3\necho 'https://sign.test/oauth/authorize?first=1'\nsleep 30\n"));
    start(login("sleep 0.6\necho '" + claudeLink + "'\nread code\nexit 0\n"));
    ASSERT_TRUE(prompted());
    EXPECT_EQ(sessions.session("claude")->prompt->url, claudeLink);
    // Leaves time for a late end of the first run to show up; only the second run may report.
    loop.runUntil([] { return false; }, 300ms);
    EXPECT_TRUE(ends.empty()) << "the first run's end reached its caller";
    ASSERT_TRUE(sessions.sendCode("x", "claude"));
    ASSERT_TRUE(ended());
    EXPECT_EQ(ends, (std::vector<std::pair<int, bool>>{{0, true}}));
}

TEST_F(Sessions, CodexRunsWithItsDeviceCodeAndCancellingWithoutARunDoesNothing) {
    sessions.cancel("codex");
    const auto args = (temp / "path").string();
    // No PATH is passed in, so the one the script prints is put together from HOME and the usual
    // program folders. The script writes it before the link, so the file is ready once the prompt
    // is seen.
    sessions.start(SignInKind::codex,
                   login("echo \"$PATH|$NO_COLOR\" > " + args +
                         "\necho 'Open https://auth.codex.test/codex/device'\necho 'Then enter this one-time code'\n"
                         "echo 'WXYZ-12345'\necho\nsleep 30\n"),
                   "codex", "Codex", {{"HOME", "/h"}}, recorder());
    ASSERT_TRUE(prompted("codex"));
    EXPECT_EQ(*sessions.session("codex")->prompt,
              (SignInPrompt{"https://auth.codex.test/codex/device", "WXYZ-12345", false}));
    EXPECT_EQ(temp.read("path"),
              "/h/.local/bin:/h/.claude/local:/h/.bun/bin:/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin|1\n");
    sessions.cancel("codex");
    ASSERT_TRUE(loop.runUntil([&] { return !ends.empty(); }, 20s));
    EXPECT_EQ(ends, (std::vector<std::pair<int, bool>>{{1, true}}));
}

TEST_F(Sessions, AFloodOfOutputWithoutALinkKeepsTheSessionWaiting) {
    // The script reaches exit 3 only if its two million bytes are read as they come, since a full
    // pipe would block it. The two bytes that aren't UTF-8 at the end must not upset the reader
    // either.
    start(login("head -c 2000000 /dev/zero | tr '\\0' 'q'\nprintf '\\377\\376'\nexit 3\n"));
    ASSERT_TRUE(ended());
    EXPECT_EQ(ends, (std::vector<std::pair<int, bool>>{{3, false}}));
}

}  // namespace
}  // namespace velto::connect
