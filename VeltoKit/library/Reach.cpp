#include "VeltoKit/library/Reach.h"

#include <algorithm>

namespace velto::kit {

bool Reach::gives(std::string_view bot) const {
    auto holds = [&](const std::vector<std::string>& ids) { return std::find(ids.begin(), ids.end(), bot) != ids.end(); };
    return allBots ? !holds(botsOff) : holds(bots);
}

}  // namespace velto::kit

size_t std::hash<velto::kit::Reach>::operator()(const velto::kit::Reach& r) const noexcept {
    size_t h = 0;
    auto feed = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    auto feedList = [&](const std::vector<std::string>& ids) {
        feed(ids.size());
        for (const auto& id : ids) feed(std::hash<std::string>{}(id));
    };
    feed(r.allBots);
    feedList(r.bots);
    feedList(r.botsOff);
    feed(r.allProjects);
    feedList(r.projects);
    return h;
}
