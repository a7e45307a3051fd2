/*
 * Holds a card as plain values: a kind, an icon and a title, with optional chips, actions, subject
 * and link text. Each struct pairs a `read` from JSON with a `toJson`, and compares by value,
 * field by field.
 */
#pragma once
// The hub's description of a small card the client draws.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/JsonFwd.h"

namespace velto::kit {

enum class CardTone { ok, warn, bad, info };

// None when the text is not exactly one of the words `rawValue` gives.
std::optional<CardTone> cardToneFromRaw(std::string_view text);
std::string rawValue(CardTone tone);

struct VeltoCard {
    struct Chip {
        std::string text;
        // None when the JSON has no tone or a null one; an unknown word fails the read.
        std::optional<CardTone> tone;

        static Chip read(const platform::json::Obj& o);
        platform::json::Ordered toJson() const;
        bool operator==(const Chip&) const = default;
    };

    struct Action {
        enum class Style { primary, plain };
        static std::optional<Style> styleFromRaw(std::string_view text);
        static std::string rawValue(Style style);

        std::string id;
        std::string label;
        std::optional<Style> style;

        static Action read(const platform::json::Obj& o);
        platform::json::Ordered toJson() const;
        bool operator==(const Action&) const = default;
    };

    std::string kind;
    std::string icon;
    std::string title;
    std::optional<std::string> subject;
    // None and an empty list are different values: they compare unequal and are written
    // differently.
    std::optional<std::vector<Chip>> chips;
    std::optional<std::string> href;
    std::optional<std::vector<Action>> actions;

    static VeltoCard read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const VeltoCard&) const = default;
};

}  // namespace velto::kit
