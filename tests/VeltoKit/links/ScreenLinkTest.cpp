#include <gtest/gtest.h>

#include "VeltoKit/links/ScreenLink.h"
#include "VeltoKit/links/ScreenRequest.h"

namespace velto::kit {
namespace {

// Gives the refusal's sentence, or "(read)" for a link that was accepted, so a case that wrongly
// passes shows up as a plain text difference.
std::string why(std::string_view url) {
    auto read = ScreenLink::request(url);
    return read ? std::string("(read)") : read.error().why;
}

TEST(ScreenPagesTest, TableAliasesAndSlugs) {
    // Asserted, not just expected, because the next line indexes into the table.
    ASSERT_EQ(ScreenPages::all().size(), 27u);
    EXPECT_EQ(ScreenPages::all()[2], (ScreenPageInfo{"inbox", false, false}));
    // A page can be in the table without being in an app: inbox is found, in any case, yet neither
    // the Mac nor the phone has it.
    auto inbox = ScreenPages::page("INBOX");
    ASSERT_TRUE(inbox);
    EXPECT_FALSE(has(ScreenApp::mac, *inbox));
    EXPECT_FALSE(has(ScreenApp::phone, *inbox));
    EXPECT_EQ(ScreenPages::page("Computers")->name, "machines");
    EXPECT_TRUE(has(ScreenApp::phone, *ScreenPages::page("tv")));
    EXPECT_FALSE(has(ScreenApp::mac, *ScreenPages::page("tv")));
    EXPECT_FALSE(ScreenPages::page("nope"));
    // A run of spaces or dashes becomes one dash, and dashes at the ends are dropped.
    EXPECT_EQ(ScreenPages::slug("Auto  Allow"), "auto-allow");
    EXPECT_EQ(ScreenPages::slug("-New--chats-"), "new-chats");
    EXPECT_EQ(screenAppFromRaw("phone"), ScreenApp::phone);
    EXPECT_FALSE(screenAppFromRaw("Mac"));
    EXPECT_EQ(ScreenLink::options().size(), 24u);
}

TEST(ScreenLinkTest, ReadsLinks) {
    struct Case {
        std::string url;
        ScreenLink link;
    };
    // Scheme, kind, page and bot are matched in any case, and Chats is an alias of chat. What
    // follows the kind is taken whole as the id: a/../x is not shortened, and //x leaves /x. %FF
    // is not valid UTF-8, so it stays as written. A fragment is dropped, an empty project counts
    // as none, and a%26b%3Dc is split before it is decoded, so its & and = stay in the value.
    const Case cases[] = {
        {"VELTO://Page/Chats", ScreenLink::page(*ScreenPages::page("chat"))},
        {"velto-dev://page/usage", ScreenLink::page(*ScreenPages::page("usage"))},
        {"velto-test://page/add-ons", ScreenLink::page(*ScreenPages::page("add-ons"))},
        {"velto://chat/a%20b", ScreenLink::named(ScreenLink::Kind::chat, "a b")},
        {"velto://chat/a/b", ScreenLink::named(ScreenLink::Kind::chat, "a/b")},
        {"velto://chat/a/../x", ScreenLink::named(ScreenLink::Kind::chat, "a/../x")},
        {"velto://chat//x", ScreenLink::named(ScreenLink::Kind::chat, "/x")},
        {"velto://chat/%FF", ScreenLink::named(ScreenLink::Kind::chat, "%FF")},
        {"velto://add-on/x#frag", ScreenLink::named(ScreenLink::Kind::addOn, "x")},
        {"velto://hermes-job/7", ScreenLink::named(ScreenLink::Kind::hermesJob, "7")},
        {"velto://bot/Claude", ScreenLink::bot(BotID::claude())},
        {"velto://new-chat/claude?project=", ScreenLink::newChat(BotID::claude())},
        {"velto://new-routine/hermes?project=Work%2Fx", ScreenLink::newRoutine(BotID::hermes(), "Work/x")},
        {"velto://new-chat/codex?project=a%26b%3Dc", ScreenLink::newChat(BotID::codex(), "a&b=c")},
        {"velto://palette/anything", ScreenLink::palette()},
    };
    for (const auto& c : cases) {
        auto read = ScreenLink::parse(c.url);
        ASSERT_TRUE(read) << c.url << ": " << read.error().why;
        EXPECT_EQ(*read, c.link) << c.url;
    }
}

TEST(ScreenLinkTest, RefusesWithItsSentence) {
    // Where a link has two faults the expected sentence also fixes which is told: enlarge=no wins
    // over the unknown zoom, though zoom comes first in the link. A bare ?enlarge gets the
    // sentence about its value, not the one for an unknown option. Rules between options, such as
    // bot against failed, apply even when each option is good by itself.
    const std::pair<std::string, std::string> cases[] = {
        {"https://page/usage", "not a velto:// link"},
        {"page/usage", "not a velto:// link"},
        {"", "not a velto:// link"},
        {"velto:page/usage", "the link has no kind, like page or chat"},
        {"velto:///usage", "the link has no kind, like page or chat"},
        {"velto://page/", "page needs a page name, like velto://page/<a page name>"},
        {"velto://page/nope", "unknown page 'nope'"},
        {"velto://chat/", "chat needs a chat id, like velto://chat/<a chat id>"},
        {"velto://add-on", "add-on needs an add-on id, like velto://add-on/<an add-on id>"},
        {"velto://new-chat/?project=x", "new-chat needs a bot: claude, codex or hermes"},
        {"velto://bot/gpt", "unknown bot 'gpt'"},
        {"velto://unknown/x", "unknown link kind 'unknown'"},
        {"velto://page/projects?enlarge", "?enlarge= takes 1"},
        {"velto://page/history?q=", "?q= needs a value"},
        {"velto://palette?x=1", "palette takes no ?x="},
        {"velto://page/usage?x=1", "page/usage takes no ?x="},
        {"velto://page/projects?zoom=1",
         "page/projects takes no ?zoom=; it takes category, computer, enlarge, folder, mode, name, send, sheet, "
         "view, what"},
        {"velto://page/projects?view=all", "unknown view 'all': use done, review"},
        {"velto://page/projects?zoom=1&enlarge=no", "?enlarge= takes 1"},
        {"velto://page/activity?bot=claude&failed=1", "Pick a bot or failed, not both."},
        {"velto://page/add-ons?view=everything&section=skills", "Section only works with the library view."},
        {"velto://page/money?view=everything&section=bills", "Section only works with the library view."},
        {"velto://new-chat/claude?project=x&zoom=1", "new-chat takes no ?zoom="},
    };
    for (const auto& [url, sentence] : cases) EXPECT_EQ(why(url), sentence) << url;
}

TEST(ScreenLinkTest, OptionsAreCheckedAndStored) {
    // One link covers four rules: YES is stored as 1, a value from a fixed set is lower-cased,
    // option names match in any case, and the last of two equal names wins. NAME and name are the
    // same option, so Later replaces My App, and as free text it keeps its capital.
    auto read = ScreenLink::request("velto://page/projects?enlarge=YES&view=Done&NAME=My%20App&name=Later");
    ASSERT_TRUE(read) << read.error().why;
    EXPECT_EQ(read->options, (std::map<std::string, std::string>{{"enlarge", "1"}, {"view", "done"}, {"name", "Later"}}));
    EXPECT_TRUE(read->flag("enlarge"));
    EXPECT_FALSE(read->flag("send"));
    EXPECT_EQ((*read)["view"], "done");
    EXPECT_FALSE((*read)["mode"]);
    // Both forms come out in the order of the option names, whatever order the link had, so equal
    // requests give equal texts.
    EXPECT_EQ(read->view(), (std::vector<std::string>{"enlarge:1", "name:Later", "view:done"}));
    EXPECT_EQ(read->url(), "velto://page/projects?enlarge=1&name=Later&view=done");

    // The refusal names the page by its table name, machines, and not by the alias in the link.
    auto alias = ScreenLink::request("velto://page/computers?x=1");
    EXPECT_EQ(alias ? "" : alias.error().why, "page/machines takes no ?x=");
    auto settings = ScreenLink::request("velto://page/settings?group=Bot-Tools");
    ASSERT_TRUE(settings);
    EXPECT_EQ((*settings)["group"], "bot-tools");
    EXPECT_TRUE(ScreenLink::request("velto://page/routines?bot=anyone"));
}

TEST(ScreenLinkTest, WritesLinksThatReadBack) {
    EXPECT_EQ(ScreenLink::named(ScreenLink::Kind::chat, "a b").url(), "velto://chat/a%20b");
    EXPECT_EQ(ScreenLink::newChat(BotID::codex(), "Work/x").url(), "velto://new-chat/codex?project=Work%2Fx");
    EXPECT_EQ(ScreenLink::newChat(BotID::codex()).url(), "velto://new-chat/codex");
    EXPECT_EQ(ScreenLink::palette().url(), "velto://palette");
    EXPECT_EQ(ScreenLink::page(*ScreenPages::page("auto-allow")).url(), "velto://page/auto-allow");
    // A colon may stand unescaped in a bot's id, but an id with a space gives no link at all,
    // unlike a chat id, whose space is escaped.
    EXPECT_EQ(ScreenLink::bot(BotID::unknown("outside:x")).url(), "velto://bot/outside:x");
    EXPECT_FALSE(ScreenLink::bot(BotID::unknown("a b")).url());
    // Escapes are the UTF-8 bytes, so Ü becomes %C3%9C, and a slash inside an id is escaped too
    // even though the reader accepts a bare one.
    EXPECT_EQ(ScreenLink::named(ScreenLink::Kind::project, "Ünï/code").url(), "velto://project/%C3%9Cn%C3%AF%2Fcode");

    // Ids and option values with the link's own punctuation come back whole.
    for (std::string id : {"a&b=c", "x?y#z", "100%", "a/../x", "ü ~._-"}) {
        // The same text is used as id and as option value because both places are escaped. The
        // second option, tab, shows that an & inside part doesn't end it early.
        ScreenRequest request(ScreenLink::named(ScreenLink::Kind::project, id), {{"part", id}, {"tab", "board"}});
        auto url = request.url();
        ASSERT_TRUE(url) << id;
        auto back = ScreenLink::request(*url);
        ASSERT_TRUE(back) << *url << ": " << back.error().why;
        EXPECT_EQ(*back, request) << *url;
    }
    // The project is held by the link and not by the options, which are empty here, yet it must
    // still appear after the question mark.
    ScreenRequest project(ScreenLink::newRoutine(BotID::hermes(), "p&q"), {});
    EXPECT_EQ(project.url(), "velto://new-routine/hermes?project=p%26q");
}

}  // namespace
}  // namespace velto::kit
