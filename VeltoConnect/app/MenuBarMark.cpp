#include "VeltoConnect/app/MenuBarMark.h"

namespace velto::connect {

Mark markOf(Health health) {
    switch (health) {
        case Health::online: return Mark::filled;
        case Health::connecting:
        case Health::notChecked: return Mark::outline;
        case Health::waiting:
        case Health::removed:
        case Health::notRunning:
        case Health::notSetUp: return Mark::warning;
    }
    return Mark::outline;
}

void MenuBarMark::update(Health health, std::optional<std::string> percent) {
    assign(mark_, markOf(health));
    assign(percent_, std::move(percent));
}

}  // namespace velto::connect
