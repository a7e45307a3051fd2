#pragma once
// The naming rules of things brought in from other assistants' folders: a raw name on disk, a web
// address, a package name or a command line made into a short plain title ("GitHub", "PDF Tools").
// Pure; any thread.

#include <optional>
#include <string>
#include <string_view>

#include "VeltoKit/library/ImportKind.h"

namespace velto::kit {

struct ImportNames {
    // The title of an entry: its own title when usable, a rules file's known title, the plain name of the
    // raw name or of the hint, else "Unnamed " and the kind's singular. Never empty.
    static std::string clean(std::string_view raw, ImportKind kind, const std::optional<std::string>& title = std::nullopt,
                             const std::optional<std::string>& hint = std::nullopt);
    // The candidate tidied when it can serve as a title: one line, no stray marks around it, at most 60
    // characters, no slash, not starting with a tilde; a lone lower-case word is made plain.
    static std::optional<std::string> usableTitle(std::string_view title, ImportKind kind);
    // The title of a well-known instruction or memory file ("CLAUDE.md" gives "Claude rules").
    static std::optional<std::string> fileTitle(std::string_view raw);
    // A plain title made of a raw name, or none when no usable name can be made.
    static std::optional<std::string> plainName(std::string_view raw, ImportKind kind);
    // "Found in <place> · Name on disk: <raw>", the place only when given.
    static std::string details(std::string_view raw, const std::optional<std::string>& found);
    // The words that name the place of a path ("Claude's setup (~/.claude/skills/pdf)").
    static std::string placeWords(std::string_view path);
};

}  // namespace velto::kit
