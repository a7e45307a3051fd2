#pragma once
// The menu-bar panel: this computer's name and state at the top, then the first run or the main body,
// and the footer; the main body's "More" section and the last trouble.

#include <optional>
#include <string>

#include "Platform/ui/Environment.h"
#include "Platform/ui/Node.h"
#include "VeltoConnect/ConnectWords.h"
#include "VeltoConnect/Tone.h"

namespace velto::connect {

// The height of the main screen's visible frame (less the menu bar and the Dock), as the window host
// reads it; none without a main screen.
inline const ui::EnvKey<std::optional<float>> visibleScreenHeight{"visibleScreenHeight", std::nullopt};

// How tall the panel's scrolling body may grow.
struct PanelCaps {
    static float main(std::optional<float> visibleHeight, bool tall);
    static float firstRun(std::optional<float> visibleHeight, bool tall);
};

// The header's word and its colour.
struct StatusWord {
    std::string word;
    Tone tone = Tone::faint;
    bool operator==(const StatusWord&) const = default;
};

struct Header {
    static constexpr std::string_view viewName = "Header";
    std::string name;
    StatusWord status;
    // The status row's help text.
    std::string heard;
    ui::Node body() const;
};

struct TroubleBlock {
    static constexpr std::string_view viewName = "TroubleBlock";
    Trouble trouble;
    ui::Node body() const;
};

}  // namespace velto::connect
