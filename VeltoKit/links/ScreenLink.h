#pragma once
// A velto:// deep link to one screen: what it opens, the options each kind accepts, and its text.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/foundation/Result.h"
#include "VeltoKit/foundation/BotID.h"
#include "VeltoKit/links/ScreenPages.h"

namespace velto::kit {

class ScreenRequest;

class ScreenLink {
public:
    enum class Kind {
        page, chat, project, task, machine, bot, newChat, routine, hermesJob, automaticJob, newRoutine,
        skill, connector, addOn, palette
    };

    // Why a link was refused, as a plain sentence.
    struct Problem {
        std::string why;
        bool operator==(const Problem&) const = default;
    };

    // What one option accepts: one of a fixed list (lower case), any non-empty text, or a switch.
    struct Option {
        enum class Kind { oneOf, any, flag };
        Kind kind = Kind::any;
        std::vector<std::string> values;  // for oneOf

        static Option oneOf(std::vector<std::string> values) { return {Kind::oneOf, std::move(values)}; }
        static Option anyText() { return {Kind::any, {}}; }
        static Option flag() { return {Kind::flag, {}}; }
        bool operator==(const Option&) const = default;
    };

    static ScreenLink page(ScreenPageInfo p);
    // chat, project, task, machine, routine, hermesJob, automaticJob, skill, connector, addOn.
    static ScreenLink named(Kind kind, std::string text);
    static ScreenLink bot(BotID id);
    static ScreenLink newChat(BotID id, std::optional<std::string> project = std::nullopt);
    static ScreenLink newRoutine(BotID id, std::optional<std::string> project = std::nullopt);
    static ScreenLink palette();

    Kind kind() const { return kind_; }
    const std::optional<ScreenPageInfo>& pageInfo() const { return page_; }
    // The id, folder or name of the named kinds.
    const std::string& text() const { return text_; }
    const std::optional<BotID>& botID() const { return bot_; }
    const std::optional<std::string>& project() const { return project_; }

    // "page", "chat", "new-chat", ... as the link's host.
    static std::string_view kindWord(Kind kind);
    // "page/" and the page's name for a page, else the kind word.
    std::string linkKey() const;

    // The bot words links accept: claude, codex, hermes.
    static const std::vector<std::string>& bots();
    // The settings page's groups as (slug, title).
    static const std::vector<std::pair<std::string, std::string>>& settingsGroups();
    // Link key to the options it accepts by name; keys not in it accept none.
    static const std::map<std::string, std::map<std::string, Option>>& options();

    static platform::Result<ScreenLink, Problem> parse(std::string_view url);
    static platform::Result<ScreenRequest, Problem> request(std::string_view url);

    // The link's text; none when it would not read back as a URL (an unknown bot's own text can do that).
    std::optional<std::string> url() const;

    bool operator==(const ScreenLink&) const = default;

private:
    ScreenLink(Kind kind) : kind_(kind) {}
    Kind kind_;
    std::optional<ScreenPageInfo> page_;
    std::string text_;
    std::optional<BotID> bot_;
    std::optional<std::string> project_;
};

}  // namespace velto::kit
