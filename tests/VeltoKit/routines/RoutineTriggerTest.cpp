/*
 * Checks a trigger in its three forms: the JSON it is read from and written to, the sentence shown
 * to people, and the pieces of a cron expression. The first two tests build their triggers through
 * the helper below, while the last calls the splitter directly. Together they show that a trigger
 * with missing or unknown parts is still read, and falls back to its kind or to a general
 * sentence.
 */
#include "VeltoKit/routines/RoutineTrigger.h"

#include <gtest/gtest.h>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"

using namespace velto;
using namespace velto::kit;

namespace {

// A failed reading is reported and a default trigger returned, so the rest of a table still runs.
RoutineTrigger trigger(std::string_view json) {
    auto t = platform::json::decodeWith<RoutineTrigger>(json, [](const platform::json::Obj& o) { return RoutineTrigger::read(o); });
    EXPECT_TRUE(t.ok()) << json;
    return t ? t.value() : RoutineTrigger{};
}

TEST(RoutineTrigger, WireForm) {
    // Written is what comes back after reading, and it differs where something was missing or
    // unknown. Days without a day or a time, hours without a number and a blank cron keep only
    // their kind. A missing minute becomes 0, and white space in a cron shrinks to single blanks.
    // An unknown event is folded into the kind, and its project is lost.
    const struct {
        const char* json;
        const char* written;
    } cases[] = {
        {R"({"kind":"days","days":[1,3],"at":"09:30"})", R"({"kind":"days","days":[1,3],"at":"09:30"})"},
        {R"({"kind":"days","days":[],"at":"09:30"})", R"({"kind":"days"})"},
        {R"({"kind":"days","days":[1]})", R"({"kind":"days"})"},
        {R"({"kind":"hours","every":2})", R"({"kind":"hours","every":2,"minute":0})"},
        {R"({"kind":"hours"})", R"({"kind":"hours"})"},
        {R"({"kind":"cron","expr":"  0  9 * *   1-5 "})", R"({"kind":"cron","expr":"0 9 * * 1-5"})"},
        {R"({"kind":"cron","expr":" \t"})", R"({"kind":"cron"})"},
        {R"({"kind":"webhook","expr":"x"})", R"({"kind":"webhook"})"},
        {R"({"kind":"event","event":"task.added"})", R"({"kind":"event","event":"task.added","project":null,"machine":null})"},
        {R"({"kind":"event","event":"moon.rise","project":"p"})", R"({"kind":"event moon.rise"})"},
        {R"({})", R"({"kind":""})"},
        {R"({"kind":"later","x":1})", R"({"kind":"later"})"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::json::text(trigger(c.json).toJson()), c.written) << c.json;
}

TEST(RoutineTrigger, PlainWords) {
    const auto named = [](const std::string& p) { return RoutineTrigger::shortProjectName(p); };
    // Days are sorted with Sunday last and impossible ones dropped, so 5, 1, 3, 9 reads Mon, Wed
    // and Fri. A window of hours ends at its last run: quarter hours in 9-17 stop at 5:45 PM, not
    // 5:00. An expression that limits day, month and weekday at once has no plain sentence and is
    // shown as it stands.
    const struct {
        const char* json;
        const char* words;
    } cases[] = {
        {R"({"kind":"days","days":[1,2,3,4,5],"at":"09:00"})", "Every weekday at 9:00 AM"},
        {R"({"kind":"days","days":[0,1],"at":"13:05"})", "Mondays and Sundays at 1:05 PM"},
        {R"({"kind":"days","days":[5,1,3,9],"at":"07:00"})", "Mon, Wed and Fri at 7:00 AM"},
        {R"({"kind":"hours","every":1,"minute":15})", "Every hour, at 15 past"},
        {R"({"kind":"hours","every":3})", "Every 3 hours"},
        {R"({"kind":"cron","expr":"30 9 3 * *"})", "Monthly on the 3rd at 9:30 AM"},
        {R"({"kind":"cron","expr":"0 18 11 4 *"})", "Every year on Apr 11 at 6:00 PM"},
        {R"({"kind":"cron","expr":"*/15 9-17 * * 1-5"})", "Every 15 minutes from 9:00 AM to 5:45 PM, every weekday"},
        {R"({"kind":"cron","expr":"30 */3 * * *"})", "Every 3 hours, at 30 past"},
        {R"({"kind":"cron","expr":"0 */24 * * *"})", "Every day"},
        {R"({"kind":"cron","expr":"0 17,9 * * mon-fri"})", "Every weekday at 9:00 AM and 5:00 PM"},
        {R"({"kind":"cron","expr":"0 9 * * 5-7"})", "Fri, Sat and Sun at 9:00 AM"},
        {R"({"kind":"cron","expr":"*/90 * * * *"})", "Every 90 minutes"},
        {R"({"kind":"cron","expr":"0 9 1 1 1"})", "At custom times 0 9 1 1 1"},
        {R"({"kind":"cron","expr":"+-0 9 3 * *"})", "At custom times +-0 9 3 * *"},  // one sign at most
        {R"({"kind":"event","event":"task.added","project":"/src/web"})", "When a task is added in web"},
        {R"({"kind":"event","event":"computer.online","machine":"mini"})", "When mini comes back online"},
        {R"({"kind":"webhook"})", "When something sends to its address"},
        {R"({"kind":"later"})", "On a trigger this app doesn't know yet"},
    };
    for (const auto& c : cases) EXPECT_EQ(trigger(c.json).plainWords(named), c.words) << c.json;
    // 2160 minutes are 36 hours, not a whole number of days, so hours are used; 2880 are exactly 2
    // days.
    EXPECT_EQ(RoutineTrigger::intervalWords(2160), "Every 36 hours");
    EXPECT_EQ(RoutineTrigger::intervalWords(2880), "Every 2 days");
    // With nothing between the slashes there is no last part to show, so the path stays whole.
    EXPECT_EQ(RoutineTrigger::shortProjectName("//"), "//");
}

}  // namespace

TEST(RoutineTrigger, CronPiecesSplitAtAnyWhiteSpace) {
    using Pieces = std::vector<std::string>;
    // Up to one piece more than most is returned, so with 5 a caller can tell that there were too
    // many without the rest being split. The largest size_t must not wrap when that one is added.
    // In the third case the literals are broken up because a hex escape would otherwise swallow
    // the digit after it.
    const struct {
        std::string expression;
        std::size_t most;
        Pieces pieces;
    } cases[] = {
        {"35 8 * * *", 5, {"35", "8", "*", "*", "*"}},
        {"  35\t8\n*\u2003*\u00A0*  ", 5, {"35", "8", "*", "*", "*"}},
        // Bytes that aren't UTF-8 and separators that aren't white space stay inside a piece.
        {"3\xFF" "5\x1F" "8 \xE2\x80", 5, {"3\xFF" "5\x1F" "8", "\xE2\x80"}},
        {"1 2 3 4 5 6 7 8", 5, {"1", "2", "3", "4", "5", "6"}},
        {"1 2 3 4 5 6 7 8", std::numeric_limits<std::size_t>::max(), {"1", "2", "3", "4", "5", "6", "7", "8"}},
        {"1 2 3 4 5 6", 5, {"1", "2", "3", "4", "5", "6"}},
        {" \u2028 ", 5, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(RoutineTrigger::cronPieces(c.expression, c.most), c.pieces) << c.expression;
}
