/*
 * Turns a feed entry into a subject and a preview. The first matching branch picks the preview, so
 * branch order decides where cases overlap, and a closed guide also replaces the subject.
 */
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/approvals/PlainFeedText.h"
#include "VeltoKit/mail/InboxMail.h"

namespace velto::kit {

InboxMail::Words InboxMail::words(const FeedEntry& entry) {
    Words out;
    out.subject = plainTitle(entry);
    if (entry.from.botName && out.subject.starts_with(*entry.from.botName + " asks: ")) {
        // Counted in characters as the user sees them.
        const std::size_t cut = platform::graphemeCount(*entry.from.botName) + 7;
        // The 7 is the length of " asks: ". With the name Bo the cut is 9, so "Bo asks: Ship it?"
        // becomes "Ship it?". erase counts bytes, hence the prefix's size and not cut.
        out.subject.erase(0, platform::graphemePrefix(out.subject, cut).size());
    }

    if (!entry.items.empty() && (entry.bulk || entry.key.starts_with("approvals:"))) {
        out.preview = entry.detail ? *entry.detail : std::to_string(entry.items.size()) + " approvals";
    } else if (entry.kind == FeedKind::approval && entry.hubPlain) {
        for (const auto& b : MailControls(entry).choices) {
            if (b.opens()) continue;
            if (!out.preview.empty()) out.preview += " \u00B7 ";
            out.preview += b.label;
        }
        if (out.preview.empty()) out.preview = entry.from.projectName.value_or("");
    } else if (entry.guide && entry.guide->closed) {
        out.subject = entry.guide->title;
        out.preview = entry.guide->closed->reason;
    } else if (entry.kind != FeedKind::failed && entry.kind != FeedKind::problem) {
        out.preview = entry.detail ? *entry.detail : plainExplanation(entry).value_or("");
    } else {
        // Failures and problems put the explanation before the raw detail; the branch above does
        // the reverse.
        auto explained = plainExplanation(entry);
        out.preview = explained ? *explained : entry.detail.value_or("");
    }
    return out;
}

}  // namespace velto::kit
