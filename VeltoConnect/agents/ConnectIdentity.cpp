/*
 * Gathers the facts of one application bundle and judges from path text alone whether a copy lies
 * where discarded or replaced copies end up. Paths are first cut into pieces, so the place rules
 * compare whole folder names and doubled or trailing slashes make no difference. A copy counts as
 * an earlier one only when team, identifier and place all agree.
 */
#include "VeltoConnect/agents/ConnectIdentity.h"

#include <vector>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "Platform/foundation/BundleFacts.h"
#include "Platform/foundation/Text.h"

namespace velto::connect {

namespace {

std::vector<std::string_view> pieces(std::string_view path) {
    std::vector<std::string_view> out;
    while (!path.empty()) {
        const auto slash = path.find('/');
        std::string_view piece = path.substr(0, slash);
        if (!piece.empty()) out.push_back(piece);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return out;
}

bool trashPiece(std::string_view piece) {
    if (piece == ".Trash") return true;
    // Trash folders on other volumes: ".Trash-<user id>".
    constexpr std::string_view perUser = ".Trash-";
    // ".Trash-1000" passes; a bare ".Trash-" fails on its length and ".Trash-old" on its letters.
    if (piece.size() <= perUser.size() || !piece.starts_with(perUser)) return false;
    for (char c : piece.substr(perUser.size()))
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

ConnectIdentity ConnectIdentity::of(const std::filesystem::path& bundle, std::optional<std::string> team) {
    const auto facts = platform::BundleFacts::at(bundle);
    std::error_code ec;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(bundle, ec);
    // A path that can't be resolved is kept as given, so the place comparisons still have
    // something to work with.
    if (ec) resolved = bundle;
    return ConnectIdentity{facts.identifier().value_or(""), facts.version(), withoutTrailingSlashes(resolved.string()),
                           std::move(team)};
}

bool CopyFacts::isEarlierCopy(const ConnectIdentity& identity) const {
    // A team or identifier missing from the copy never counts as a match, even when this copy
    // lacks one too.
    return team && identity.team && *team == *identity.team && bundleID && *bundleID == identity.bundleID &&
           isEarlierCopyPlace(app);
}

std::string withoutTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return std::string(path);
}

std::optional<std::string> appBundle(std::string_view path) {
    std::string out;
    for (std::string_view piece : pieces(path)) {
        out += "/";
        out += piece;
        // Stops at the outermost bundle: "/opt/A.app/lib/B.app/x" gives "/opt/A.app".
        if (piece.ends_with(".app")) return out;
    }
    return std::nullopt;
}

bool isEarlierCopyPlace(std::string_view bundlePath) {
    const auto p = pieces(bundlePath);
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (trashPiece(p[i])) return true;
        if (p[i] == "Trash" && i + 1 < p.size() && p[i + 1] == "files") return true;
    }
    if (p.size() < 3) return false;
    const std::string_view last = p.back();
    if (!last.starts_with("previous-") || !last.ends_with(".app")) return false;
    // The folder two levels above the bundle: "Updates" in "/x/Updates/42/previous-V.app".
    const std::string_view holder = p[p.size() - 3];
    if (holder == "Velto Updates") return true;
    const std::string lower = platform::lowercased(holder);
    return lower == "updates" || lower == "updates.noindex";
}

}  // namespace velto::connect
