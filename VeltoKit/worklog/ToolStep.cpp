/*
 * Gathers the session updates of one tool call and turns them into the step the work log shows.
 * `merge` folds each update into the facts, replacing most fields but appending output, which
 * `holdOutput` keeps within a bound. `step` can then be called at any point to build a fresh
 * snapshot, with marked result lines taken out of the texts and the card they carry read
 * separately. `changedPaths` works from the same facts to tell which files the call touched.
 */
#include "VeltoKit/worklog/ToolStep.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/worklog/StepTitles.h"
#include "VeltoKit/worklog/WorkRegex.h"

namespace velto::kit {
namespace {

constexpr std::string_view resultMarker = "velto-result {";

const worklog::Regex& shellWrap() {
    static const worklog::Regex r("^/bin/(zsh|bash|sh) -l?c '");
    return r;
}

const worklog::Regex& fileTitle() {
    static const worklog::Regex r("^(read_file|write_file|patch): ");
    return r;
}

// A content that is not text, or has no marker, passes through untouched. Otherwise the marked
// lines go and the rest is trimmed; when nothing remains there is no content at all.
std::optional<AcpToolContent> cleaned(const AcpToolContent& c) {
    const auto* t = std::get_if<AcpToolContent::Text>(&c.value);
    if (!t || t->text.find(resultMarker) == std::string::npos) return c;
    std::string kept;
    // A flag rather than a test for empty `kept`, so that a blank first line still gets its line
    // break.
    bool first = true;
    for (std::string_view line : platform::lines(t->text)) {
        if (line.starts_with(resultMarker)) continue;
        if (!first) kept += '\n';
        kept += line;
        first = false;
    }
    std::string_view trimmed = platform::trimWhitespace(kept);
    if (trimmed.empty()) return std::nullopt;
    return AcpToolContent::text(std::string(trimmed));
}

// The first result line that decodes and holds a display wins; lines that fail either test are
// passed over.
std::optional<VeltoCard> displayCard(const std::vector<AcpToolContent>& contents) {
    for (const auto& c : contents) {
        const auto* t = std::get_if<AcpToolContent::Text>(&c.value);
        if (!t || t->text.find(resultMarker) == std::string::npos) continue;
        for (std::string_view line : platform::lines(t->text)) {
            if (!line.starts_with(resultMarker)) continue;
            // The marker's first 13 characters are the word and its space, so the cut leaves the
            // opening brace for the JSON reader.
            auto read = platform::json::decodeWith<ToolFacts::Result>(line.substr(13), [](const platform::json::Obj& o) {
                return ToolFacts::Result{o.lenient<VeltoCard>("display")};
            });
            if (read && read->display) return read->display;
        }
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::string> ToolStep::texts() const {
    std::vector<std::string> out;
    for (const auto& c : contents)
        if (const auto* t = std::get_if<AcpToolContent::Text>(&c.value)) out.push_back(t->text);
    return out;
}

// Anything without both the shell prefix and a closing quote comes back unchanged. For "/bin/zsh
// -lc 'ls'" the prefix takes 14 of 17 characters, and the 2 between it and the last quote are
// "ls".
std::string unwrapShell(std::string_view command) {
    if (command.empty() || command.back() != '\'') return std::string(command);
    auto m = shellWrap().find(command);
    if (!m) return std::string(command);
    const std::size_t start = m->matched.size();
    // When the command ends right after the prefix, one quote is both opening and closing; without
    // this test the length below would wrap around.
    if (start > command.size() - 1) return std::string(command);
    return std::string(command.substr(start, command.size() - 1 - start));
}

// Plain ASCII of 100,000 bytes is cut at 60,000 and keeps 40,000. The second cut matters when
// characters take several bytes and the kept ones still exceed the byte bound.
void boundOutput(std::string& output) {
    if (output.size() <= ToolFacts::outputBound) return;
    std::size_t from = worklog::lastGraphemesStart(output, ToolFacts::outputKeep);
    if (output.size() - from > ToolFacts::outputBound)
        from = worklog::graphemeBoundaryFrom(output, output.size() - ToolFacts::outputBound);
    output.erase(0, from);
}

void holdOutput(std::string& output, ToolFacts::OutputCount& count, std::string_view piece) {
    // A count that no longer fits the text's length is stale, so the whole text is counted once
    // more.
    if (count.bytes != output.size()) count = {output.size(), worklog::characterBreaks(output, 0, output.size())};
    const std::size_t old = output.size();
    output += piece;
    // Text added after the old end can move only the boundary at that end.
    count.characters = count.characters - (old > 0 ? 1 : 0) + worklog::characterBreaks(output, old, output.size());
    count.bytes = output.size();
    if (output.size() <= ToolFacts::outputBound) return;
    // The cut of `boundOutput`, found from the front: only the text that goes is walked.
    std::size_t from = count.characters > ToolFacts::outputKeep
                           ? worklog::firstGraphemesEnd(output, count.characters - ToolFacts::outputKeep)
                           : 0;
    std::optional<std::size_t> kept = std::min(count.characters, ToolFacts::outputKeep);
    if (output.size() - from > ToolFacts::outputBound) {
        from = worklog::graphemeBoundaryFrom(output, output.size() - ToolFacts::outputBound);
        // A cut inside one huge character leaves a text whose characters are counted again.
        kept.reset();
        // When the cut falls on a real character boundary, the characters before it can simply be
        // subtracted, which saves the recount.
        if (worklog::characterBreaks(output, from, from) == 1) kept = count.characters - worklog::characterBreaks(output, 0, from);
    }
    output.erase(0, from);
    // Must follow the erase, since both the size and a recount read the shortened text.
    count = {output.size(), kept ? *kept : worklog::characterBreaks(output, 0, output.size())};
}

// An absent field leaves the earlier value standing. Paths and contents are replaced as a whole
// when the update brings some, while output arrives in pieces and is appended.
void ToolFacts::merge(const AcpUpdate& u) {
    if (u.name()) name = u.name();
    if (u.title()) title = u.title();
    if (u.kind()) kind = u.kind();
    if (u.status()) status = u.status();
    if (!u.paths().empty()) paths = u.paths();
    if (u.command()) command = unwrapShell(*u.command());
    if (u.query()) query = u.query();
    if (u.url()) url = u.url();
    if (u.pattern()) pattern = u.pattern();
    if (u.skill()) skill = u.skill();
    if (u.parentToolUseId()) parent = u.parentToolUseId();
    if (!u.toolContent().empty()) contents = u.toolContent();
    if (u.output() && !u.output()->empty()) {
        holdOutput(output, outputCount, *u.output());
    }
    if (u.exitCode()) exitCode = u.exitCode();
    if (u.card()) card = u.card();
    // The first dated "tool_call" fixes the start; the end, by contrast, moves with each later
    // dated completion or failure.
    if (u.sessionUpdate() == "tool_call" && !startedAt) startedAt = u.at();
    if (u.status() && (*u.status() == "completed" || *u.status() == "failed") && u.at()) endedAt = u.at();
    if (u.background()) background = u.background();
    if (u.rawDescription()) description = u.rawDescription();
}

ToolStep ToolFacts::step() const {
    const StepTitles t = stepTitles(*this);
    ToolStep s{.id = id, .icon = t.icon, .running = t.running, .finished = t.finished};
    s.failed = status == "failed";
    // A call with no status yet is neither failed nor done.
    s.isDone = status == "completed" || status == "failed";
    s.command = command;
    if (!paths.empty()) s.path = paths.front();
    s.veltoTool = veltoToolOf(*this);
    s.veltoDoor = veltoDoorOf(*this);
    // A step with the plan icon carries no contents unless it is also a velto tool.
    if (!(t.icon == "plan" && !s.veltoTool)) {
        s.contents.reserve(contents.size());
        for (const auto& c : contents)
            if (auto kept = cleaned(c)) s.contents.push_back(std::move(*kept));
    }
    if (!output.empty()) s.output = output;
    s.exitCode = exitCode;
    s.toolName = name;
    s.card = card;
    // Read from the raw contents, because `cleaned` has removed the result lines from the step's
    // own.
    s.display = displayCard(contents);
    s.startedAt = startedAt;
    s.endedAt = endedAt;
    s.background = background;
    s.description = description;
    s.updateOffset = updateOffset;
    s.title = title;
    s.toolKind = kind;
    s.input = StepInput{query, url, skill, description, pattern};
    s.parent = parent;
    return s;
}

// Only edits, deletes and moves that have not failed count, including ones still running. Reported
// paths come first, then diff paths, and a path in both appears twice.
std::vector<std::string> ToolFacts::changedPaths() const {
    if (!kind || (*kind != "edit" && *kind != "delete" && *kind != "move")) return {};
    if (status == "failed") return {};
    std::vector<std::string> out = paths;
    for (const auto& c : contents)
        if (const auto* d = std::get_if<AcpToolContent::Diff>(&c.value); d && !d->path.empty()) out.push_back(d->path);
    // The title is a last resort: "patch: a.cpp" gives "a.cpp", and text after a line break is
    // dropped.
    if (out.empty() && title) {
        if (auto m = fileTitle().find(*title)) {
            const std::size_t nl = m->after.find('\n');
            out.push_back(nl == std::string::npos ? m->after : m->after.substr(0, nl));
        }
    }
    return out;
}

}  // namespace velto::kit
