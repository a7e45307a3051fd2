#pragma once
// Property lists in the platform's XML form: dictionaries, arrays, strings, integers, reals, booleans,
// dates and data. They come from bundles that may have been changed on disk, so reading is bounded in
// size and in nesting and fails with a plain sentence rather than guessing.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/Result.h"

namespace velto::platform {

class PropertyList {
public:
    struct Entry;
    struct Data {
        std::string bytes;
        bool operator==(const Data&) const = default;
    };
    using Array = std::vector<PropertyList>;
    // In the order written; each key once (a repeated key keeps its last value, in the first one's place).
    using Dictionary = std::vector<Entry>;
    using Value = std::variant<std::string, std::int64_t, double, bool, Date, Data, Array, Dictionary>;

    // Containers deeper than this are refused (the top level counts as one).
    static constexpr std::size_t deepestNesting = 64;
    // Files larger than this are not read.
    static constexpr std::size_t largestFile = 4u << 20;

    PropertyList();
    PropertyList(Value value);

    const Value& value() const { return value_; }

    const std::string* string() const { return std::get_if<std::string>(&value_); }
    const std::int64_t* integer() const { return std::get_if<std::int64_t>(&value_); }
    const bool* boolean() const { return std::get_if<bool>(&value_); }
    const Array* array() const { return std::get_if<Array>(&value_); }
    const Dictionary* dictionary() const { return std::get_if<Dictionary>(&value_); }

    // The value under a key of a dictionary; nothing for a missing key or a value that is no dictionary.
    const PropertyList* find(std::string_view key) const;
    // The text under a key, when it is text.
    std::optional<std::string> text(std::string_view key) const;

    // How many containers deep the value goes: 0 for a plain value, 1 for a flat array or dictionary.
    std::size_t depth() const;

    bool operator==(const PropertyList&) const;

private:
    Value value_;
};

struct PropertyList::Entry {
    std::string key;
    PropertyList value;
    bool operator==(const Entry&) const = default;
};

// Reads an XML property list: a <plist> element holding one value. Never throws.
Result<PropertyList> readPropertyList(std::string_view bytes);
// The same from a file; a missing, unreadable or oversized file fails.
Result<PropertyList> readPropertyListFile(const std::filesystem::path& path);

}  // namespace velto::platform
