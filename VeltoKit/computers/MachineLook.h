#pragma once
// What the computers screens show for one machine and for the whole snapshot: the picture kind of a
// computer, its role line, the corner word and note of its row, the sentences of a machine that doesn't
// answer, the contents and notes of its own list, the line of its last report, the summary of all machines
// and checks, and the small words of capabilities, problems and totals.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "VeltoKit/computers/CheckWords.h"
#include "VeltoKit/foundation/StatusWord.h"
#include "VeltoKit/status/Machine.h"
#include "VeltoKit/status/Status.h"

namespace velto::kit {

enum class MachineLook { laptop, desktop, server, storage, house, router, phone, tablet };

inline constexpr std::array<MachineLook, 8> allMachineLooks{
    MachineLook::laptop, MachineLook::desktop, MachineLook::server, MachineLook::storage,
    MachineLook::house,  MachineLook::router,  MachineLook::phone,  MachineLook::tablet};

std::string_view rawValue(MachineLook look);
// Exactly one of the eight raw values, else none.
std::optional<MachineLook> machineLookFromRaw(std::string_view text);
std::string_view title(MachineLook look);
std::string_view symbol(MachineLook look);
// Servers, storage, home automation and routers are meant to stay on.
constexpr bool alwaysOn(MachineLook look) {
    return look == MachineLook::server || look == MachineLook::storage || look == MachineLook::house ||
           look == MachineLook::router;
}

struct Corner {
    StatusWord status = StatusWord::unknown;
    std::optional<std::string> words;
    bool operator==(const Corner&) const = default;
};

struct WorkingWords {
    std::string words;
    bool bad = false;
    bool operator==(const WorkingWords&) const = default;
};

struct ProblemPlace {
    std::string machine;
    std::optional<std::string> item;
    bool operator==(const ProblemPlace&) const = default;
};

// A valid choice, else a valid icon (only without a choice); then the hub's own machine, the list's
// containers, the role's words, the device's kind and last the counts and the role's computer words.
MachineLook look(const status::Machine& machine, const std::optional<std::string>& hub,
                 const std::optional<std::string>& choice);
std::string roleLine(const status::Machine& machine, bool isThisMac);
// Passing over total; none without checks.
std::optional<double> working(const status::Machine& machine);
Corner corner(const status::Machine& machine, const ThingCount& count);
std::string note(const status::Machine& machine);
std::optional<std::string> problemLine(const status::Machine& machine, platform::Date now);
std::optional<std::string> listNote(const status::Machine& machine, platform::Date now);
std::vector<std::string> listNotes(const status::Machine& machine, platform::Date now);
std::vector<std::string> contents(const status::Machine& machine);
std::optional<std::string> lastNews(const status::Machine& machine, const std::vector<status::Check>& checks,
                                    const std::optional<platform::Date>& readingAt, platform::Date now);

WorkingWords workingWords(const status::Status& status);
std::string online(const status::Status::Totals& totals);
std::optional<ProblemPlace> place(const status::Status& status, const status::Problem& problem);
StatusWord statusWord(const status::CanDo& canDo);
std::string answer(const status::CanDo& canDo);
std::string note(const status::Problem& problem, platform::Date now);

}  // namespace velto::kit
