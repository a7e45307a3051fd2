/*
 * Checks how a worklog's steps are laid out: which stand alone as headlines, which fold together,
 * and which move under the helper that ran them. It then covers the pills, the links into screens
 * and the short detail beside a step. Two builders give the plain and headline steps that most of
 * the layout tests share.
 */
#include "VeltoKit/worklog/StepRuns.h"

#include <gtest/gtest.h>

#include "VeltoKit/links/ScreenLink.h"

using namespace velto::kit;

namespace {

ToolStep plain(const char* id) { return ToolStep{.id = id, .icon = "run", .running = "Running a command", .finished = "Ran a command"}; }

// The connector in the middle of the tool name is what sets this step apart from a plain one, and
// it later becomes the pill's word.
ToolStep headline(const char* id, const char* connector = "github") {
    ToolStep s{.id = id, .icon = "other", .running = "r", .finished = "f"};
    s.toolName = std::string("mcp__") + connector + "__list_issues";
    return s;
}

// Writes the runs as one short string, with the steps of a fold in brackets, so a whole layout can
// be compared at a glance.
std::string shape(const std::vector<StepRun>& runs) {
    std::string out;
    for (const auto& r : runs) {
        out += (out.empty() ? "" : " ") + r.id();
        if (const auto* f = std::get_if<StepRun::Fold>(&r.value)) {
            out += "[";
            for (const auto& s : f->steps) out += s.id;
            out += "]";
        }
    }
    return out;
}

TEST(StepRuns, HeadlinesSplitTheFolds) {
    const StepContext c;
    // A fold is named after its first step, and a headline closes it, so c starts a new one.
    EXPECT_EQ(shape(Steps::runs({plain("a"), headline("b"), plain("c"), plain("d")}, c)), "fold-a[a] b fold-c[cd]");
    EXPECT_EQ(shape(Steps::runs({headline("b"), headline("e"), plain("c")}, c)), "b e fold-c[c]");
    EXPECT_TRUE(Steps::runs({}, c).empty());
    EXPECT_EQ((StepRun{StepRun::Fold{}}.id()), "fold-");
}

TEST(StepRuns, HelpersTakeTheirStepsUnderThem) {
    ToolStep h{.id = "h", .icon = "helper", .running = "r", .finished = "f"};
    h.toolName = "Agent";
    ToolStep x = plain("x"), y = plain("y"), z = plain("z"), self = plain("self");
    // Only x names a helper that is present. A parent that isn't in the list, or a step that is
    // its own parent, leaves the step where it was.
    x.parent = "h";
    z.parent = "elsewhere";
    self.parent = "self";
    const std::vector<WorkItem> items = {WorkItem{WorkItem::Tools{0, {h}}}, WorkItem{WorkItem::Note{1, "n"}},
                                         WorkItem{WorkItem::Tools{2, {x, y, z, self}}}, WorkItem{WorkItem::Tools{3, {x}}}};
    const auto nested = Steps::nestHelpers(items);
    // The last item held nothing but x, so it disappears once x has moved; the note stays. Both
    // copies of x are kept under h.
    ASSERT_EQ(nested.items.size(), 3u);
    EXPECT_EQ(nested.items[0], items[0]);
    EXPECT_EQ(nested.items[1], items[1]);
    EXPECT_EQ(nested.items[2], (WorkItem{WorkItem::Tools{2, {y, z, self}}}));
    EXPECT_EQ(nested.children, (std::map<std::string, std::vector<ToolStep>>{{"h", {x, x}}}));

    // With no helper among the items, x stays in place even though it names a parent.
    const std::vector<WorkItem> noHelpers = {WorkItem{WorkItem::Tools{0, {x}}}};
    EXPECT_EQ(Steps::nestHelpers(noHelpers).items, noHelpers);
    EXPECT_TRUE(Steps::nestHelpers(noHelpers).children.empty());
}

TEST(StepRuns, HeadlinePillsOncePerKindAndSubject) {
    ToolStep child = headline("c", "slack");
    child.parent = "h";
    ToolStep ask{.id = "q", .icon = "approval", .running = "r", .finished = "f"};
    ask.veltoDoor = "velto_do";
    ask.card = AcpToolCard{.action = "github__x"};
    ask.contents = {AcpToolContent::text("needs the user's yes (approval 0123abcd)")};
    const std::vector<WorkItem> items = {WorkItem{WorkItem::Tools{0, {headline("a"), plain("p"), headline("b"), child, ask}}},
                                         WorkItem{WorkItem::Tools{1, {headline("d", "linear")}}}};
    std::vector<std::string> pills;
    for (const auto& v : Steps::headlinePills(items, StepContext{})) pills.push_back(v.id + ":" + v.pillWords());
    // a and b share one pill for github, and d adds linear from the second item. The child of a
    // helper and the step asking for approval give none.
    EXPECT_EQ(pills, (std::vector<std::string>{"a:github", "d:linear"}));
    EXPECT_EQ(Steps::stepsWords(1), "1 step");
    EXPECT_EQ(Steps::stepsWords(0), "0 steps");
}

TEST(StepLinks, Cases) {
    auto describe = [](const std::optional<ScreenLink>& l) -> std::string {
        if (!l) return "none";
        if (l->pageInfo()) return "page " + l->pageInfo()->name;
        if (l->botID()) return "bot " + l->botID()->rawValue();
        return std::string(ScreenLink::kindWord(l->kind())) + " " + l->text();
    };
    // Ids are decoded after the link is split, so an escaped slash or question mark stays inside
    // the id. The first of two values wins, and bytes that aren't UTF-8 give no link. The app
    // matters too: the connectors page opens on the Mac but not on the phone.
    const struct {
        const char* href;
        ScreenApp app;
        const char* link;
    } cases[] = {
        {"#/routines?routine=r1", ScreenApp::mac, "routine r1"},
        {"#/routines", ScreenApp::mac, "page routines"},
        {"#/chat", ScreenApp::mac, "none"},
        {"#/chat/a%2Fb%3Fc%23d", ScreenApp::mac, "chat a/b?c#d"},
        {"#/tasks?task=t%261&task=second", ScreenApp::mac, "task t&1"},
        {"#/bots?bot=scout", ScreenApp::mac, "bot scout"},
        {"#/library?section=skills&skill=pdf%20tools", ScreenApp::phone, "skill pdf tools"},
        {"#/library?section=connectors", ScreenApp::mac, "page connectors"},
        {"#/library?section=connectors", ScreenApp::phone, "none"},
        {"#/inbox", ScreenApp::mac, "none"},
        {"#/inbox", ScreenApp::phone, "none"},
        {"#/settings", ScreenApp::mac, "page settings"},
        {"routines", ScreenApp::mac, "none"},
        {"#/chat/%FF", ScreenApp::mac, "none"},
    };
    for (const auto& c : cases) EXPECT_EQ(describe(Steps::link(std::string(c.href), c.app)), c.link) << c.href;
    EXPECT_EQ(Steps::link(std::nullopt, ScreenApp::mac), std::nullopt);
}

TEST(StepActivityDetail, Cases) {
    ToolStep run = plain("r");
    run.command = "/usr/local/bin/npm test";
    // The detail is the program's bare name: the path before it and the arguments after it are
    // dropped.
    EXPECT_EQ(Steps::activityDetail(run, Steps::view(run, StepContext{})), "npm");
    run.command = "  (weird";
    EXPECT_EQ(Steps::activityDetail(run, Steps::view(run, StepContext{})), std::nullopt);

    ToolStep skill{.id = "s", .icon = "skill", .running = "Using a skill", .finished = "Used a skill"};
    // Fixed words stand in until there is a description, of which the first line is used.
    EXPECT_EQ(Steps::activityDetail(skill, Steps::view(skill, StepContext{})), "Skill instructions");
    skill.input.description = "Make the PDF\nsecond line";
    EXPECT_EQ(Steps::activityDetail(skill, Steps::view(skill, StepContext{})), "Make the PDF");

    // A note that repeats the subject is left out, and with no note the chips are joined instead,
    // whatever their tone.
    StepView v{.id = "x", .kind = StepKind::tool, .subject = "same", .note = "same"};
    EXPECT_EQ(Steps::activityDetail(plain("x"), v), std::nullopt);
    v.note.reset();
    v.chips = {{"a", std::nullopt}, {"b", CardTone::ok}};
    EXPECT_EQ(Steps::activityDetail(plain("x"), v), "a · b");
}

}  // namespace
