#pragma once
// The smaller records an agent session update holds: plan entries, tool content, a tool's card and a
// board line.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Platform/foundation/JsonFwd.h"

namespace velto::kit {

struct AcpPlanEntry {
    std::string content;
    std::string status;

    static AcpPlanEntry read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const AcpPlanEntry&) const = default;
};

struct AcpToolContent {
    struct Text {
        std::string text;
        bool operator==(const Text&) const = default;
    };
    struct Diff {
        std::string path;
        std::optional<std::string> oldText;
        std::string newText;
        bool operator==(const Diff&) const = default;
    };
    struct Terminal {
        std::string terminalId;
        bool operator==(const Terminal&) const = default;
    };

    std::variant<Text, Diff, Terminal> value;

    static AcpToolContent text(std::string t) { return {Text{std::move(t)}}; }
    static AcpToolContent diff(std::string path, std::optional<std::string> oldText, std::string newText) {
        return {Diff{std::move(path), std::move(oldText), std::move(newText)}};
    }
    static AcpToolContent terminal(std::string id) { return {Terminal{std::move(id)}}; }

    bool operator==(const AcpToolContent&) const = default;
};

struct AcpToolCard {
    // Any JSON value.
    struct Value {
        using Array = std::vector<Value>;
        using Object = std::map<std::string, Value>;
        std::variant<std::string, double, bool, Array, Object, std::nullptr_t> value;

        static Value read(const platform::json::Val& v);
        platform::json::Ordered toJson() const;
        // The value as words for showing an argument: the string itself, a number in the current
        // locale's default format, "On" or "Off"; nothing for lists, objects and null.
        std::optional<std::string> text() const;
        bool operator==(const Value&) const = default;
    };

    std::optional<std::string> action;
    std::optional<std::map<std::string, Value>> args;
    std::optional<std::string> why;

    static AcpToolCard read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const AcpToolCard&) const = default;
};

struct AcpBoardLine {
    std::string verb;
    std::string what;
    std::string itemId;
    std::optional<std::string> project;
    std::string title;
    std::string words;
    std::optional<std::string> state;
    std::optional<std::string> ownerName;

    static AcpBoardLine read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    // Writes the line's keys into another object (a "_board" update carries them at its top level).
    void writeInto(platform::json::Ordered& out) const;
    bool operator==(const AcpBoardLine&) const = default;
};

}  // namespace velto::kit
