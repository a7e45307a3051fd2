/*
 * Searches and groups the held chats, picks the recent ones with their status, and words a chat's
 * heading line. chatGroups filters through chatsMatching and then groups by project, bot or day;
 * ChatListOrder::split can take such groups and lift the chats that ask or work to the top. The
 * ChatState methods here hand out copies and leave the held list as it is.
 */
#include "VeltoKit/chat/ChatLists.h"

#include <algorithm>
#include <memory>
#include <set>
#include <unordered_map>

#include <unicode/calendar.h>
#include <unicode/unistr.h>

#include "Platform/foundation/Text.h"
#include "Platform/foundation/TextSearch.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/chat/ChatState.h"
#include "VeltoKit/foundation/FirstMetGroups.h"
#include "VeltoKit/foundation/ProjectName.h"
#include "VeltoKit/status/StatusWords.h"

namespace velto::kit {

std::string_view rawValue(ChatGrouping grouping) {
    switch (grouping) {
    case ChatGrouping::none: return "none";
    case ChatGrouping::project: return "project";
    case ChatGrouping::bot: return "bot";
    case ChatGrouping::day: return "day";
    }
    return "none";
}

// Compares with rawValue itself, so reading and writing share one set of words. The match is
// exact, case included; other text gives nullopt.
std::optional<ChatGrouping> chatGroupingFromRaw(std::string_view text) {
    for (ChatGrouping g : allChatGroupings)
        if (rawValue(g) == text) return g;
    return std::nullopt;
}

std::string_view title(ChatGrouping grouping) {
    switch (grouping) {
    case ChatGrouping::none: return "None";
    case ChatGrouping::project: return "Project";
    case ChatGrouping::bot: return "Bot";
    case ChatGrouping::day: return "Date";
    }
    return "None";
}

std::string_view title(PhoneChatGrouping grouping) {
    switch (grouping) {
    case PhoneChatGrouping::newest: return title(ChatGrouping::none);
    case PhoneChatGrouping::project: return title(ChatGrouping::project);
    case PhoneChatGrouping::bot: return title(ChatGrouping::bot);
    case PhoneChatGrouping::day: return title(ChatGrouping::day);
    }
    return title(ChatGrouping::none);
}

// newest maps to no grouping at all here, although its title is borrowed from ChatGrouping::none.
std::optional<ChatGrouping> grouping(PhoneChatGrouping grouping) {
    switch (grouping) {
    case PhoneChatGrouping::newest: return std::nullopt;
    case PhoneChatGrouping::project: return ChatGrouping::project;
    case PhoneChatGrouping::bot: return ChatGrouping::bot;
    case PhoneChatGrouping::day: return ChatGrouping::day;
    }
    return std::nullopt;
}

// A search that is blank after trimming returns the whole list. Otherwise a hit in the title or
// the preview is enough, and list order is kept.
std::vector<Chat> ChatState::chatsMatching(std::string_view search) const {
    const std::string_view query = platform::trimBlanks(search);
    if (query.empty()) return chats;
    const platform::CaseInsensitiveFinder finder(query);
    std::vector<Chat> out;
    for (const auto& c : chats)
        if (finder.foundIn(c.title) || finder.foundIn(c.preview)) out.push_back(c);
    return out;
}

namespace {

// Groups in the order each key first appears, chats in list order.
template <class Key>
std::vector<ChatGroup> groupedBy(std::vector<Chat> chats, Key key) {
    std::vector<ChatGroup> groups;
    for (auto& g : firstMetGroups(std::move(chats), key)) groups.push_back(ChatGroup{std::move(g.key), std::move(g.rows)});
    return groups;
}

// Finds midnight, in the calendar's own time zone, of the day daysBack before now. ICU counts
// milliseconds from 1970 while sinceReference has another zero point, hence the factor 1000 and
// the offset at the end. The work is done on a clone, so the caller's calendar keeps its time.
double dayStart(const icu::Calendar& calendar, platform::Date now, int daysBack, bool* ok) {
    std::unique_ptr<icu::Calendar> cal(calendar.clone());
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(now.unixSeconds() * 1000.0, status);
    const int32_t year = cal->get(UCAL_YEAR, status), month = cal->get(UCAL_MONTH, status),
                  day = cal->get(UCAL_DATE, status);
    // Also drops the milliseconds, which the six-field set() below leaves untouched.
    cal->clear();
    cal->set(year, month, day, 0, 0, 0);
    // Steps by calendar date and not by 86,400 seconds, so a day of 23 or 25 hours still leads to
    // midnight.
    if (daysBack) cal->add(UCAL_DATE, -daysBack, status);
    // ICU calls do nothing once status holds a failure, so a single check after the last call
    // covers them all.
    const double ms = cal->getTime(status);
    *ok = U_SUCCESS(status);
    return ms / 1000.0 - platform::Date::unixOffset;
}

}  // namespace

std::vector<ChatGroup> ChatState::chatGroups(ChatGrouping by, std::string_view search, platform::Date now,
                                             const icu::Calendar& calendar) const {
    std::vector<Chat> list = chatsMatching(search);
    if (list.empty()) return {};
    switch (by) {
    case ChatGrouping::none: return {ChatGroup{"", std::move(list)}};
    case ChatGrouping::project: {
        std::vector<Chat> loose;
        std::vector<Chat> placed;
        // Chats without a project are set apart first, because the key function below dereferences
        // project. They come last, whatever their place in the list.
        for (auto& c : list) (c.project ? placed : loose).push_back(std::move(c));
        auto groups = groupedBy(std::move(placed), [](const Chat& c) { return *c.project; });
        // Renamed only after grouping by the full project value, so two projects that shorten to
        // the same name stay separate groups.
        for (auto& g : groups) g.title = projectName(g.title);
        if (!loose.empty()) groups.push_back(ChatGroup{"No project", std::move(loose)});
        return groups;
    }
    case ChatGrouping::bot: {
        auto groups = groupedBy(std::move(list), [](const Chat& c) { return c.bot.rawValue(); });
        // A group exists only because a chat opened it, so front() is there to give the bot for
        // the name.
        for (auto& g : groups) g.title = name(g.chats.front().bot);
        return groups;
    }
    case ChatGrouping::day: {
        bool ok = false;
        const double today = dayStart(calendar, now, 0, &ok);
        bool yesterdayOk = false;
        double yesterday = dayStart(calendar, now, 1, &yesterdayOk);
        // Without today's midnight nothing can be placed, so all chats go under one heading. If
        // only yesterday's is missing, it is set equal to today's and the Yesterday group stays
        // empty.
        if (!ok) return {ChatGroup{"Earlier", std::move(list)}};
        if (!yesterdayOk) yesterday = today;
        std::vector<ChatGroup> groups{{"Today", {}}, {"Yesterday", {}}, {"Earlier", {}}};
        for (auto& c : list) {
            const double at = c.updatedAt.sinceReference;
            // With midnights at 1,000,000 and 913,600, a chat at 950,000 falls under Yesterday.
            // One at exactly 1,000,000 is Today, and so is one dated in the future.
            groups[at >= today ? 0 : at >= yesterday ? 1 : 2].chats.push_back(std::move(c));
        }
        std::erase_if(groups, [](const ChatGroup& g) { return g.chats.empty(); });
        return groups;
    }
    }
    return {};
}

std::vector<RecentChat> ChatState::recentChats(int64_t count) const {
    if (count <= 0) return {};
    std::unordered_map<std::string, bool> asking;
    // If a chat is at work more than once, its first entry decides between needsYou and working,
    // since try_emplace ignores later ones.
    for (const auto& w : chatsAtWork()) asking.try_emplace(w.chat.id, w.question.has_value());
    std::vector<RecentChat> out;
    for (const auto& c : chats) {
        if (static_cast<int64_t>(out.size()) >= count) break;
        auto found = asking.find(c.id);
        StatusWord status = found == asking.end() ? StatusWord::resting
                            : found->second      ? StatusWord::needsYou
                                                 : StatusWord::working;
        out.push_back(RecentChat{c, status});
    }
    return out;
}

namespace ChatListOrder {

// Puts asking chats first, then working ones; a chat that is both counts as asking. With groups
// [a, b] and [c], a working and c asking, top is c, a and the groups shrink to [b]. With
// keepInGroups the groups stay whole and lifted chats show in both places.
Split split(const std::vector<ChatGroup>& groups, const std::function<bool(const Chat&)>& asking,
            const std::function<bool(const Chat&)>& working, bool keepInGroups) {
    Split out;
    std::vector<Chat> busy;
    for (const auto& g : groups)
        for (const auto& c : g.chats) {
            if (asking(c))
                out.top.push_back(c);
            else if (working(c))
                busy.push_back(c);
        }
    out.top.insert(out.top.end(), busy.begin(), busy.end());
    if (keepInGroups) {
        out.groups = groups;
        return out;
    }
    // Lifted chats are removed by id, and a group left empty by that is dropped with its title.
    std::set<std::string> lifted;
    for (const auto& c : out.top) lifted.insert(c.id);
    for (const auto& g : groups) {
        ChatGroup kept{g.title, {}};
        for (const auto& c : g.chats)
            if (!lifted.count(c.id)) kept.chats.push_back(c);
        if (!kept.chats.empty()) out.groups.push_back(std::move(kept));
    }
    return out;
}

}  // namespace ChatListOrder

bool unusableWhileOnline(const Bot& bot) { return bot.online && bot.available == false; }

std::string chatHeadingLine(const Bot* bot, StatusWord status, const std::optional<std::string>& chatMachine) {
    if (!bot || status == StatusWord::unknown) return "Not checked";
    std::string place = bot->machine;
    if (chatMachine) {
        const std::string machine(platform::trimWhitespace(*chatMachine));
        if (!machine.empty() && machine != bot->machine) {
            // With no computers listed, the chat's machine simply replaces the bot's in the
            // wording below. Otherwise the list alone decides, whatever the status: with Mac and
            // Studio listed and the bot on Mac, a chat on Studio reads "On your Studio" and one on
            // Mini reads "Your Mini is offline".
            if (bot->computers.empty()) {
                place = machine;
            } else if (std::find(bot->computers.begin(), bot->computers.end(), machine) != bot->computers.end()) {
                return "On your " + machine;
            } else {
                return "Your " + machine + " is offline";
            }
        }
    }
    if (status == StatusWord::online) return "On your " + place;
    // Comes before the general wording, which would call the machine offline although the bot is
    // online and merely not available.
    if (status == StatusWord::offline && unusableWhileOnline(*bot)) return bot->name + " isn't available on your " + place;
    return "Your " + place + " is " + platform::lowercased(kit::word(status));
}

}  // namespace velto::kit
