/*
 * Holds the page's state in four fields whose getters note the read and whose setters go through
 * one shared path that reports the changed field. The other methods use those getters and setters,
 * so their reads and writes are noted as well.
 */
#include "VeltoKit/feeds/BotFeedMemory.h"

namespace velto::kit {

BotFeedMemory& BotFeedMemory::shared() {
    // Deliberately not destroyed, so it stays usable while other static objects are torn down at
    // exit.
    static BotFeedMemory* one = new BotFeedMemory();
    return *one;
}

const std::optional<BotID>& BotFeedMemory::openFor() const {
    fields_.read(BotFeedMemoryField::openFor);
    return openFor_;
}
void BotFeedMemory::setOpenFor(std::optional<BotID> value) { set(openFor_, std::move(value), BotFeedMemoryField::openFor); }

bool BotFeedMemory::whole() const {
    fields_.read(BotFeedMemoryField::whole);
    return whole_;
}
void BotFeedMemory::setWhole(bool value) { set(whole_, value, BotFeedMemoryField::whole); }

const BotFeedMemory::Tabs& BotFeedMemory::tabs() const {
    fields_.read(BotFeedMemoryField::tabs);
    return tabs_;
}
// Replaces the whole map: to remember one bot's tab, pass a copy of tabs() with that entry
// changed.
void BotFeedMemory::setTabs(Tabs value) { set(tabs_, std::move(value), BotFeedMemoryField::tabs); }

const std::optional<BotID>& BotFeedMemory::pagePick() const {
    fields_.read(BotFeedMemoryField::pagePick);
    return pagePick_;
}
void BotFeedMemory::setPagePick(std::optional<BotID> value) {
    set(pagePick_, std::move(value), BotFeedMemoryField::pagePick);
}

bool BotFeedMemory::isOpen(const BotID& bot) const { return openFor() == bot; }

void BotFeedMemory::show(const BotID& bot) { setOpenFor(bot); }

void BotFeedMemory::close() {
    setOpenFor(std::nullopt);
    setWhole(false);
}

std::string BotFeedMemory::tab(const BotID& bot, long waiting) const {
    const Tabs& stored = tabs();
    // A remembered tab wins whatever the waiting count is.
    if (auto it = stored.find(bot); it != stored.end()) return it->second;
    return waiting >= 1 ? "needs" : "all";
}

}  // namespace velto::kit
