/*
 * Copies the process environment into a map, and answers folder questions from whichever map it is
 * given, so a caller can pass an altered one.
 */
#include "Platform/foundation/Environment.h"

#include <pwd.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace velto::platform {

Environment processEnvironment() {
    Environment env;
    for (char** e = environ; e && *e; ++e) {
        std::string entry(*e);
        auto eq = entry.find('=');
        if (eq == std::string::npos) continue;
        // The split is at the first '=', so A=b=c gives A the value b=c; emplace keeps the first
        // of duplicate names.
        env.emplace(entry.substr(0, eq), entry.substr(eq + 1));
    }
    return env;
}

std::filesystem::path homeFolder(const Environment& env) {
    if (auto it = env.find("HOME"); it != env.end() && !it->second.empty() && it->second.front() == '/')
        return it->second;
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    // A return of 0 can still mean no entry, hence the check of found. pw_dir points into buf, so
    // the path must copy it before returning.
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir && *found->pw_dir)
        return found->pw_dir;
    return "/";
}

std::filesystem::path homeFolder() { return homeFolder(processEnvironment()); }

std::filesystem::path temporaryFolder(const Environment& env) {
    if (auto it = env.find("TMPDIR"); it != env.end() && !it->second.empty() && it->second.front() == '/')
        return it->second;
    return "/tmp";
}

std::vector<std::string> environmentStrings(const Environment& env) {
    std::vector<std::string> out;
    out.reserve(env.size());
    for (const auto& [k, v] : env) out.push_back(k + "=" + v);
    return out;
}

}  // namespace velto::platform
