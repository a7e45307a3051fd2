#include <gtest/gtest.h>

#include "Platform/foundation/Date.h"
#include "VeltoKit/foundation/TimeShown.h"
#include "VeltoKit/plans/CopyActions.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"
#include "tests/fakes/RecordingHub.h"
#include "tests/support/RunOnLoop.h"

namespace velto::kit {
namespace {

using velto::test::mustRead;

const platform::Date copiesNow{100000};

ProjectCopies copiesOf(std::string_view text) { return mustRead<ProjectCopies>(text); }

TEST(ProjectCopiesRecord, ViewWithOnlyAMachine) {
    auto copies = copiesOf(R"({"project":"p","computers":[{"machine":"mini"},{"kind":"main"},5]})");
    ASSERT_EQ(copies.computers.size(), 1u);
    const auto& v = copies.computers[0];
    EXPECT_EQ(v.kind, CopyKind::unknown(""));
    EXPECT_FALSE(v.online);
    EXPECT_FALSE(v.keep);
    EXPECT_EQ(v.fresh, status::Proof::unknown);
    EXPECT_EQ(v.folder, std::nullopt);
    EXPECT_EQ(v.files, std::nullopt);
    EXPECT_EQ(v.freshness(copiesNow), "Can't tell");
    EXPECT_EQ(v.place().words(copiesNow), "can't tell which copy");
    EXPECT_EQ(copies.computer("mini"), &copies.computers[0]);
    EXPECT_EQ(copies.computer("Mini"), nullptr);
}

TEST(ProjectCopiesRecord, SummaryAndFreshness) {
    const double synced = copiesNow.sinceReference - 600;
    const std::string timeWords = TimeShown::words(platform::Date{synced}, copiesNow);
    std::string syncedText = platform::iso8601::writeMillis(platform::Date{synced});
    struct Case {
        const char* name;
        std::string json;
        std::string summary;
    };
    std::vector<Case> cases{
        {"nothing", R"({"project":"p"})", "No computer has said it has this project"},
        {"home and a stale copy",
         R"({"project":"p","home":"studio","computers":[{"machine":"mini","kind":"copy","fresh":"no"}]})",
         "Main on studio \u00B7 copy on mini, not up to date"},
        {"unknown freshness, own adds nothing",
         R"({"project":"p","computers":[{"machine":"mini","kind":"copy"},{"machine":"air","kind":"own"}]})",
         "copy on mini, can't tell if it's up to date"},
        {"fresh without a time", R"({"project":"p","computers":[{"machine":"mini","kind":"copy","fresh":"yes"}]})",
         "copy on mini, up to date"},
        {"synced, time words lowered",
         R"({"project":"p","computers":[{"machine":"mini","kind":"copy","fresh":"yes","syncedAt":")" + syncedText +
             R"("}]})",
         "copy on mini, synced " + timeWords},
        {"reply order, not sorted",
         R"({"project":"p","computers":[{"machine":"z","kind":"copy","fresh":"no"},{"machine":"a","kind":"copy","fresh":"no"}]})",
         "copy on z, not up to date \u00B7 copy on a, not up to date"},
    };
    for (const auto& c : cases) EXPECT_EQ(copiesOf(c.json).summary(copiesNow), c.summary) << c.name;

    auto synced1 = copiesOf(cases[4].json);
    EXPECT_EQ(synced1.computers[0].freshness(copiesNow), "Synced " + timeWords);
}

TEST(ProjectCopiesRecord, MainPlaceIsFreshAndKindsSort) {
    auto copies = copiesOf(R"({"project":"p","computers":[
        {"machine":"b","kind":"Main"},{"machine":"z","kind":"own"},{"machine":"c","kind":"copy"},
        {"machine":"m","kind":"main","fresh":"no"},{"machine":"a","kind":"copy"},{"machine":"a","kind":"copy","keep":true}]})");
    std::vector<std::string> order;
    for (const auto& v : copies.ordered()) order.push_back(v.machine + (v.keep ? "+" : ""));
    EXPECT_EQ(order, (std::vector<std::string>{"m", "a", "a+", "c", "z", "b"}));
    const auto& main = *copies.computer("m");
    EXPECT_EQ(main.place().fresh, status::Proof::yes);
    EXPECT_EQ(main.place().words(copiesNow), "main copy");
    EXPECT_EQ(main.freshness(copiesNow), std::nullopt);
    EXPECT_EQ(copies.computer("b")->kind.role(), "Can't tell");
}

TEST(ProjectCopiesRecord, ConflictsAndLease) {
    auto copies = copiesOf(R"({"project":"p","conflicts":[{"path":"a.txt","from":"mini"},{"path":"a.txt","savedAs":"a 2.txt"},
        {"path":"b.txt"},{"from":"x"}],"lease":{"state":"returning"}})");
    EXPECT_EQ(copies.conflicts.size(), 3u);
    EXPECT_EQ(copies.conflictWords(), "2 files changed on both \u2014 kept side by side");
    EXPECT_EQ(copies.conflicts[2].id(), "b.txt||");
    EXPECT_EQ(copies.conflicts[1].id(), "a.txt|a 2.txt|");
    EXPECT_EQ(copies.lease, std::nullopt);
    EXPECT_EQ(copiesOf(R"({"project":"p","conflicts":[{"path":"a"}]})").conflictWords(),
              "1 file changed on both \u2014 kept side by side");
    EXPECT_EQ(copiesOf(R"({"project":"p"})").conflictWords(), std::nullopt);
    EXPECT_FALSE(velto::test::read<ProjectCopies>(R"({"home":"x"})"));
    EXPECT_FALSE(velto::test::read<ProjectCopiesList>("[]"));
}

TEST(CopyActions, SendTheirInputsAndReadTheirReplies) {
    test::RecordingHub hub;
    hub.reply("project.copies.read",
              R"({"projects":[{"home":"x"},{"project":"other"},{"project":"p/x","home":"studio"}]})");
    auto copies = test::runToEnd(projectCopies(hub, "p/x"));
    ASSERT_TRUE(copies.ok());
    EXPECT_EQ(copies.value().home, "studio");
    auto none = test::runToEnd(projectCopies(hub, "gone"));
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(none.value().project, "gone");
    EXPECT_TRUE(none.value().computers.empty());

    hub.reply("project.copies.keep", "true");
    EXPECT_TRUE(test::runToEnd(keepCopy(hub, "p", "mini", false, "C1")).ok());

    hub.reply("project.copies.relink", R"({"state":"done","folder":null})");
    auto relinked = test::runToEnd(relinkProject(hub, "p", "mini", std::nullopt, "C2"));
    ASSERT_TRUE(relinked.ok());
    EXPECT_EQ(relinked.value().state, "done");
    hub.reply("project.copies.relink", R"({"state":"done","folder":5})");
    EXPECT_FALSE(test::runToEnd(relinkProject(hub, "p", "mini", "/Users/me/p", "C3")).ok());
    hub.reply("project.copies.relink", R"({"folder":"/a"})");
    EXPECT_FALSE(test::runToEnd(relinkProject(hub, "p", "mini", "/a", "C4")).ok());

    std::vector<std::string> sent;
    for (const auto& call : hub.calls) {
        EXPECT_EQ(call.timeout, std::nullopt) << call.name;
        sent.push_back(call.name + " " + platform::json::text(call.input));
    }
    EXPECT_EQ(sent, (std::vector<std::string>{
                        R"(project.copies.read {"project":"p/x"})",
                        R"(project.copies.read {"project":"gone"})",
                        R"(project.copies.keep {"project":"p","computer":"mini","on":false,"clientId":"C1"})",
                        R"(project.copies.relink {"project":"p","computer":"mini","folder":null,"clientId":"C2"})",
                        R"(project.copies.relink {"project":"p","computer":"mini","folder":"/Users/me/p","clientId":"C3"})",
                        R"(project.copies.relink {"project":"p","computer":"mini","folder":"/a","clientId":"C4"})",
                    }));
    hub.fail("project.copies.read", HubError::unreachable());
    auto failed = test::runToEnd(projectCopies(hub, "p"));
    ASSERT_FALSE(failed.ok());
    EXPECT_TRUE(std::holds_alternative<HubError>(failed.error()));
}

}  // namespace
}  // namespace velto::kit
