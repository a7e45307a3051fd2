#pragma once
// A systemctl for tests: a shell script at a path of its own that records the arguments of every call
// and answers from a table, so agent registration runs against real child processes without a user
// service manager.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace velto::test {

class FakeSystemctl {
public:
    struct Reply {
        int status = 0;
        std::string output;
    };

    // Writes the script into the folder, which must exist; any call answers status 1 until told otherwise.
    explicit FakeSystemctl(std::filesystem::path folder);

    // The answer to a call with exactly these arguments after "--user", joined by spaces: the replies in
    // turn, the last one again from then on. Replaces what that call answered before.
    void answer(const std::string& arguments, std::vector<Reply> replies);
    void answer(const std::string& arguments, Reply reply) { answer(arguments, std::vector<Reply>{std::move(reply)}); }
    // The answer to every call the table doesn't hold.
    void otherwise(Reply reply);

    const std::filesystem::path& program() const { return program_; }
    // The arguments of each call so far after "--user", joined by spaces; a call without "--user" first
    // shows as "(no --user) " and its arguments.
    std::vector<std::string> calls() const;
    void forgetCalls();

private:
    void writeScript();

    std::filesystem::path folder_;
    std::filesystem::path program_;
    std::vector<std::string> keys_;
    std::map<std::string, std::vector<Reply>> table_;
    Reply otherwise_{1, "fake systemctl: no answer for this call\n"};
    int generation_ = 0;
};

}  // namespace velto::test
