/*
 * Translates a launchd-style job into the text of a systemd unit, and reads back from such text
 * which bundle wrote it. A job is first read and checked for a usable Label, then turned into a
 * command line, environment, restart policy and parent lines. Values that could break the unit's
 * syntax pass through one quoting function, and the reader undoes that quoting. Anything that
 * can't be written faithfully is refused with an error instead of being altered.
 */
#include "Platform/services/AgentUnit.h"

#include <cstdint>
#include <vector>

#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"

namespace velto::platform {

namespace fs = std::filesystem;

namespace {

// Used when the job gives no ThrottleInterval, or one that is negative or not an integer.
constexpr std::int64_t usualRestartSeconds = 10;
// systemd's longest unit name.
constexpr std::size_t longestUnitName = 255;

// Leaves out "/", which would let a label name a path outside the unit folder, and "@", which
// marks systemd's template units.
bool unitNameCharacter(char c) {
    return isAsciiLetterOrDigit(c) || c == ':' || c == '_' || c == '.' || c == '-';
}

// "A9" passes; "9A", "A-B" and the empty name don't.
bool variableName(std::string_view name) {
    if (name.empty() || (name.front() >= '0' && name.front() <= '9')) return false;
    for (char c : name)
        if (!(isAsciiLetterOrDigit(c) || c == '_')) return false;
    return true;
}

// One word of a unit line in double quotes, as systemd unquotes it: backslashes and quotes escaped,
// specifiers ("%") doubled and, where the line expands variables, "$" doubled too. A line break can't
// be written: it would end the line and start a directive of its own.
std::optional<std::string> quoted(std::string_view text, bool expandsVariables) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '\n':
            case '\r':
                return std::nullopt;
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '%':
                out += "%%";
                break;
            case '$':
                // ExecStart expands $NAME, and "$$" gives a literal "$" there. Environment lines
                // don't expand it, so a doubled sign would stay doubled in the value.
                out += expandsVariables ? "$$" : "$";
                break;
            default:
                out += c;
        }
    }
    out += '"';
    return out;
}

// The text of a value `quoted` wrote (without variables), or the value itself when it isn't quoted.
std::string unquoted(std::string_view value) {
    // The length test keeps a lone quote mark, which is both first and last character, from being
    // taken for a quoted pair.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::string(value);
    value = value.substr(1, value.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // Steps over the backslash and copies the next character as it is, so "a\"b%%" reads back
        // as a"b%. A backslash at the very end has nothing to escape and is copied itself.
        if (value[i] == '\\' && i + 1 < value.size()) {
            out += value[++i];
        } else if (value[i] == '%' && i + 1 < value.size() && value[i + 1] == '%') {
            out += value[++i];
        } else {
            out += value[i];
        }
    }
    return out;
}

// Written by unitText and looked up by unitParent, so both must use the same names. systemd
// ignores keys that begin with "X-".
constexpr std::string_view parentIdentifierKey = "X-Velto-Parent-Bundle-Identifier";
constexpr std::string_view parentVersionKey = "X-Velto-Parent-Bundle-Version";

}  // namespace

// A leading "-" is refused because the name could be read as an option. The suffix counts towards
// the limit: a label of 247 characters gives 255 and passes, one of 248 doesn't.
std::optional<std::string> unitName(std::string_view label) {
    if (label.empty() || label.front() == '-') return std::nullopt;
    for (char c : label)
        if (!unitNameCharacter(c)) return std::nullopt;
    std::string name = std::string(label) + ".service";
    if (name.size() > longestUnitName) return std::nullopt;
    return name;
}

// Returns a list only when it is a dictionary whose Label names a unit; AgentService relies on
// this and dereferences the label without testing it again.
std::optional<PropertyList> readAgentJob(const fs::path& plist) {
    auto job = readPropertyListFile(plist);
    if (!job || !job->dictionary()) return std::nullopt;
    auto label = job->text("Label");
    if (!label || !unitName(*label)) return std::nullopt;
    return std::move(*job);
}

Result<std::string> unitText(const PropertyList& job, const fs::path& bundle, const UnitParent& parent) {
    const std::string label = job.text("Label").value_or("");
    if (!unitName(label)) return Error{"its Label can't name a unit"};
    auto refused = [&](std::string what) { return Error{"the job " + label + " has " + what + ", which a unit can't hold"}; };

    std::vector<std::string> arguments;
    if (const PropertyList* list = job.find("ProgramArguments"); list && list->array()) {
        for (const PropertyList& a : *list->array()) {
            if (!a.string()) return refused("an argument that isn't text");
            arguments.push_back(*a.string());
        }
    }
    // BundleProgram wins over Program, and the first argument serves only when neither is there.
    std::optional<std::string> program = job.text("BundleProgram");
    if (!program) program = job.text("Program");
    if (!program && !arguments.empty()) program = arguments.front();
    if (!program || program->empty()) return Error{"the job " + label + " names no program"};
    // A relative program is joined to the bundle: "Contents/MacOS/agent" in /opt/V.app gives
    // /opt/V.app/Contents/MacOS/agent. An absolute one replaces the bundle's path, as the path
    // operator does.
    const fs::path programPath = (fs::absolute(bundle) / *program).lexically_normal();

    // The program's path is run as written: only the arguments have their variables expanded.
    auto execWord = quoted(programPath.string(), false);
    if (!execWord) return refused("a line break in its program's path");
    std::string exec = *execWord;
    // Starts at 1 because the first argument is the program's own name, and the path already
    // stands in its place.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        // A lone ";" separates commands on that line.
        if (arguments[i] == ";") return refused("a lone \";\" argument");
        auto word = quoted(arguments[i], true);
        if (!word) return refused("a line break in an argument");
        exec += " " + *word;
    }

    std::vector<std::string> environment;
    if (const PropertyList* vars = job.find("EnvironmentVariables"); vars && vars->dictionary()) {
        for (const auto& [name, value] : *vars->dictionary()) {
            if (!variableName(name)) return refused("the environment variable name \"" + name + "\"");
            if (!value.string()) return refused("an environment variable that isn't text");
            // The name and value are quoted together as one word, so a value with spaces stays a
            // single assignment.
            auto word = quoted(name + "=" + *value.string(), false);
            if (!word) return refused("a line break in an environment variable");
            environment.push_back(*word);
        }
    }

    // KeepAlive set to true gives "always", and a dictionary with SuccessfulExit false gives
    // "on-failure". Other forms, such as false or SuccessfulExit true, leave "no".
    std::string restart = "no";
    if (const PropertyList* keep = job.find("KeepAlive")) {
        if (keep->boolean() && *keep->boolean()) restart = "always";
        if (const PropertyList* success = keep->find("SuccessfulExit"); success && success->boolean() && !*success->boolean())
            restart = "on-failure";
    }
    std::int64_t restartSeconds = usualRestartSeconds;
    // Zero is accepted and means a restart without delay.
    if (const PropertyList* throttle = job.find("ThrottleInterval"); throttle && throttle->integer() && *throttle->integer() >= 0)
        restartSeconds = *throttle->integer();

    std::string parentLines;
    for (const auto& [key, value] : {std::pair{parentIdentifierKey, &parent.identifier}, {parentVersionKey, &parent.version}}) {
        // A bundle without an identifier or version simply gets no such line, and unitParent then
        // leaves that field empty.
        if (!*value) continue;
        auto word = quoted(**value, false);
        if (!word) return Error{"the bundle's " + std::string(key == parentIdentifierKey ? "identifier" : "version") +
                                " holds a line break, which a unit can't hold"};
        parentLines += std::string(key) + "=" + *word + "\n";
    }

    // The label goes into the description unquoted, which works because unitName has already ruled
    // out line breaks, spaces and "%".
    std::string text = "# Written by Velto Connect from its bundle; registering the agent again replaces it.\n"
                       "[Unit]\n"
                       "Description=Velto Connect agent " + label + "\n" + parentLines +
                       "\n"
                       "[Service]\n"
                       "Type=simple\n"
                       "ExecStart=" + exec + "\n";
    for (const std::string& e : environment) text += "Environment=" + e + "\n";
    text += "Restart=" + restart + "\n"
            "RestartSec=" + std::to_string(restartSeconds) + "\n"
            "\n"
            "[Install]\n"
            "WantedBy=default.target\n";
    return text;
}

// Scans the text line by line and takes the two parent keys only from the [Unit] section; the same
// key under [Service] is skipped.
UnitParent unitParent(std::string_view text) {
    UnitParent out;
    bool inUnit = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = platform::trimWhitespace(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.starts_with("[")) {
            inUnit = line == "[Unit]";
            continue;
        }
        // Splits at the first "=", so a value may contain more of them.
        const auto equals = line.find('=');
        if (!inUnit || equals == std::string_view::npos) continue;
        const std::string_view key = platform::trimWhitespace(line.substr(0, equals));
        std::optional<std::string>* field = key == parentIdentifierKey ? &out.identifier
                                            : key == parentVersionKey  ? &out.version
                                                                       : nullptr;
        // The first occurrence wins: once a field is set, a later line with the same key doesn't
        // replace it.
        if (field && !*field) *field = unquoted(platform::trimWhitespace(line.substr(equals + 1)));
    }
    return out;
}

}  // namespace velto::platform
