/*
 * Checks group numbers, names the groups, and hashes targets, items and sections. The section hash
 * is built from item hashes and the item hash from its target's, with Hasher mixing the values in
 * order. The hashes read only fields that operator== compares, which keeps equal values on equal
 * hashes.
 */
#include "VeltoKit/approvals/PaletteItem.h"

namespace velto::kit {

std::optional<PaletteGroup> paletteGroupFromRaw(int raw) {
    // The bounds are the first and last enumerator, so a group added to the enum needs a higher
    // limit here.
    if (raw < 0 || raw > 4) return std::nullopt;
    return static_cast<PaletteGroup>(raw);
}

std::string_view title(PaletteGroup group) {
    switch (group) {
    case PaletteGroup::pages: return "Pages";
    case PaletteGroup::projects: return "Projects";
    case PaletteGroup::chats: return "Chats";
    case PaletteGroup::machines: return "Devices";
    case PaletteGroup::switches: return "Switches";
    }
    // Reached only by a value that is none of the enumerators.
    return "Pages";
}

namespace {

struct Hasher {
    std::size_t value = 0;
    // The shifts of the running value make the order of feeding count.
    void feed(std::size_t h) { value ^= h + 0x9e3779b97f4a7c15ULL + (value << 6) + (value >> 2); }
    void feed(const std::string& text) { feed(std::hash<std::string>{}(text)); }
    template <class T>
    void feedOptional(const std::optional<T>& value, auto&& hash) {
        feed(value.has_value());
        if (value) feed(hash(*value));
    }
};

}  // namespace

}  // namespace velto::kit

size_t std::hash<velto::kit::PaletteTarget>::operator()(const velto::kit::PaletteTarget& target) const noexcept {
    velto::kit::Hasher h;
    h.feed(static_cast<std::size_t>(target.kind()));
    h.feed(target.id());
    // The other cases leave the second text empty, and the kind is already mixed in.
    if (target.hasTwoTexts()) h.feed(target.item());
    return h.value;
}

size_t std::hash<velto::kit::PaletteItem>::operator()(const velto::kit::PaletteItem& item) const noexcept {
    velto::kit::Hasher h;
    h.feed(std::hash<velto::kit::PaletteTarget>{}(item.target));
    h.feed(static_cast<std::size_t>(item.group));
    h.feed(item.title);
    h.feedOptional(item.detail, std::hash<std::string>{});
    h.feed(item.terms.size());
    for (const auto& term : item.terms) h.feed(term);
    h.feedOptional(item.updatedAt, [](velto::platform::Date d) { return std::hash<double>{}(d.sinceReference); });
    return h.value;
}

size_t std::hash<velto::kit::PaletteSection>::operator()(const velto::kit::PaletteSection& section) const noexcept {
    velto::kit::Hasher h;
    h.feed(static_cast<std::size_t>(section.group));
    h.feed(section.items.size());
    for (const auto& item : section.items) h.feed(std::hash<velto::kit::PaletteItem>{}(item));
    return h.value;
}
