#pragma once
// A stand-in for the set-up tool: prints the given chunks with short pauses between them (so they arrive
// as separate writes), waits, and exits with the given status. It leaves its arguments, one a line, in
// "<tool>.args" and its HOME in "<tool>.home".

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace velto::test {

inline std::filesystem::path fakeSetupTool(const TempDir& dir, const std::vector<std::string>& chunks, int status = 0,
                                           double sleepAfter = 0, const std::string& name = "tool/velto-setup") {
    std::string script = "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\nprintf '%s' \"$HOME\" > \"$0.home\"\n";
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        dir.write(name + "." + std::to_string(i), chunks[i]);
        script += "cat \"$0." + std::to_string(i) + "\"\nsleep 0.05\n";
    }
    if (sleepAfter > 0) script += "sleep " + std::to_string(sleepAfter) + "\n";
    script += "exit " + std::to_string(status) + "\n";
    return dir.write(name, script, true);
}

}  // namespace velto::test
