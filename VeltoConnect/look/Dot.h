#pragma once
// A small filled circle in the colour of a tone.

#include <string_view>

#include "Platform/ui/Node.h"
#include "VeltoConnect/connect/Tone.h"

namespace velto::connect {

struct Dot {
    static constexpr std::string_view viewName = "Dot";

    Tone tone = Tone::faint;
    float size = 7;

    ui::Node body() const;
};

}  // namespace velto::connect
