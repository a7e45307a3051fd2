#pragma once
// Notes the uses from a wrong thread that the debug build reports while one lives, in place of stopping
// the program. One at a time; the thread that makes it joins the others before it reads what was noted.

#include <string>
#include <vector>

#include "Platform/dispatch/SequenceCheck.h"

namespace velto::test {

class SequenceFaults {
public:
    SequenceFaults() : before_(platform::setSequenceFault(&note)) { noted().clear(); }
    ~SequenceFaults() { platform::setSequenceFault(before_); }
    SequenceFaults(const SequenceFaults&) = delete;
    SequenceFaults& operator=(const SequenceFaults&) = delete;

    // What was reported, in order; nothing in the release build, which checks no threads.
    const std::vector<std::string>& reported() const { return noted(); }

private:
    static std::vector<std::string>& noted() {
        static std::vector<std::string> all;
        return all;
    }
    static void note(const char* what) { noted().emplace_back(what); }

    platform::SequenceFault before_;
};

}  // namespace velto::test
