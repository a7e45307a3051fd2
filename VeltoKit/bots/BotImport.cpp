/*
 * Asks the hub what a bot can bring in, sends back the items to copy, and words each found item
 * for people. The preview call gives the items, importEntry turns one item into an entry, and the
 * apply call takes pairs of kind and name. An entry's state starts from the hub's word and may
 * then change, through a linked bot, a match in the library or a name that can't be used on disk.
 * The calls that change something carry a client id, and the preview carries none.
 */
#include "VeltoKit/bots/BotImport.h"

#include <asio/awaitable.hpp>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Text.h"
#include "Platform/foundation/TextOrder.h"
#include "Platform/foundation/Uuid.h"
#include "VeltoKit/hub/Empty.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/HubActionAs.h"
#include "VeltoKit/library/ImportNames.h"

namespace velto::kit {

using platform::json::Obj;
using platform::json::Ordered;

namespace {

std::string freshId(const NewClientId& newId) { return newId ? newId() : platform::Uuid::random().text(); }

// A letter or digit, then at most 99 letters, digits, underscores or dashes: the whole name, so a name
// ending in a line break doesn't pass.
bool plainDiskName(std::string_view name) {
    // The empty test must stay ahead of front(), which is undefined on an empty view. "a_b-1"
    // passes, while "_a" and "a.b" don't.
    if (name.empty() || name.size() > 100 || !platform::isAsciiLetterOrDigit(name.front())) return false;
    for (char c : name.substr(1))
        if (!platform::isAsciiLetterOrDigit(c) && c != '_' && c != '-') return false;
    return true;
}

ImportEntry::State entryState(std::string_view word) {
    if (word == "same") return ImportEntry::State::here;
    if (word == "differs") return ImportEntry::State::differs;
    if (word == "secret") return ImportEntry::State::secret;
    if (word == "blocked") return ImportEntry::State::blocked;
    // "new" has no test of its own: it ends here together with any word not listed above.
    return ImportEntry::State::new_;
}

}  // namespace

BotImportItem BotImportItem::read(const Obj& o) {
    BotImportItem item;
    item.kind = o.lenient<std::string>("kind", "skill");
    // The one key an item can't do without, as the apply call names items by it. The others fall
    // back to a default or to none.
    item.name = o.required<std::string>("name");
    item.state = o.lenient<std::string>("state", "new");
    item.detail = o.lenient<std::string>("detail", "");
    item.preview = o.lenient<std::string>("preview", "");
    item.secrets = o.lenient<bool>("secrets", false);
    item.title = o.lenient<std::string>("title");
    item.place = o.lenient<std::string>("where");
    item.hint = o.lenient<std::string>("hint");
    item.category = o.lenient<std::string>("category");
    item.warnings = o.lenientList<std::string>("warnings");
    item.startsOff = o.lenient<bool>("startsOff", false);
    item.secretWhy = o.lenient<std::string>("secretWhy");
    return item;
}

BotImportPreview BotImportPreview::read(const Obj& o) {
    BotImportPreview p;
    // A reply without a state counts as failed, so it isn't taken for a preview that found
    // nothing.
    p.state = o.lenient<std::string>("state", "failed");
    p.detail = o.lenient<std::string>("detail", "");
    p.bot = o.lenient<std::string>("bot", "");
    p.computer = o.lenient<std::string>("computer");
    p.from = o.lenientList<std::string>("from");
    p.items = o.lenientList<BotImportItem>("items");
    p.linked = o.lenient<bool>("linked", false);
    return p;
}

BotImportApplied::Copied BotImportApplied::Copied::read(const Obj& o) {
    return Copied{o.required<std::string>("kind"), o.required<std::string>("name")};
}

BotImportApplied::Skipped BotImportApplied::Skipped::read(const Obj& o) {
    return Skipped{o.required<std::string>("kind"), o.required<std::string>("name"), o.required<std::string>("why")};
}

BotImportApplied BotImportApplied::read(const Obj& o) {
    BotImportApplied a;
    // Falls back to "unknown", unlike the preview's "failed": without a state the reply doesn't
    // tell whether anything was copied.
    a.state = o.lenient<std::string>("state", "unknown");
    a.detail = o.lenient<std::string>("detail", "");
    a.copied = o.lenientList<Copied>("copied");
    a.skipped = o.lenientList<Skipped>("skipped");
    return a;
}

// Texts are taken by value here and in the calls below, because a coroutine may outlive its
// caller's variables. The API is taken by reference and must live until the call ends.
platform::Awaitable<platform::Result<BotImportPreview, HubFailure>> previewBotImport(
    HubAPI& api, std::string bot, std::optional<std::string> computer) {
    Ordered input = Ordered::object();
    input["bot"] = std::move(bot);
    platform::json::putOptional(input, "computer", computer);
    co_return co_await api.actionAs<BotImportPreview>("bot.import.preview", std::move(input), platform::Duration(60));
}

platform::Awaitable<platform::Result<BotImportApplied, HubFailure>> applyBotImport(
    HubAPI& api, std::string bot, std::optional<std::string> computer,
    std::vector<std::pair<std::string, std::string>> items, bool includeSecrets, NewClientId newId) {
    Ordered input = Ordered::object();
    input["bot"] = std::move(bot);
    platform::json::putOptional(input, "computer", computer);
    Ordered list = Ordered::array();
    // Bound by plain reference so the texts can be moved out; the items are this call's own copy
    // and aren't read again.
    for (auto& [kind, name] : items) {
        Ordered item = Ordered::object();
        item["kind"] = std::move(kind);
        item["name"] = std::move(name);
        list.push_back(std::move(item));
    }
    input["items"] = std::move(list);
    input["includeSecrets"] = includeSecrets;
    input["clientId"] = freshId(newId);
    co_return co_await api.actionAs<BotImportApplied>("bot.import.apply", std::move(input), platform::Duration(120));
}

platform::Awaitable<platform::Result<platform::Done, HubFailure>> addToolToLibrary(
    HubAPI& api, std::string server, std::string from, std::optional<std::string> computer, NewClientId newId) {
    Ordered input = Ordered::object();
    input["server"] = std::move(server);
    input["bot"] = std::move(from);
    platform::json::putOptional(input, "computer", computer);
    input["clientId"] = freshId(newId);
    auto reply = co_await api.actionAs<ActionDone>("tool.add", std::move(input));
    // Only success or failure is passed on; what the reply holds is dropped.
    if (!reply) co_return reply.error();
    co_return platform::Done{};
}

// Boils a name down to lower-case letters, numbers and their marks, so case, blanks and
// punctuation don't keep names apart. If plainName leaves the letters alone, "My-Skill 2" and "my
// skill_2" both give "myskill2". Both sides of a comparison must come from here.
std::string importKey(std::string_view name) {
    // Names for which plainName has no answer share the one key "unnamedskill".
    const std::string plain = ImportNames::plainName(name, ImportKind::skill).value_or("Unnamed skill");
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(platform::composed(plain));
    // The root locale keeps the key the same whatever the user's language; Turkish rules, for one,
    // would turn "I" into a dotless letter.
    text.toLower(icu::Locale::getRoot());
    icu::UnicodeString kept;
    bool keptLast = false;
    // Steps by code point, so a character made of two UTF-16 units is judged whole.
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        const UChar32 c = text.char32At(i);
        const int8_t type = u_charType(c);
        const bool letterOrNumber = u_isalpha(c) || type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER ||
                                    type == U_OTHER_NUMBER;
        // A mark stays with the letter it sits on.
        const bool mark = type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK || type == U_ENCLOSING_MARK;
        // A kept mark leaves keptLast true, so several marks on one letter all stay. A mark after
        // a dropped character is dropped with it.
        if (letterOrNumber || (mark && keptLast)) {
            kept.append(c);
            keptLast = true;
        } else {
            keptLast = false;
        }
    }
    std::string out;
    kept.toUTF8String(out);
    return out;
}

// Settles the state first and the notes last, since the notes depend on the final state. The
// library set must hold keys made by importKey: a raw name such as "My Skill" would never match.
ImportEntry importEntry(const BotImportItem& item, std::string_view botName, bool linked,
                        const std::set<std::string>& inLibrary) {
    const std::string b(botName);
    const ImportKind kind = importKindFromHub(item.kind);
    ImportEntry::State state = entryState(item.state);
    std::string blurb = item.kind == "skill" ? item.preview : item.detail;
    if (kind == ImportKind::rule) {
        // Rules skip the library and disk name checks below. A linked bot overrides whatever state
        // the hub gave.
        if (linked) {
            blurb = b + " reads this file where it is, so there is nothing to bring in.";
            state = ImportEntry::State::here;
        } else if (state == ImportEntry::State::new_ || state == ImportEntry::State::secret) {
            blurb = "Added to " + b + "'s own rules as a marked block.";
        }
    } else {
        if (state != ImportEntry::State::here) {
            const std::string& shown = item.title ? *item.title : item.name;
            // Either the title or the name may be the one the library knows, so both are tried. A
            // match replaces any other state, also secret or blocked.
            if (inLibrary.contains(importKey(shown)) || inLibrary.contains(importKey(item.name)))
                state = ImportEntry::State::here;
        }
        if (kind == ImportKind::tool && state != ImportEntry::State::here) {
            // A hint with a space is worded as a command: "node serve" gives "Runs node serve."
            // Without one it is worded as something to connect to.
            if (item.hint && !item.hint->empty())
                blurb = (item.hint->find(' ') != std::string::npos ? "Runs " : "Connects to ") + *item.hint + ".";
            else
                blurb = "A connected tool.";
        }
        // Comes after the tool wording so that its sentence replaces it. Items already here,
        // differing or blocked keep their state.
        if ((state == ImportEntry::State::new_ || state == ImportEntry::State::secret) && !plainDiskName(item.name)) {
            blurb = "Its name on disk has a dot or a space in it, so Velto can't bring it in yet. Rename it and look again.";
            state = ImportEntry::State::blocked;
        }
    }
    std::vector<std::string> notes = item.warnings;
    if (item.startsOff) notes.emplace_back("It comes in switched off. Switch it on once it works from here.");
    // Looks at the state as it is now: a secret item that was found in the library or blocked for
    // its name gets no such note.
    if (state == ImportEntry::State::secret && item.secretWhy) notes.push_back(*item.secretWhy);
    return ImportEntry(item.name, kind, item.title, item.hint, std::move(blurb), item.place, state, item.preview,
                       item.category, std::move(notes));
}

ImportReceipt::Line receiptLine(const ImportEntry& entry, ImportReceipt::Result result, std::string why) {
    // Id and title come from the entry as it was shown, not from the hub's reply, which names
    // items only by kind and name.
    return ImportReceipt::Line{entry.id, entry.title, entry.kind, result, std::move(why)};
}

}  // namespace velto::kit
