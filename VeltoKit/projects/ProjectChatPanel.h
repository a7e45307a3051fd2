#pragma once
// The rules of a project screen's chat panel: the user's setting, the widths of the panel and the main
// area, which chat the panel shows and its menu, and stepping through a project's images.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VeltoKit/foundation/Chat.h"

namespace velto::kit {

class ProjectChatPanelSetting {
public:
    enum Value { open, closed, remember };
    static constexpr std::array<Value, 3> allCases{open, closed, remember};
    static constexpr std::string_view key = "projectChatPanel";
    static constexpr Value standard = remember;

    constexpr ProjectChatPanelSetting(Value v) : value_(v) {}
    static std::optional<ProjectChatPanelSetting> fromRaw(std::string_view text);
    // "true" and "false" as kept by older builds, a raw value, else remember.
    static ProjectChatPanelSetting stored(const std::optional<std::string>& text);

    constexpr Value value() const { return value_; }
    std::string_view rawValue() const;
    std::string_view title() const;
    bool opensShown(bool remembered) const;
    bool operator==(const ProjectChatPanelSetting&) const = default;

private:
    Value value_;
};

// Widths in points.
struct ProjectChatPanelLayout {
    static constexpr double minPanel = 320;
    static constexpr double minMain = 480;
    static constexpr double rail = 44;

    static bool fits(double total);
    static double maxPanel(double total);
    // A total width of 0 or less, or one that isn't a number, gives minPanel.
    static double defaultWidth(double total);
    static double clamp(double wanted, double total);
    // None when no panel fits.
    static std::optional<double> width(double saved, double total);
};

struct ProjectChatPick {
    // The picked chat when it is the project's, else the project's newest; none without chats of it.
    static std::optional<std::string> chat(const std::vector<Chat>& chats, const std::string& project,
                                           const std::optional<std::string>& picked);
    // The project's chats, newest first.
    static std::vector<Chat> menu(const std::vector<Chat>& chats, const std::string& project);
};

struct ProjectImageStep {
    static std::optional<std::string> neighbor(const std::string& id, const std::vector<std::string>& ids,
                                               long offset);
    // "2 of 5"
    static std::optional<std::string> position(const std::string& id, const std::vector<std::string>& ids);
};

}  // namespace velto::kit
