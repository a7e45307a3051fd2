/*
 * Fetches one approval's send preview from the hub, and turns automatic-approval entries into
 * display lines. Entry text passes through knownWords, directly or by way of popupWords and
 * askingApp, so a placeholder becomes none before anything is shown. ApprovalLine::folding groups
 * entries by whether popupWords finds words; title, apps and buttons then work out their text from
 * the stored entries on each call.
 */
#include "VeltoKit/approvals/ApprovalLine.h"

#include <algorithm>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/HubActionAs.h"

namespace velto::kit {

ApprovalSendPreview ApprovalSendPreview::read(const platform::json::Obj& o) {
    return ApprovalSendPreview{o.required<std::string>("text"), o.required<std::vector<std::string>>("recipients"),
                               o.required<std::vector<FeedDocument>>("documents"),
                               o.required<std::int64_t>("unavailableFiles")};
}

namespace {
// The preview sits under "send" in the reply, which keeps a successful call with no preview apart
// from a failed call.
struct PreviewReply {
    std::optional<ApprovalSendPreview> send;
    static PreviewReply read(const platform::json::Obj& o) { return {o.optional<ApprovalSendPreview>("send")}; }
};
}  // namespace

asio::awaitable<platform::Result<std::optional<ApprovalSendPreview>, HubFailure>> ApprovalSendPreview::read(
    std::string approvalId, HubAPI& hub) {
    // The id is a by-value parameter, so the coroutine owns it and can move it; hub is a reference
    // and has to outlive the await.
    auto input = platform::json::Ordered::object();
    input["approvalId"] = std::move(approvalId);
    auto reply = co_await hub.actionAs<PreviewReply>("approval.preview", std::move(input));
    if (!reply) co_return reply.error();
    co_return std::move(reply->send);
}

std::optional<std::string> knownWords(std::string_view text) {
    std::string_view trimmed = platform::trimWhitespace(text);
    // The lowercased copy serves the comparison alone; the result keeps its spelling, so " Notes "
    // gives "Notes" and " Unknown " gives none.
    std::string lower = platform::lowercased(trimmed);
    if (lower.empty() || lower == "?" || lower == "unknown") return std::nullopt;
    return std::string(trimmed);
}

std::optional<std::string> popupWords(const status::AutoAllowEntry& entry) {
    std::string_view words = platform::trimWhitespace(entry.sentence);
    // 8 is the length of "Allowed:". The space left behind is trimmed by knownWords, so "Allowed:
    // ?" ends as none and counts as unreadable.
    if (words.starts_with("Allowed:")) words = words.substr(8);
    return knownWords(words);
}

std::optional<std::string> askingApp(const status::AutoAllowEntry& entry) {
    auto from = knownWords(entry.from);
    if (!from) return std::nullopt;
    // A view into from, which must stay alive until the return copies it.
    // "/Applications/Notes.app/" becomes "/Applications/Notes.app", then "Notes.app", then
    // "Notes".
    std::string_view name = *from;
    // A file path's last component: trailing slashes don't count.
    while (name.size() > 1 && name.back() == '/') name.remove_suffix(1);
    // The size check leaves a lone "/" as it is instead of cutting it to nothing.
    if (auto slash = name.rfind('/'); slash != std::string_view::npos && name.size() > 1) name = name.substr(slash + 1);
    if (name.ends_with(".app")) name.remove_suffix(4);
    // Checked again because the cuts can leave a placeholder: "/x/unknown.app" is down to
    // "unknown" here and gives none.
    return knownWords(name);
}

std::vector<ApprovalLine> ApprovalLine::folding(const std::vector<status::AutoAllowEntry>& entries) {
    std::vector<ApprovalLine> lines;
    for (const auto& entry : entries) {
        bool readable = popupWords(entry).has_value();
        // An entry joins the last line when both are unreadable. Readable entries never share a
        // line, so unreadable() can judge a folded line by its first entry.
        if (readable || lines.empty() || !lines.back().unreadable())
            lines.push_back(ApprovalLine{{entry}});
        else
            lines.back().entries.push_back(entry);
    }
    return lines;
}

std::optional<platform::Date> ApprovalLine::at() const {
    if (entries.empty()) return std::nullopt;
    return entries.front().at;
}

bool ApprovalLine::unreadable() const { return entries.empty() || !popupWords(entries.front()); }

std::string ApprovalLine::title() const {
    if (!entries.empty())
        if (auto words = popupWords(entries.front())) return *words;
    if (entries.size() == 1) return "A permission popup (its words couldn't be read)";
    return std::to_string(entries.size()) + " permission popups (their words couldn't be read)";
}

std::optional<std::string> ApprovalLine::apps() const {
    std::vector<std::string> names;
    for (const auto& e : entries)
        if (auto app = askingApp(e); app && std::find(names.begin(), names.end(), *app) == names.end())
            names.push_back(std::move(*app));
    if (names.empty()) return std::nullopt;
    std::string out;
    for (const auto& n : names) {
        if (!out.empty()) out += ", ";
        out += n;
    }
    return out;
}

std::vector<std::string> ApprovalLine::buttons() const {
    std::vector<std::string> out;
    for (const auto& e : entries) {
        auto button = knownWords(e.button);
        // A plain "allow" in any case is left out, so "Allow", "?", "Allow Once" gives just "Allow
        // Once". Repeats are matched by exact spelling, in first-seen order.
        if (!button || platform::lowercased(*button) == "allow") continue;
        if (std::find(out.begin(), out.end(), *button) == out.end()) out.push_back(std::move(*button));
    }
    return out;
}

}  // namespace velto::kit
