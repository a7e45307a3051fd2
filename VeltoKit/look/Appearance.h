#pragma once
// Three appearance choices of the kit's screens, each saved under its own user-defaults key: how a
// bot's orb is drawn, how project pages are laid out and how a bot at work is shown live.

#include <optional>
#include <string>
#include <string_view>

namespace velto::kit {

class OrbStyle {
public:
    enum Value { mark, silk, plasma, swirl, bright, liquid, glass, avatar };
    static constexpr const char* defaultsKey = "appearance.orbs";
    static constexpr Value standard = mark;
    constexpr OrbStyle(Value v) : value_(v) {}

    static std::optional<OrbStyle> fromRaw(std::string_view raw);
    // The saved id's style; the standard one for none or anything else.
    static OrbStyle fromSaved(const std::optional<std::string>& saved);
    std::string_view id() const;
    std::string_view title() const;
    std::string_view summary() const;
    bool isMoving() const;
    // The first letter or number of a bot's name, upper-cased; "?" when it has none.
    static std::string letter(std::string_view name);

    constexpr Value value() const { return value_; }
    bool operator==(const OrbStyle&) const = default;

private:
    Value value_;
};

class PagesStyle {
public:
    enum Value { glass, rows, compact };
    static constexpr const char* defaultsKey = "appearance.pages";
    static constexpr Value standard = glass;
    constexpr PagesStyle(Value v) : value_(v) {}

    static std::optional<PagesStyle> fromRaw(std::string_view raw);
    static PagesStyle fromSaved(const std::optional<std::string>& saved);
    std::string_view id() const;
    std::string_view title() const;
    std::string_view summary() const;
    // The least width of a tile in points; none for a layout without tiles.
    std::optional<double> tileMinimum() const;

    constexpr Value value() const { return value_; }
    bool operator==(const PagesStyle&) const = default;

private:
    Value value_;
};

class LiveStyle {
public:
    enum Value { quiet, glow, rings, pill };
    static constexpr const char* defaultsKey = "appearance.live";
    static constexpr Value standard = quiet;
    constexpr LiveStyle(Value v) : value_(v) {}

    static std::optional<LiveStyle> fromRaw(std::string_view raw);
    static LiveStyle fromSaved(const std::optional<std::string>& saved);
    std::string_view id() const;
    std::string_view title() const;
    std::string_view summary() const;
    // The word; with seconds "Working · 1m", or the duration alone when short.
    static std::string pillWords(std::string_view word, std::optional<double> seconds, bool isShort);

    constexpr Value value() const { return value_; }
    bool operator==(const LiveStyle&) const = default;

private:
    Value value_;
};

}  // namespace velto::kit
