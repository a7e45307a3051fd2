#pragma once
// The panes of a host's settings screen, the slugs they answer to, and the settings groups that links name.

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace velto::kit {

struct SettingsPane {
    enum Value { appearance, notifications, chats, bots, updates, backup, modules, shortcuts, advanced };
    Value value = appearance;
    constexpr SettingsPane(Value v = appearance) : value(v) {}

    static constexpr std::string_view defaultsKey = "settings.category";
    static const std::array<SettingsPane, 9> allCases;

    std::string_view rawValue() const;
    std::string_view slug() const { return rawValue(); }
    std::string_view title() const;

    static std::optional<SettingsPane> fromRaw(std::string_view text);
    // The pane whose raw value or one of whose further slugs is the text, exactly.
    static std::optional<SettingsPane> fromSlug(std::string_view text);
    // What the host found under defaultsKey; appearance when nothing fits.
    static SettingsPane fromSaved(std::optional<std::string_view> text);

    struct Group {
        std::string_view slug;
        std::string_view title;
    };
    // The thirteen settings groups a link can name, in order.
    static const std::array<Group, 13>& groups();

    bool operator==(const SettingsPane&) const = default;
};

}  // namespace velto::kit
