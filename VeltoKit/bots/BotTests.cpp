/*
 * Reads the hub's bot test reports from JSON, writes them back, and derives the short answers
 * shown for them. The data nests: a report holds computers, a computer may hold a test, and a test
 * holds checks. Answers about a computer come from finding a check by its code and weighing its
 * level, so they depend on the exact code and level words the hub sends. Both hub calls at the end
 * return the same report type.
 */
#include "VeltoKit/bots/BotTests.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/foundation/HubTimeText.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/HubActionAs.h"

namespace velto::kit {

using platform::json::Obj;
using platform::json::Ordered;

std::string word(BotCheckOutcome outcome) {
    switch (outcome) {
        case BotCheckOutcome::pass: return "Pass";
        case BotCheckOutcome::fail: return "Fail";
        case BotCheckOutcome::unknown: return "Not sure";
        case BotCheckOutcome::attention: return "Look at this";
    }
    // Reached only by a value outside the enum, since each named case returns above.
    return "Not sure";
}

std::string word(BotProof proof) {
    switch (proof) {
        case BotProof::yes: return "yes";
        case BotProof::no: return "no";
        case BotProof::unknown: return "not sure";
    }
    return "not sure";
}

// A warning on one of the four listed codes means the test couldn't tell, while on another code it
// means something was found. So a warning on "opens" shows "Not sure" and one on "tools" shows
// "Look at this". Levels other than error and warn pass.
BotCheckOutcome BotCheck::outcome() const {
    if (level == "error") return BotCheckOutcome::fail;
    if (level == "warn") {
        const bool unsure = code == "version" || code == "engine" || code == "opens" || code == "signed-in";
        return unsure ? BotCheckOutcome::unknown : BotCheckOutcome::attention;
    }
    return BotCheckOutcome::pass;
}

// Values are matched to fields by position. All seven are text, so two swapped entries of the same
// kind would still compile and put the wrong text in each field.
BotCheck BotCheck::read(const Obj& o) {
    return BotCheck{o.required<std::string>("code"),     o.required<std::string>("level"),
                    o.required<std::string>("message"),  o.optional<std::string>("hint"),
                    o.optional<std::string>("words"),    o.optional<std::string>("detail"),
                    o.optional<std::string>("action")};
}

Ordered BotCheck::toJson() const {
    Ordered out = Ordered::object();
    out["code"] = code;
    out["level"] = level;
    out["message"] = message;
    platform::json::putOptional(out, "hint", hint);
    platform::json::putOptional(out, "words", words);
    platform::json::putOptional(out, "detail", detail);
    platform::json::putOptional(out, "action", action);
    return out;
}

std::string BotTest::words() const {
    if (status == "pass") return "Ready";
    if (status == "warn") return "Ready, with something to look at";
    if (status == "fail") return "Not set up here";
    return "Not sure";
}

// A "warn" status gets the same look as an unrecognised one, so words() or isWarning() is needed
// to tell them apart.
StatusWord BotTest::look() const {
    if (status == "pass") return StatusWord::online;
    if (status == "fail") return StatusWord::failed;
    return StatusWord::unknown;
}

BotTest BotTest::read(const Obj& o) {
    return BotTest{o.required<std::string>("status"), o.required<platform::Date>("at"),
                   o.required<std::vector<BotCheck>>("checks")};
}

Ordered BotTest::toJson() const {
    Ordered out = Ordered::object();
    out["status"] = status;
    out["at"] = hubTimeText(at);
    Ordered list = Ordered::array();
    for (const auto& c : checks) list.push_back(c.toJson());
    out["checks"] = std::move(list);
    return out;
}

namespace {

// The result points into the test's own list and is valid only while that list is unchanged. It is
// null without a test or a match, and the first of several checks with the same code wins.
const BotCheck* firstCheck(const std::optional<BotTest>& test, const char* code) {
    if (!test) return nullptr;
    for (const auto& c : test->checks)
        if (c.code == code) return &c;
    return nullptr;
}

// A missing check proves nothing, so it gives unknown and not no. A warning is unknown too, and
// other levels than error count as proof.
BotProof proofOf(const std::optional<BotTest>& test, const char* code) {
    const BotCheck* c = firstCheck(test, code);
    if (!c) return BotProof::unknown;
    if (c->level == "error") return BotProof::no;
    if (c->level == "warn") return BotProof::unknown;
    return BotProof::yes;
}

}  // namespace

// The engine wins when both are set: engine "2.1" shows as "engine 2.1" and the version isn't
// shown.
std::optional<std::string> BotComputerTest::versionShown() const {
    if (engine) return "engine " + *engine;
    return version;
}

BotProof BotComputerTest::installed() const { return proofOf(test, "program"); }
BotProof BotComputerTest::signedIn() const { return proofOf(test, "signed-in"); }

// The "opens" check decides unless it is missing or a warning. Then "program" is asked, but it can
// only rule the bot out: a warning on "opens" with a passed "program" stays unknown, while an
// error on "program" gives no.
BotProof BotComputerTest::canRun() const {
    if (const BotCheck* opens = firstCheck(test, "opens")) {
        if (opens->level == "error") return BotProof::no;
        if (opens->level != "warn") return BotProof::yes;
    }
    if (const BotCheck* program = firstCheck(test, "program"))
        return program->level == "error" ? BotProof::no : BotProof::unknown;
    return BotProof::unknown;
}

// Also filled by position, so keep this order equal to the field order in the struct.
BotComputerTest BotComputerTest::read(const Obj& o) {
    return BotComputerTest{o.required<std::string>("machine"), o.required<bool>("online"),
                           o.optional<std::string>("version"), o.optional<BotTest>("test"),
                           o.optional<std::string>("problem"), o.optional<std::string>("engine")};
}

Ordered BotComputerTest::toJson() const {
    Ordered out = Ordered::object();
    out["machine"] = machine;
    out["online"] = online;
    platform::json::putOptional(out, "version", version);
    // The key is written only when there is a test, which matches read(), where it is optional.
    if (test) out["test"] = test->toJson();
    platform::json::putOptional(out, "problem", problem);
    platform::json::putOptional(out, "engine", engine);
    return out;
}

BotTests BotTests::read(const Obj& o) {
    return BotTests{o.required<std::string>("bot"), o.required<std::vector<BotComputerTest>>("computers"),
                    o.optional<BotTestRan>("ran")};
}

Ordered BotTests::toJson() const {
    Ordered out = Ordered::object();
    out["bot"] = bot;
    Ordered list = Ordered::array();
    for (const auto& c : computers) list.push_back(c.toJson());
    out["computers"] = std::move(list);
    if (ran) out["ran"] = ran->toJson();
    return out;
}

// The coroutine keeps only a reference to the hub, so the hub must stay alive until the call
// finishes. The bot id is held by value.
asio::awaitable<platform::Result<BotTests, HubFailure>> botTests(HubAPI& api, BotID bot) {
    Ordered input = Ordered::object();
    input["bot"] = bot.rawValue();
    co_return co_await api.actionAs<BotTests>("bot.tests", std::move(input));
}

asio::awaitable<platform::Result<BotTests, HubFailure>> runBotTest(HubAPI& api, BotID bot, std::string computer) {
    Ordered input = Ordered::object();
    input["bot"] = bot.rawValue();
    input["computer"] = std::move(computer);
    // This call sets its own time limit, which the read above doesn't. The 90 s named in the
    // header comes from here, so change both together.
    co_return co_await api.actionAs<BotTests>("bot.test", std::move(input), platform::Duration(90));
}

}  // namespace velto::kit
