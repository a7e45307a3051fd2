#pragma once
// A stand-in for the set-up tool's away commands: leaves its arguments, one a line, in "<tool>.args" and
// one line a call in "<tool>.calls", prints the chunks as separate writes, then, when gated, waits until
// "<tool>.gate" exists, and exits with the status.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace velto::test {

inline std::filesystem::path awayTool(const TempDir& dir, const std::vector<std::string>& chunks, int status = 0,
                                      bool gated = false, const std::string& name = "tool/velto-setup") {
    std::string script = "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\necho \"$*\" >> \"$0.calls\"\n";
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        dir.write(name + "." + std::to_string(i), chunks[i]);
        script += "cat \"$0." + std::to_string(i) + "\"\nsleep 0.05\n";
    }
    if (gated) script += "while [ ! -e \"$0.gate\" ]; do sleep 0.02; done\n";
    script += "exit " + std::to_string(status) + "\n";
    return dir.write(name, script, true);
}

inline void openGate(const std::filesystem::path& tool) { std::ofstream(tool.string() + ".gate").put('\n'); }

}  // namespace velto::test
