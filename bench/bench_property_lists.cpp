// Reads property lists that a changed bundle could hold, each at two sizes four times apart: a <dict> of
// many distinct keys, and one key written over and over. The ratio of the two times is about 4 when the
// work grows with the file, about 16 when it grows with its square. Times are per read.

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "Platform/foundation/PropertyList.h"

using velto::platform::readPropertyList;
using Clock = std::chrono::steady_clock;

namespace {

std::string plist(std::size_t size, const std::function<std::string(std::size_t)>& entry) {
    std::string out = "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>";
    for (std::size_t i = 0; out.size() < size; ++i) out += entry(i);
    return out + "</dict></plist>";
}

double seconds(const std::string& bytes, int reps) {
    const auto start = Clock::now();
    for (int i = 0; i < reps; ++i)
        if (!readPropertyList(bytes)) std::printf("unreadable\n");
    return std::chrono::duration<double>(Clock::now() - start).count() / reps;
}

void twoSizes(const char* name, std::size_t small, const std::function<std::string(std::size_t)>& entry) {
    const std::string a = plist(small, entry), b = plist(small * 4, entry);
    int reps = 1;
    while (seconds(a, reps) * reps < 0.05 && reps < (1 << 16)) reps *= 2;
    const double ta = seconds(a, reps), tb = seconds(b, reps);
    std::printf("%-28s %9zu B %10.3f ms   %9zu B %10.3f ms   ratio %5.1f\n", name, a.size(), ta * 1e3, b.size(),
                tb * 1e3, ta > 0 ? tb / ta : 0.0);
}

}  // namespace

int main() {
    twoSizes("distinct keys", 1 << 20,
             [](std::size_t i) { return "<key>k" + std::to_string(i) + "</key><string>v</string>"; });
    twoSizes("one key over and over", 1 << 20, [](std::size_t) { return std::string("<key>k</key><string>v</string>"); });
}
