#pragma once
// The updater's tools (archive unpacking, copies) run through one small interface, so that the installer
// can be given another runner. A run blocks its thread; it never throws.

#include <cstdint>
#include <string>
#include <vector>

namespace velto::kit {

struct CommandResult {
    int32_t status = 0;
    std::string output;
};

class UpdateCommands {
public:
    virtual ~UpdateCommands() = default;
    virtual CommandResult run(const std::string& program, const std::vector<std::string>& arguments) = 0;
};

// The runner the kit ships: standard output and standard error together, the inherited environment, the
// tool's process group stopped at its limit.
class SystemCommands final : public UpdateCommands {
public:
    static constexpr int32_t timedOut = 124;
    static constexpr int32_t couldNotStart = 127;

    CommandResult run(const std::string& program, const std::vector<std::string>& arguments) override;
    // `seconds` finite and above zero.
    CommandResult run(const std::string& program, const std::vector<std::string>& arguments, double seconds);

    // By the program's file name only: ditto 300 s, hdiutil 120, codesign 180, spctl 120, others 300.
    static double limit(const std::string& program);
};

}  // namespace velto::kit
