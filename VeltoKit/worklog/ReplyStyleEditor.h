#pragma once
// The editor of one bot's reply style: its choices, the editor's own draft, everything it shows, and the
// model that reads the hub's view and sends one change at a time.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <asio/awaitable.hpp>

#include "Platform/dispatch/Model.h"
#include "VeltoKit/worklog/ReplyStyles.h"

namespace velto::kit {

class HubAPI;

struct ReplyStyleOption {
    std::string value;
    std::string name;
    std::string sub;

    // Same as the default, every built-in style, then Custom.
    static std::vector<ReplyStyleOption> all(const ReplyStyleView& view);
    std::string id() const { return value.empty() ? "same" : value; }
    bool operator==(const ReplyStyleOption&) const = default;
};

struct ReplyStyleDraft {
    bool adding = false;
    bool editing = false;
    std::optional<std::string> text;

    // What a pick leads to: send it, nothing, or show the words box for own words.
    struct Save {
        std::string value;
        bool operator==(const Save&) const = default;
    };
    struct Stay {
        bool operator==(const Stay&) const = default;
    };
    struct Write {
        bool operator==(const Write&) const = default;
    };
    using Next = std::variant<Save, Stay, Write>;

    Next choose(const std::string& value, const std::string& saved);
    void cancel() { *this = ReplyStyleDraft{}; }
    void edit(std::string words) {
        editing = true;
        text = std::move(words);
    }
    bool operator==(const ReplyStyleDraft&) const = default;
};

struct ReplyStyleFace {
    std::vector<ReplyStyleOption> options;
    std::string picked;
    std::string saved;
    ReplyWordsKind kind = ReplyWordsKind::nothing;
    std::string savedWords;
    std::string shown;
    bool typing = false;
    bool edited = false;
    bool changed = false;
    std::optional<std::string> typedProblem;
    int64_t letters = 0;
    int64_t max = 600;
    bool canSave = false;
    bool canEdit = false;

    static constexpr const char* foot = "New sessions use this. A session already open is told once when it changes.";
    static constexpr const char* copyNote = "Editing saves a copy for this bot only. The built-in style stays as it is.";
    static constexpr const char* prompt = "How it should write its replies, in a few plain sentences.";

    ReplyStyleFace(const ReplyStyleView& view, const BotReplyStyle& mine, const ReplyStyleDraft& draft);

    std::optional<ReplyStyleOption> savedOption() const;
    bool followsDefault() const { return picked.empty(); }
    std::optional<std::string> title() const;
    std::optional<std::string> nothingSays() const;
    bool leavesWithCancel() const { return kind == ReplyWordsKind::preset; }
    bool operator==(const ReplyStyleFace&) const = default;
};

enum class ReplyStyleField { view, problem, readProblem, busy, dropped };

// Main loop only. Its operations suspend only in the hub call, so others may run meanwhile: `busy` keeps
// changes one at a time and a ticket keeps a late read from overwriting newer state.
class ReplyStyleModel {
public:
    // Makes the client id of a change: a random UUID's upper-case text unless a test gives its own.
    using MakeID = std::function<std::string()>;

    ReplyStyleModel(std::string bot, HubAPI* client, std::optional<ReplyStyleView> view, MakeID makeID = {});

    const std::string& bot() const { return bot_; }
    const std::optional<ReplyStyleView>& view() const { return fields_.get(view_, ReplyStyleField::view); }
    const std::optional<std::string>& problem() const { return fields_.get(problem_, ReplyStyleField::problem); }
    const std::optional<std::string>& readProblem() const {
        return fields_.get(readProblem_, ReplyStyleField::readProblem);
    }
    bool busy() const { return fields_.get(busy_, ReplyStyleField::busy); }
    const std::optional<ReplyStyleDropped>& dropped() const { return fields_.get(dropped_, ReplyStyleField::dropped); }

    const BotReplyStyle* mine() const;
    std::optional<std::string> message() const;

    // Told which field changed, only when its value differs.
    void observe(std::function<void(ReplyStyleField)> observer) { fields_.observe(std::move(observer)); }

    asio::awaitable<void> load();
    asio::awaitable<bool> choose(std::string preset);
    asio::awaitable<bool> save(std::string preset, std::string text);
    asio::awaitable<bool> backToPreset(std::string preset);
    asio::awaitable<bool> undo();
    void clearProblem() { fields_.set(problem_, std::nullopt, ReplyStyleField::problem); }

private:
    // One set (a preset) or reset (none), under its change key.
    asio::awaitable<bool> change(std::string key, std::optional<std::string> preset, std::string text);

    std::string bot_;
    std::optional<ReplyStyleView> view_;
    std::optional<std::string> problem_;
    std::optional<std::string> readProblem_;
    bool busy_ = false;
    std::optional<ReplyStyleDropped> dropped_;
    HubAPI* client_;
    std::map<std::string, std::string> changeIDs_;
    int64_t newest_ = 0;
    MakeID makeID_;
    platform::FieldNotices<ReplyStyleField> fields_;
};

}  // namespace velto::kit
