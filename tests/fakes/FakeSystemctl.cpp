/*
 * Turns a table of answers into a shell script that does the answering, and writes it anew after
 * each change to the table. The script logs its arguments to the file "calls", picks a case by
 * them and prints a reply file. Counter files beside it remember how many times each case has run,
 * since every call is a new process. The log is shared by all generations of the script, while
 * counters and reply files belong to one.
 */
#include "tests/fakes/FakeSystemctl.h"

#include <fstream>
#include <sstream>

namespace velto::test {

namespace fs = std::filesystem;

namespace {

// In single quotes for the shell.
std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        // A single quote can't stand inside single quotes, so it closes them, adds an escaped
        // quote and opens them again: it's becomes 'it'\''s'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace

FakeSystemctl::FakeSystemctl(fs::path folder) : folder_(std::move(folder)), program_(folder_ / "systemctl") { writeScript(); }

void FakeSystemctl::answer(const std::string& arguments, std::vector<Reply> replies) {
    // The position in `keys_` numbers the files, so a key answered again keeps its place and is
    // not listed twice.
    if (!table_.contains(arguments)) keys_.push_back(arguments);
    table_[arguments] = std::move(replies);
    writeScript();
}

void FakeSystemctl::otherwise(Reply reply) {
    otherwise_ = std::move(reply);
    writeScript();
}

void FakeSystemctl::writeScript() {
    // A new generation of reply files and counters, so a table changed between calls starts afresh.
    const std::string g = std::to_string(++generation_);
    std::ostringstream s;
    s << "#!/bin/sh\n"
      << "d=" << shellQuoted(folder_.string()) << "\n"
      << "if [ \"$1\" != \"--user\" ]; then printf '(no --user) %s\\n' \"$*\" >> \"$d/calls\"; exit 99; fi\n"
      << "shift\n"
      << "printf '%s\\n' \"$*\" >> \"$d/calls\"\n"
      << "case \"$*\" in\n";
    for (std::size_t k = 0; k < keys_.size(); ++k) {
        const auto& replies = table_[keys_[k]];
        const std::string counter = "count-" + g + "-" + std::to_string(k);
        s << shellQuoted(keys_[k]) << ")\n"
          << "  n=0; [ -f \"$d/" << counter << "\" ] && read n < \"$d/" << counter << "\"\n"
          << "  echo $((n+1)) > \"$d/" << counter << "\"\n"
          << "  case $n in\n";
        // With two replies the arms are "0)" and "*)": the first call gets reply 0 and all later
        // ones reply 1. An empty list makes no arm, so that call prints nothing and exits 0.
        for (std::size_t i = 0; i < replies.size(); ++i) {
            const std::string file = "reply-" + g + "-" + std::to_string(k) + "-" + std::to_string(i);
            writeBytes(folder_ / file, replies[i].output);
            s << "    " << (i + 1 == replies.size() ? std::string("*") : std::to_string(i)) << ") /bin/cat \"$d/" << file
              << "\"; exit " << replies[i].status << ";;\n";
        }
        s << "  esac;;\n";
    }
    const std::string other = "otherwise-" + g;
    writeBytes(folder_ / other, otherwise_.output);
    s << "*) /bin/cat \"$d/" << other << "\"; exit " << otherwise_.status << ";;\n"
      << "esac\n";
    // Replaced by a rename: a run that is reading the old script keeps reading the old one.
    const fs::path temp = folder_ / ".systemctl.new";
    writeBytes(temp, s.str());
    // Set before the rename, so the script is executable from the moment it appears under its real
    // name.
    fs::permissions(temp, fs::perms(0755));
    fs::rename(temp, program_);
}

// Empty when nothing was logged yet. An argument with a line break in it shows as more than one
// entry.
std::vector<std::string> FakeSystemctl::calls() const {
    std::vector<std::string> out;
    std::ifstream in(folder_ / "calls");
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Leaves the counters alone, so replies go on from where they were. A missing log is no error.
void FakeSystemctl::forgetCalls() {
    std::error_code ec;
    fs::remove(folder_ / "calls", ec);
}

}  // namespace velto::test
