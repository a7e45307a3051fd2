#include "VeltoKit/links/ScreenLink.h"

#include <algorithm>
#include <array>

#include "Platform/foundation/PercentEncoding.h"
#include "Platform/foundation/Text.h"
#include "VeltoKit/links/LinkText.h"
#include "VeltoKit/links/ScreenRequest.h"

namespace velto::kit {
namespace {

using Problem = ScreenLink::Problem;
using Option = ScreenLink::Option;

// The kind and the query are decoded here, but the path is not, so that request() can drop the
// slash that separates it from the host before an escaped slash turns into a real one.
struct Parts {
    std::string kind;                                       // the host, lower case
    std::string path;                                       // as written
    std::vector<std::pair<std::string, std::string>> query;  // decoded
};

// A scheme has to start with a letter; digits, "+", "-" and "." count only after that.
bool isSchemeChar(char c, bool first) {
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (first) return letter;
    return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// The scheme in lower case, or none when there is no colon, nothing before it, or a character a
// scheme can't hold. Lowering keeps the length, and request() relies on that to find where the
// rest of the URL starts.
std::optional<std::string> schemeOf(std::string_view url) {
    auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    for (std::size_t i = 0; i < colon; ++i)
        if (!isSchemeChar(url[i], i == 0)) return std::nullopt;
    return platform::asciiLowercased(url.substr(0, colon));
}

// Text the decoder turns down is kept as written instead of failing the whole link, so its escapes
// stay visible in the value or in the problem sentence.
std::string decodedOrAsIs(std::string_view text) { return platform::percentDecodeStrictUtf8(text).value_or(std::string(text)); }

// The parts after "scheme:", taken as written and never resolved; none when they don't read.
std::optional<Parts> partsOf(std::string_view afterScheme) {
    // The whole remainder is checked before any cut, fragment included, so a bad character after
    // "#" also refuses the link.
    if (!links::isUrlText(afterScheme) || afterScheme.substr(0, 2) != "//") return std::nullopt;
    std::string_view rest = afterScheme.substr(2);
    // The order of the cuts matters. The fragment goes first, so a "?" inside it starts no query;
    // the query goes next, so a "/" in an option's value isn't taken for the start of the path.
    // For "//chat/abc?panel=plan" this leaves the host "chat", the path "/abc" and the item
    // "panel=plan".
    if (auto hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
    std::optional<std::string_view> query;
    if (auto q = rest.find('?'); q != std::string_view::npos) {
        query = rest.substr(q + 1);
        rest = rest.substr(0, q);
    }
    auto slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    Parts parts;
    parts.path = slash == std::string_view::npos ? std::string() : std::string(rest.substr(slash));
    // Anything up to the last "@" is dropped, so "//me@chat/abc" still has the kind "chat".
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
    // A port is dropped once it proves to be digits; an empty one passes, so "chat:" reads as
    // "chat". A host with "]" is left whole, because its colons may belong to a bracketed address.
    if (auto colon = authority.rfind(':'); colon != std::string_view::npos && authority.find(']') == std::string_view::npos) {
        std::string_view port = authority.substr(colon + 1);
        if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
        authority = authority.substr(0, colon);
    }
    parts.kind = platform::asciiLowercased(decodedOrAsIs(authority));
    if (query) {
        std::string_view q = *query;
        // Items are split at "&" before decoding, so an escaped "&" stays inside its value. Empty
        // items are skipped: "a=1&&b=2" gives two pairs. Order and repeated names are kept here,
        // and request() settles the repeats.
        while (!q.empty()) {
            auto amp = q.find('&');
            std::string_view item = q.substr(0, amp);
            q = amp == std::string_view::npos ? std::string_view() : q.substr(amp + 1);
            if (item.empty()) continue;
            auto eq = item.find('=');
            std::string name = decodedOrAsIs(item.substr(0, eq));
            // A name without "=" gets an empty value. checkOptions() turns that down for every
            // kind of option unless a fixed list holds an empty word, so "?edit" alone doesn't
            // switch a flag on.
            std::string value = eq == std::string_view::npos ? std::string() : decodedOrAsIs(item.substr(eq + 1));
            parts.query.emplace_back(std::move(name), std::move(value));
        }
    }
    return parts;
}

std::string needMessage(std::string_view kind, std::string_view what) {
    std::string k(kind), d(what);
    return k + " needs " + d + ", like velto://" + k + "/<" + d + ">";
}

struct NamedKind {
    std::string_view word;
    ScreenLink::Kind kind;
    std::string_view needs;
};

// The kinds whose path is free text kept in text_. This one table serves both directions:
// request() finds the kind by its word, and kindWord() finds the word by its kind. The words must
// be lower case, because the host is lowered before it is compared.
constexpr std::array<NamedKind, 10> namedKinds{{
    {"chat", ScreenLink::Kind::chat, "a chat id"},
    {"project", ScreenLink::Kind::project, "a project folder"},
    {"task", ScreenLink::Kind::task, "a task id"},
    {"machine", ScreenLink::Kind::machine, "a machine name"},
    {"routine", ScreenLink::Kind::routine, "a routine id"},
    {"hermes-job", ScreenLink::Kind::hermesJob, "a Hermes job id"},
    {"automatic-job", ScreenLink::Kind::automaticJob, "a job id or name"},
    {"skill", ScreenLink::Kind::skill, "a skill id"},
    {"connector", ScreenLink::Kind::connector, "a connector id"},
    {"add-on", ScreenLink::Kind::addOn, "an add-on id"},
}};

// Matches the path against bots() in any case and builds the id from the listed word, so "Codex"
// gives the same id as "codex". The problem for an unknown bot quotes the text with its case kept.
platform::Result<BotID, Problem> readBot(const std::string& rest, std::string_view kind) {
    std::string low = platform::asciiLowercased(rest);
    for (const auto& word : ScreenLink::bots())
        if (low == word) return BotID::fromRaw(word);
    if (!rest.empty()) return Problem{"unknown bot '" + rest + "'"};
    return Problem{std::string(kind) + " needs a bot: claude, codex or hermes"};
}

std::string joined(const std::vector<std::string>& list) {
    std::string out;
    for (const auto& s : list) out += (out.empty() ? "" : ", ") + s;
    return out;
}

// Checks the query against what the key accepts and returns the values in one settled form. The
// first problem ends the check. A key that isn't in options() gets the empty table, so any option
// on it is refused.
platform::Result<std::map<std::string, std::string>, Problem> checkOptions(
    const std::string& key, const std::map<std::string, std::string>& query) {
    static const std::map<std::string, Option> none;
    auto found = ScreenLink::options().find(key);
    const auto& accepted = found == ScreenLink::options().end() ? none : found->second;
    std::map<std::string, std::string> out;
    // The map's order decides which problem is reported when several options are wrong: with bad
    // "tab" and "part" values, "part" is the one named.
    for (const auto& [name, value] : query) {  // ascending by name
        auto option = accepted.find(name);
        if (option == accepted.end()) {
            std::string why = key + " takes no ?" + name + "=";
            if (!accepted.empty()) {
                std::vector<std::string> names;
                for (const auto& a : accepted) names.push_back(a.first);
                why += "; it takes " + joined(names);
            }
            return Problem{why};
        }
        const Option& o = option->second;
        std::string low = platform::asciiLowercased(value);
        switch (o.kind) {
        case Option::Kind::flag:
            // "1", "true" and "yes" in any case are all stored as "1", the one value
            // ScreenRequest::flag() tests for.
            if (low != "1" && low != "true" && low != "yes") return Problem{"?" + name + "= takes 1"};
            out[name] = "1";
            break;
        case Option::Kind::oneOf:
            // The lowered value is compared as is, so words in the options table have to be lower
            // case to be reachable. The sentence shows the value as it was given.
            if (std::find(o.values.begin(), o.values.end(), low) == o.values.end())
                return Problem{"unknown " + name + " '" + value + "': use " + joined(o.values)};
            out[name] = low;
            break;
        case Option::Kind::any:
            if (value.empty()) return Problem{"?" + name + "= needs a value"};
            // Free text keeps its case, since it may be a name, a folder or a search.
            out[name] = value;
            break;
        }
    }
    // Rules about two options wait until the loop has put both into their settled form. Among the
    // keys in options(), only page/activity takes both "bot" and "failed".
    if (out.count("bot") && out.count("failed")) return Problem{"Pick a bot or failed, not both."};
    if (auto view = out.find("view"); view != out.end() && view->second == "everything" && out.count("section"))
        return Problem{"Section only works with the library view."};
    return out;
}

}  // namespace

ScreenLink ScreenLink::page(ScreenPageInfo p) {
    ScreenLink link(Kind::page);
    link.page_ = std::move(p);
    return link;
}

// Expects one of the kinds in namedKinds, the ones for which url() writes text_ back out.
ScreenLink ScreenLink::named(Kind kind, std::string text) {
    ScreenLink link(kind);
    link.text_ = std::move(text);
    return link;
}

ScreenLink ScreenLink::bot(BotID id) {
    ScreenLink link(Kind::bot);
    link.bot_ = std::move(id);
    return link;
}

ScreenLink ScreenLink::newChat(BotID id, std::optional<std::string> project) {
    ScreenLink link(Kind::newChat);
    link.bot_ = std::move(id);
    link.project_ = std::move(project);
    return link;
}

// Holds the same fields as a new chat, so it is built as one and then only its kind is changed.
ScreenLink ScreenLink::newRoutine(BotID id, std::optional<std::string> project) {
    ScreenLink link = newChat(std::move(id), std::move(project));
    link.kind_ = Kind::newRoutine;
    return link;
}

ScreenLink ScreenLink::palette() { return ScreenLink(Kind::palette); }

// The five kinds spelled out here have their own branches in request(); the others come from
// namedKinds. A kind added to the enum needs an entry in one of the two places, or its word is
// empty.
std::string_view ScreenLink::kindWord(Kind kind) {
    switch (kind) {
    case Kind::page: return "page";
    case Kind::bot: return "bot";
    case Kind::newChat: return "new-chat";
    case Kind::newRoutine: return "new-routine";
    case Kind::palette: return "palette";
    default:
        for (const auto& n : namedKinds)
            if (n.kind == kind) return n.word;
    }
    return "";
}

// Pages add their name because each page has its own options, while the other kinds share one set
// per kind. The name is the page's own and never an alias: a link to "chats" is checked under
// "page/chat".
std::string ScreenLink::linkKey() const {
    if (kind_ == Kind::page) return "page/" + (page_ ? page_->name : std::string());
    return std::string(kindWord(kind_));
}

const std::vector<std::string>& ScreenLink::bots() {
    static const std::vector<std::string> words = {"claude", "codex", "hermes"};
    return words;
}

// The slugs are the values that ?group= accepts on the settings page. Titles may repeat:
// "advanced" and "velto" both carry "Advanced", so a title can't be used to find one slug.
const std::vector<std::pair<std::string, std::string>>& ScreenLink::settingsGroups() {
    static const std::vector<std::pair<std::string, std::string>> groups = {
        {"appearance", "Appearance"}, {"notifications", "Notifications"}, {"chats", "Chats & Voice"},
        {"bots", "Bots"},             {"updates", "Updates"},             {"backup", "Backup"},
        {"modules", "Modules"},       {"shortcuts", "Shortcuts"},         {"advanced", "Advanced"},
        {"velto", "Advanced"},        {"computers", "Devices"},           {"new-chats", "New chats start with"},
        {"bot-tools", "What bots may do"},
    };
    return groups;
}

// Built once, on first use. Each outer key must equal what linkKey() returns, and option names
// must be lower case because request() lowers the names it reads; an entry that breaks either rule
// is never matched.
const std::map<std::string, std::map<std::string, Option>>& ScreenLink::options() {
    static const auto table = [] {
        auto one = [](std::vector<std::string> v) { return Option::oneOf(std::move(v)); };
        const Option any = Option::anyText(), flag = Option::flag();
        // The pages that take "all" need a copy with that word added, since bots() itself must
        // hold only real bots: readBot() would otherwise accept "all" as one.
        std::vector<std::string> botsAll = bots();
        botsAll.push_back("all");
        std::vector<std::string> groups;
        for (const auto& g : settingsGroups()) groups.push_back(g.first);
        std::map<std::string, std::map<std::string, Option>> t;
        t["page/projects"] = {{"enlarge", flag}, {"view", one({"done", "review"})}, {"sheet", one({"add-project"})},
                              {"name", any}, {"category", any}, {"what", any}, {"computer", any}, {"folder", any},
                              {"mode", one({"use", "copy"})}, {"send", flag}};
        t["page/automatic-jobs"] = {{"filter", any}};
        t["page/routines"] = {{"view", one({"today", "week", "all"})}, {"bot", any}};
        t["page/add-ons"] = {{"view", one({"library", "everything"})}, {"section", one({"skills", "connectors"})},
                             {"bot", one(botsAll)}};
        t["page/skills"] = {{"view", one({"library", "everything"})}, {"bot", one(botsAll)}};
        t["page/connectors"] = {{"bot", one(botsAll)}};
        t["page/money"] = {{"section", one({"today", "net-worth", "banks", "bills", "credit", "plan", "spending"})},
                           {"view", one({"accounts", "lists", "cards", "everything"})}};
        t["page/chat"] = {{"archived", flag}, {"by", one({"project", "day"})}};
        t["page/tasks"] = {{"deleted", flag}, {"view", one({"lists", "board", "week"})}};
        t["page/activity"] = {{"bot", one(bots())},
                              {"failed", flag},
                              {"show", one({"all", "tasks", "messages", "projects", "routines", "failed"})},
                              {"view", one({"events", "runs"})}};
        t["page/history"] = {{"tab", one({"chats", "log"})}, {"chat", any}, {"q", any}};
        t["page/files"] = {{"kind", one({"all", "images", "documents", "code"})},
                           {"group", one({"category", "project", "date"})},
                           {"view", one({"icons", "list", "columns"})}};
        t["page/library"] = {{"view", one({"rows", "tiles"})}};
        t["page/inbox"] = {{"snoozed", flag}};
        t["page/settings"] = {{"group", one(groups)},
                              {"sheet", one({"recent-changes", "add-computer", "saved-exports", "move", "import"})},
                              {"file", any},
                              {"step", one({"confirm", "working", "done", "undo", "undone"})}};
        t["page/jobs"] = {{"section", one({"board", "leads", "searches", "resumes", "drafts", "details"})}};
        t["project"] = {{"tab", one({"overview", "board", "images", "files", "chats", "instructions", "routines",
                                     "checklist"})},
                        {"part", any},
                        {"look", one({"board", "list"})},
                        {"chat", one({"open", "collapsed"})},
                        {"image", any},
                        {"start", any}};
        t["machine"] = {{"kind", one({"login", "background", "service", "mcp", "port", "tool", "command", "config"})},
                        {"item", any}};
        t["chat"] = {{"panel", one({"plan", "changes", "terminal", "browser"})}};
        t["task"] = {{"details", flag}};
        t["bot"] = {{"open", one({"checks", "skills", "settings", "models", "tools", "may-do", "usage", "test"})},
                    {"skill", any}};
        t["routine"] = {{"edit", flag}};
        t["hermes-job"] = {{"edit", flag}};
        t["skill"] = {{"tab", one({"edit", "versions", "reach"})}};
        return t;
    }();
    return table;
}

// Reads the whole link. The order is fixed: scheme, parts, target, then options, so a link with an
// unknown page reports the page even when its options are wrong too.
platform::Result<ScreenRequest, Problem> ScreenLink::request(std::string_view url) {
    auto scheme = schemeOf(url);
    if (!scheme || (*scheme != "velto" && *scheme != "velto-test" && *scheme != "velto-dev"))
        return Problem{"not a velto:// link"};
    auto parts = partsOf(url.substr(scheme->size() + 1));
    if (!parts || parts->kind.empty()) return Problem{"the link has no kind, like page or chat"};

    std::string_view path = parts->path;
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    const std::string rest = decodedOrAsIs(path);
    std::map<std::string, std::string> query;
    // Names are compared in lower case and a later item replaces an earlier one, so
    // "?Tab=files&tab=board" ends up as tab "board".
    for (auto& [name, value] : parts->query) query[platform::asciiLowercased(name)] = value;

    const std::string& kind = parts->kind;
    std::optional<ScreenLink> link;
    if (kind == "page") {
        if (rest.empty()) return Problem{needMessage(kind, "a page name")};
        // Aliases and other case are settled here, so the link holds the page's listed name, and
        // url() writes that name and not the one in the link.
        auto page = ScreenPages::page(rest);
        if (!page) return Problem{"unknown page '" + rest + "'"};
        link = ScreenLink::page(*page);
    } else if (kind == "bot") {
        auto bot = readBot(rest, kind);
        if (!bot) return bot.error();
        link = ScreenLink::bot(*bot);
    } else if (kind == "new-chat" || kind == "new-routine") {
        std::optional<std::string> project;
        // The project belongs to the link itself and not to its options. It has to leave the query
        // before checkOptions(), because options() has no entry for these two kinds and would
        // refuse it. An empty value counts as no project.
        if (auto p = query.find("project"); p != query.end()) {
            if (!p->second.empty()) project = p->second;
            query.erase(p);
        }
        auto bot = readBot(rest, kind);
        if (!bot) return bot.error();
        link = kind == "new-chat" ? newChat(*bot, project) : newRoutine(*bot, project);
    } else if (kind == "palette") {
        link = palette();
    } else {
        for (const auto& n : namedKinds) {
            if (n.word != kind) continue;
            if (rest.empty()) return Problem{needMessage(kind, n.needs)};
            link = named(n.kind, rest);
        }
        // Still unset means no row of namedKinds had this word; a row that matched without a path
        // has already returned its own sentence.
        if (!link) return Problem{"unknown link kind '" + kind + "'"};
    }
    auto options = checkOptions(link->linkKey(), query);
    if (!options) return options.error();
    return ScreenRequest(std::move(*link), std::move(*options));
}

// Runs the full check and then drops the options, so a link with a wrong option is refused here as
// well.
platform::Result<ScreenLink, Problem> ScreenLink::parse(std::string_view url) {
    auto read = request(url);
    if (!read) return read.error();
    return std::move(read).value().link;
}

// Writes the link alone, without a request's options, which ScreenRequest::url() adds.
std::optional<std::string> ScreenLink::url() const {
    std::string text = "velto://" + std::string(kindWord(kind_));
    switch (kind_) {
    case Kind::page: text += "/" + (page_ ? page_->name : std::string()); break;
    case Kind::bot: text += "/" + (bot_ ? bot_->rawValue() : std::string()); break;
    case Kind::newChat:
    case Kind::newRoutine:
        text += "/" + (bot_ ? bot_->rawValue() : std::string());
        // The project is the one query item a link can carry by itself, so whoever adds more items
        // must join them with "&".
        if (project_) text += "?project=" + platform::percentEncoded(*project_);
        break;
    case Kind::palette: break;
    default: text += "/" + platform::percentEncoded(text_); break;
    }
    // Page names and bot ids were added without escaping, so the finished text is checked before
    // it is given out.
    if (!links::isUrlText(text)) return std::nullopt;
    return text;
}

}  // namespace velto::kit
