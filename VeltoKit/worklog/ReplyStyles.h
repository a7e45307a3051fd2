#pragma once
// Bots' reply styles: the hub's records, the three actions that read, set and reset one bot's style, and
// the rules the editor applies to a pick and to typed words.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <asio/awaitable.hpp>

#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/connection/HubFailure.h"

namespace velto::kit {

class HubAPI;

struct ReplyStylePreset {
    std::string id;
    std::string name;
    std::string description;
    std::string text;

    static ReplyStylePreset read(const platform::json::Obj& o);
    bool operator==(const ReplyStylePreset&) const = default;
};

struct EffectiveReplyStyle {
    std::string preset;
    std::string name;
    std::string text;
    std::string from = "default";
    bool edited = false;

    static EffectiveReplyStyle read(const platform::json::Obj& o);
    bool operator==(const EffectiveReplyStyle&) const = default;
};

struct BotReplyStyle {
    std::string bot;
    std::string name;
    std::string preset;
    std::string text;
    EffectiveReplyStyle effective;

    static BotReplyStyle read(const platform::json::Obj& o);
    // Changes whenever the pick, the own words or the words in effect change.
    std::string held() const;
    bool operator==(const BotReplyStyle&) const = default;
};

struct ReplyStyleView {
    std::vector<ReplyStylePreset> presets;
    int64_t max = 600;
    std::optional<std::string> defaultName;
    std::vector<BotReplyStyle> bots;

    static ReplyStyleView read(const platform::json::Obj& o);
    std::vector<std::string> known() const;
    const BotReplyStyle* bot(std::string_view id) const;
    bool operator==(const ReplyStyleView&) const = default;
};

// Words a change dropped, kept so that they can be put back.
struct ReplyStyleDropped {
    std::string preset;
    std::string text;
    std::string said;
    bool operator==(const ReplyStyleDropped&) const = default;
};

enum class ReplyWordsKind { follows, nothing, preset, custom };

// The actions' inputs, keys in the order sent.
platform::json::Ordered replyStyleReadInput(const std::string& bot);
platform::json::Ordered replyStyleSetInput(const std::string& bot, const std::string& preset, const std::string& text,
                                           const std::string& clientId);
platform::json::Ordered replyStyleResetInput(const std::string& bot, const std::string& clientId);

template <class T>
using ReplyStyleCall = asio::awaitable<platform::Result<T, HubFailure>>;
// "bot.replystyle.read", ".set" and ".reset" (the actions' 20 s); each answers with the whole view.
ReplyStyleCall<ReplyStyleView> replyStyle(HubAPI& api, std::string bot);
ReplyStyleCall<ReplyStyleView> setReplyStyle(HubAPI& api, std::string bot, std::string preset, std::string text,
                                             std::string clientId);
ReplyStyleCall<ReplyStyleView> resetReplyStyle(HubAPI& api, std::string bot, std::string clientId);

namespace ReplyStyleRules {
inline const std::string custom = "custom";
inline const std::string standard = "default";
inline constexpr int64_t longest = 600;

// Separators (white space, controls, U+FEFF) cut out; the pieces joined by one space.
std::string tidy(std::string_view text);
// UTF-16 units of the tidied text.
int64_t letters(std::string_view text);
// Equal when canonically equivalent.
bool same(std::string_view a, std::string_view b);

std::string picked(const std::string& own, const std::vector<std::string>& known, bool adding);
ReplyWordsKind kind(const std::string& picked, const std::string& defaultWords);
std::string savedWords(const std::string& picked, const std::string& own, const std::string& effective);
bool changed(const std::optional<std::string>& draft, const std::string& saved);
std::optional<std::string> problem(const std::string& preset, const std::string& text, int64_t longest);
std::optional<std::string> typedProblem(const std::string& picked, const std::optional<std::string>& draft, int64_t longest);
bool mayWrite(const std::string& picked, const std::optional<std::string>& draft, const std::string& saved, int64_t longest);
std::optional<ReplyStyleDropped> lost(const BotReplyStyle& by, const std::vector<std::string>& known);
}  // namespace ReplyStyleRules

}  // namespace velto::kit
