#pragma once
// The guided steps after the hub runs: their order, numbers, words and stored key.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace velto::kit::setup {

struct FirstRunGuide {
    enum Value { running, providers, bot, test, phone };
    Value value = running;
    constexpr FirstRunGuide(Value v = running) : value(v) {}

    static constexpr std::string_view key = "firstRun.guide";
    static constexpr std::string_view providersReadyLine = "A provider is ready. Next, name your bot.";
    static const std::array<FirstRunGuide, 5> allCases;

    std::string_view rawValue() const;
    int number() const { return static_cast<int>(value) + 1; }
    std::string_view title() const;
    std::string_view line() const;
    // "Step n of 4", or "Optional" for the phone.
    std::string stepWords() const;
    std::optional<FirstRunGuide> next() const;

    static std::optional<FirstRunGuide> fromRaw(std::string_view text);
    static std::optional<FirstRunGuide> restore(std::optional<std::string_view> stored);

    bool operator==(const FirstRunGuide&) const = default;
};

}  // namespace velto::kit::setup
