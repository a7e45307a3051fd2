/*
 * Reads the smaller rows of the snapshot: problems, attention groups, add-ons, changes and
 * automatic approvals. Each row requires the one text that names it and falls back on the rest, so
 * a row fails only without that text. Change and AutoAllowEntry carry no id on the wire and build
 * theirs from the time and their text.
 */
#include "VeltoKit/status/StatusRows.h"

#include "Platform/foundation/Json.h"
#include "VeltoKit/foundation/NumberText.h"

namespace velto::kit::status {

using platform::json::Obj;

Problem Problem::read(const Obj& o) {
    // Filled by position, so the order must follow the declared fields.
    return Problem{o.required<std::string>("name"), o.lenient<std::string>("detail", ""), o.lenientTime("since"),
                   o.lenient<std::string>("link")};
}

AttentionGroup::Item AttentionGroup::Item::read(const Obj& o) {
    return Item{o.required<std::string>("problem"), o.lenient<std::string>("detail", "")};
}

AttentionGroup AttentionGroup::read(const Obj& o) {
    AttentionGroup g;
    g.area = o.required<std::string>("area");
    // Takes the area when no label is given, so the area must be read first.
    g.label = o.lenient<std::string>("label", g.area);
    g.hint = o.lenient<std::string>("hint", "");
    g.items = o.lenientList<Item>("items");
    return g;
}

AddOn AddOn::read(const Obj& o) {
    using Names = std::map<std::string, std::string>;
    AddOn a;
    a.name = o.required<std::string>("name");
    a.kind = o.lenient<std::string>("kind", "");
    a.whatItDoes = o.lenient<std::string>("whatItDoes", "");
    a.claude = o.lenient<bool>("claude", false);
    a.codex = o.lenient<bool>("codex", false);
    a.hermes = o.lenient<bool>("hermes", false);
    a.missing = o.lenient<std::vector<std::string>>("missing", {});
    a.howToAdd = o.lenient<std::string>("howToAdd", "");
    a.source = o.lenient<std::string>("source", "");
    a.off = o.lenient<std::vector<std::string>>("off", {});
    a.gone = o.lenient<std::vector<std::string>>("gone", {});
    a.names = o.lenient<Names>("names", {});
    a.found = o.lenient<bool>("found", false);
    // The decoder refuses a word it doesn't know, and the lenient read turns that into an empty
    // presence, where a strange HubState would become unknown.
    a.presence = o.lenient<Presence>("presence");
    // A map of maps: each outer key holds its own table of names.
    a.by = o.lenient<std::map<std::string, Names>>("by", {});
    a.origin = o.lenient<std::string>("origin");
    return a;
}

// Two changes of the same name at the same time share an id, as the state isn't part of it.
std::string Change::id() const { return name + " " + secondsText(at); }

Change Change::read(const Obj& o) {
    // The default serves a missing state; a strange word already becomes unknown in the decoder.
    return Change{o.lenientTime("at"), o.required<std::string>("name"), o.lenient<HubState>("state", HubState::unknown)};
}

// Entries with the same sentence are told apart by their time alone; from and button don't count.
std::string AutoAllowEntry::id() const { return secondsText(at) + " " + sentence; }

AutoAllowEntry AutoAllowEntry::read(const Obj& o) {
    return AutoAllowEntry{o.lenientTime("at"), o.required<std::string>("sentence"), o.lenient<std::string>("from", ""),
                          o.lenient<std::string>("button", "")};
}

}  // namespace velto::kit::status
