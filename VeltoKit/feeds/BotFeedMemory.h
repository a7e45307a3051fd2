#pragma once
// The small memory of the bot feed page: which bot's feed is open and the tab each bot's feed last
// showed. Lives as long as the process, never stored. Main loop only.

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/dispatch/Model.h"
#include "VeltoKit/foundation/BotID.h"

namespace velto::kit {

enum class BotFeedMemoryField { openFor, whole, tabs, pagePick };

class BotFeedMemory {
public:
    static BotFeedMemory& shared();
    BotFeedMemory() = default;
    BotFeedMemory(const BotFeedMemory&) = delete;
    BotFeedMemory& operator=(const BotFeedMemory&) = delete;

    using Tabs = std::unordered_map<BotID, std::string>;

    const std::optional<BotID>& openFor() const;
    void setOpenFor(std::optional<BotID> value);
    bool whole() const;
    void setWhole(bool value);
    const Tabs& tabs() const;
    void setTabs(Tabs value);
    const std::optional<BotID>& pagePick() const;
    void setPagePick(std::optional<BotID> value);

    bool isOpen(const BotID& bot) const;
    void show(const BotID& bot);
    void close();
    // The remembered tab, else "needs" when something waits and "all" when nothing does.
    std::string tab(const BotID& bot, long waiting) const;

    // Told which field changed; an equal write tells none.
    void observe(std::function<void(BotFeedMemoryField)> observer) { fields_.observe(std::move(observer)); }

private:
    template <class T>
    void set(T& stored, T value, BotFeedMemoryField field) {
        fields_.set(stored, std::move(value), field);
    }

    std::optional<BotID> openFor_;
    bool whole_ = false;
    Tabs tabs_;
    std::optional<BotID> pagePick_;
    platform::FieldNotices<BotFeedMemoryField> fields_;
};

}  // namespace velto::kit
