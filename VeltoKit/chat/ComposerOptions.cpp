/*
 * Works out what a message composer offers: a bot's controls split into main and extra ones, the
 * value in force for each, the models to choose from, and the latest context use. Settings are
 * looked up by control id and win over the control's own value, a rule that modelGroups shares
 * through current.
 */
#include "VeltoKit/chat/ComposerOptions.h"

#include <algorithm>

#include "VeltoKit/foundation/Message.h"
#include "VeltoKit/worklog/WorkLog.h"

namespace velto::kit {

ComposerOptions::ComposerOptions(const std::vector<BotControl>& controls) {
    // Categories form the outer loop, so main follows the order of mainCategories, whatever order
    // the controls come in.
    for (std::string_view category : mainCategories)
        for (const BotControl& c : controls)
            if (c.category == category) main.push_back(c);
    // Compares whole controls, so one equal to a control in main is left out here.
    for (const BotControl& c : controls)
        if (std::find(main.begin(), main.end(), c) == main.end()) extras.push_back(c);
}

std::string ComposerOptions::current(const BotControl& of, const std::map<std::string, std::string>& settings) {
    auto found = settings.find(of.id);
    return found == settings.end() ? of.value : found->second;
}

std::string ComposerOptions::currentName(const BotControl& of, const std::map<std::string, std::string>& settings) {
    std::string value = current(of, settings);
    for (const ControlChoice& choice : of.choices)
        if (choice.value == value) return choice.name;
    // A value that matches no choice is shown as it is.
    return value;
}

std::optional<SheetSize> SheetSize::fromRaw(std::string_view text) {
    for (auto v : allCases)
        if (SheetSize(v).rawValue() == text) return SheetSize(v);
    return std::nullopt;
}

// Anything but "full", including no text, falls back to half, whereas fromRaw returns none for
// unknown text.
SheetSize SheetSize::stored(const std::optional<std::string>& text) { return text && *text == "full" ? full : half; }

std::string_view SheetSize::rawValue() const { return value_ == full ? "full" : "half"; }

std::vector<ModelGroup> modelGroups(const std::vector<Bot>& bots, const BotID& current, bool openChat,
                                    const std::map<std::string, std::string>& settings) {
    std::vector<ModelGroup> groups;
    for (const Bot& bot : bots) {
        // An open chat offers only the models of its current bot.
        if (openChat && bot.id != current) continue;
        // Only the first model control counts, even when a later one has choices.
        auto model = std::find_if(bot.controls.begin(), bot.controls.end(),
                                  [](const BotControl& c) { return c.category == "model"; });
        if (model == bot.controls.end() || model->choices.empty()) continue;
        std::optional<std::string> selected;
        // Settings are applied to the current bot alone; for the others selected stays empty.
        if (bot.id == current) selected = ComposerOptions::current(*model, settings);
        groups.push_back(ModelGroup{bot.id, bot.name, *model, std::move(selected)});
    }
    return groups;
}

// Goes from the newest message back and stops at the first bot reply with a usable size, so a
// reply without usage, or with size 0, lets an older one answer.
std::optional<Usage> latestUsage(const std::vector<Message>& messages) {
    for (auto m = messages.rbegin(); m != messages.rend(); ++m) {
        if (m->role != Message::Role::bot) continue;
        const WorkLog log = WorkLog::of(*m, [] { return std::string(); });  // step ids play no part
        if (log.usage && log.usage->size > 0) return log.usage;
    }
    return std::nullopt;
}

}  // namespace velto::kit
