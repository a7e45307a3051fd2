#pragma once
// How full a usage limit is: the one rule the widgets' rings, the panel's usage lines and the menu-bar
// percent colour and show by.

namespace velto::kit {

enum class UsageLevel { fine, high, nearlyOut };

// Nearly out from 90 %, high from 70 %; the unrounded percent decides (69.9 is fine).
UsageLevel usageLevel(double percent);

// The share used, percent / 100 held to 0…1.
double usageFraction(double percent);

}  // namespace velto::kit
