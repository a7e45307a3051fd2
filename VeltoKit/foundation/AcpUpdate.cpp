/*
 * Reads one session update from the wire into an AcpUpdate and writes the kept parts back as JSON.
 * Reading looks fields up by key number, copies the common ones straight into the update, and puts
 * the uncommon ones in a separate Rare part that is touched only when there is something to store.
 * Small readers for content blocks and tool input work on views into the parsed document, so it
 * must stay alive until read() has copied what it keeps. Apart from the session update's name, a
 * missing or mistyped field is dropped and the rest is still read.
 */
#include "VeltoKit/foundation/AcpUpdate.h"

#include "Platform/foundation/Date.h"
#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/foundation/FieldSlots.h"
#include "VeltoKit/foundation/HubTimeText.h"

namespace velto::kit {

using platform::json::Obj;
using platform::json::Ordered;
using platform::json::Val;
using platform::json::isNull;
using Element = simdjson::dom::element;
using Type = simdjson::dom::element_type;

// One empty value shared by reference; it is built on first use and never changed.
const AcpUpdate::Rare& AcpUpdate::RareBox::none() {
    static const Rare empty;
    return empty;
}

namespace {

// The readers below look at the bare DOM and keep views into it until they know what the update keeps;
// only that is copied out, straight into its place. A null is tested with `isNull`: a number that
// doesn't fit is held as null but is a value of the wrong type.

std::optional<std::string_view> textOf(const Element& e) {
    // The type is tested first because value_unsafe doesn't check for an error itself.
    if (e.type() != Type::STRING) return std::nullopt;
    return e.get_string().value_unsafe();
}

// A member of a wire shape: absent or null is fine, another type spoils the whole shape. The first of
// a repeated key counts, as a lookup finds it.
bool shapeText(simdjson::dom::object o, std::string_view key, std::optional<std::string_view>& out) {
    auto v = o.at_key(key);
    // The error test must come first: a key that isn't there has no value to look at. `out` stays
    // empty here while the result is true, so callers must tell "readable" from "has text".
    if (v.error() || isNull(v.value_unsafe())) return true;
    out = textOf(v.value_unsafe());
    return out.has_value();
}

// {"text"}: nothing when the value isn't an object or its text is of the wrong type.
bool readTextShape(const Element& e, std::optional<std::string_view>& out) {
    // An object without "text" is still readable: it returns true and leaves `out` empty.
    if (e.type() != Type::OBJECT) return false;
    return shapeText(e.get_object().value_unsafe(), "text", out);
}

// The members are views, valid only while the parsed document is. hasContent is kept apart from
// contentText because a "content" object may be readable and yet hold no text, and a repeat of the
// key must still be ignored.
struct Block {
    std::optional<std::string_view> type, path, oldText, newText, terminalId, contentText;
    bool hasContent = false;
};

// One pass over the block's members: a block list is most of a tool call's bytes.
bool readBlock(const Element& e, Block& b) {
    if (e.type() != Type::OBJECT) return false;
    simdjson::dom::object members = e.get_object().value_unsafe();
    for (auto field : members) {
        std::string_view key = field.key;
        const Element& x = field.value;
        std::optional<std::string_view>* slot = nullptr;
        // Sorting by length first means a key is compared with at most three words. A new word
        // must go under the case of its own length or it will never match.
        switch (key.size()) {
        case 4:
            if (detail::isWord(key, "type")) slot = &b.type;
            else if (detail::isWord(key, "path")) slot = &b.path;
            break;
        case 7:
            if (detail::isWord(key, "newText")) slot = &b.newText;
            else if (detail::isWord(key, "oldText")) slot = &b.oldText;
            else if (detail::isWord(key, "content")) {
                // `continue` goes on to the next member, passing over the slot handling below the
                // switch, which is only for plain texts.
                if (b.hasContent || isNull(x)) continue;
                b.hasContent = true;
                if (!readTextShape(x, b.contentText)) return false;
                continue;
            }
            break;
        case 10:
            if (detail::isWord(key, "terminalId")) slot = &b.terminalId;
            break;
        default: break;
        }
        if (!slot || slot->has_value() || isNull(x)) continue;  // the first of a repeated key counts
        *slot = textOf(x);
        // A known key with a value of the wrong type spoils the block, and through readBlocks the
        // whole list.
        if (!*slot) return false;
    }
    return true;
}

// The blocks' content, all or nothing: `out` is left empty when any block is unreadable.
bool readBlocks(const Element& e, std::vector<AcpToolContent>& out) {
    if (e.type() != Type::ARRAY) return false;
    simdjson::dom::array blocks = e.get_array().value_unsafe();
    out.reserve(blocks.size());
    for (auto x : blocks) {
        Block b;
        if (!readBlock(x, b)) {
            // Blocks already added are dropped too, so the caller can go on to try the content as
            // a {"text"} object without keeping half a list.
            out = {};
            return false;
        }
        // Each text is made from its view in one go: assigning into an empty string takes the slower,
        // general replace path.
        if (b.type && detail::isWord(*b.type, "diff")) {
            // A diff without its new text is skipped, but the list still counts as readable. The
            // result can therefore hold fewer blocks than the wire did, or none, and still be a
            // success.
            if (!b.newText) continue;
            auto& d = out.emplace_back().value.emplace<AcpToolContent::Diff>();
            if (b.path) d.path = std::string(*b.path);
            if (b.oldText) d.oldText.emplace(*b.oldText);
            d.newText = std::string(*b.newText);
        } else if (b.type && detail::isWord(*b.type, "terminal")) {
            if (b.terminalId)
                out.emplace_back().value.emplace<AcpToolContent::Terminal>().terminalId = std::string(*b.terminalId);
        } else if (b.contentText) {
            // Any other type, or no type, is taken as text when its content has some. Because the
            // type is tested first, a diff or terminal that also carries content never ends up
            // here.
            out.emplace_back().value.emplace<AcpToolContent::Text>(std::string(*b.contentText));
        }
    }
    return true;
}

// command and cmd are two spellings of one thing, and so are filePath and path; both are kept here
// and read() picks between them.
struct Input {
    std::optional<std::string_view> command, cmd, filePath, path, query, url, pattern, skill, description;
};

// On false, some slots may already be filled, so the caller must ignore `in` altogether; read()
// does so through hasInput.
bool readInput(const Element& e, Input& in) {
    if (e.type() != Type::OBJECT) return false;
    simdjson::dom::object members = e.get_object().value_unsafe();
    for (auto field : members) {
        std::string_view key = field.key;
        std::optional<std::string_view>* slot = nullptr;
        switch (key.size()) {
        case 3:
            if (detail::isWord(key, "cmd")) slot = &in.cmd;
            else if (detail::isWord(key, "url")) slot = &in.url;
            break;
        case 4:
            if (detail::isWord(key, "path")) slot = &in.path;
            break;
        case 5:
            if (detail::isWord(key, "query")) slot = &in.query;
            else if (detail::isWord(key, "skill")) slot = &in.skill;
            break;
        case 7:
            if (detail::isWord(key, "command")) slot = &in.command;
            else if (detail::isWord(key, "pattern")) slot = &in.pattern;
            break;
        case 9:
            if (detail::isWord(key, "file_path")) slot = &in.filePath;
            break;
        case 11:
            if (detail::isWord(key, "description")) slot = &in.description;
            break;
        default: break;
        }
        // Keys outside the switch leave `slot` null, so unknown input of any type is passed over
        // without spoiling the rest.
        if (!slot || slot->has_value() || isNull(field.value)) continue;
        *slot = textOf(field.value);
        if (!*slot) return false;
    }
    return true;
}

bool endsWith(std::string_view s, std::string_view tail) {
    // The size test guards the subtraction, which would wrap round for a text shorter than the
    // tail.
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

void copyOut(const std::optional<std::string_view>& from, std::optional<std::string>& to) {
    // Without a value, `to` is left as it was.
    if (from) to.emplace(*from);
}

// The wire keys of an update, in the order of its key table.
struct AcpKey {
    // Each number is both the place of the word in keys() and the bit used by bits(). A key has to
    // be added at the same place in both lists, with kKeyCount kept last, or fields would be read
    // from the wrong keys.
    enum Key : size_t {
        kSessionUpdate, kMessageId, kFresh, kContent, kToolCallId, kName, kTitle, kKind, kStatus, kLocations,
        kRawInput, kRawOutput, kOutput, kEntries, kUsed, kSize, kSeverity, kDescription, kRequestId, kOptions,
        kOptionId, kCard, kAt, kBackground, kParentToolUseId, kPlain, kDetails, kAnswer, kApproved, kOutward,
        kApprovalId, kReason, kAuto, kAllowForChat, kInlineUntil, kScopes, kMeans, kLasts, kKeyCount
    };
};

const detail::KeyTable& keys() {
    static const detail::KeyTable table{
        "sessionUpdate", "messageId", "fresh", "content", "toolCallId", "name", "title", "kind", "status",
        "locations", "rawInput", "rawOutput", "output", "entries", "used", "size", "severity", "description",
        "requestId", "options", "optionId", "card", "at", "background", "parentToolUseId", "plain", "details",
        "answer", "approved", "outward", "approvalId", "reason", "auto", "allowForChat", "inlineUntil", "scopes",
        "means", "lasts"};
    return table;
}

using Slots = detail::FieldSlots<AcpKey::kKeyCount>;

constexpr uint64_t bits(std::initializer_list<AcpKey::Key> keys) {
    // One bit for each key: kName is 5 and kUsed is 14, so the two give 32 + 16384 = 16416. The
    // mask has room for 64 keys, and the table has 38.
    uint64_t mask = 0;
    for (AcpKey::Key k : keys) mask |= uint64_t(1) << k;
    return mask;
}
// The keys of the fields few kinds of update carry (but "auto", which also sets autoAllowed).
constexpr uint64_t kRareKeys = bits({
    AcpKey::kName,      AcpKey::kParentToolUseId, AcpKey::kOutput,      AcpKey::kBackground,  AcpKey::kUsed,
    AcpKey::kSize,      AcpKey::kSeverity,        AcpKey::kDescription, AcpKey::kRequestId,   AcpKey::kOptionId,
    AcpKey::kPlain,     AcpKey::kDetails,         AcpKey::kAnswer,      AcpKey::kApproved,    AcpKey::kApprovalId,
    AcpKey::kReason,    AcpKey::kCard,            AcpKey::kInlineUntil, AcpKey::kScopes,      AcpKey::kMeans,
    AcpKey::kLasts,     AcpKey::kEntries,         AcpKey::kOptions});

// A missing key and a value that isn't text look the same to the caller.
std::optional<std::string_view> textAt(const Slots& f, AcpKey::Key k) {
    const Element* e = f.element(k);
    return e ? textOf(*e) : std::nullopt;
}

// For texts where an empty one should count as not sent, as with "plain" and "details".
std::optional<std::string_view> nonEmptyTextAt(const Slots& f, AcpKey::Key k) {
    auto s = textAt(f, k);
    if (s && s->empty()) return std::nullopt;
    return s;
}

std::optional<bool> booleanAt(const Slots& f, AcpKey::Key k) {
    const Element* e = f.element(k);
    if (!e || e->type() != Type::BOOL) return std::nullopt;
    return e->get_bool().value_unsafe();
}

std::optional<int64_t> integerAt(const Slots& f, AcpKey::Key k) {
    const auto& v = f[k];
    if (!v) return std::nullopt;
    return v->integer();
}

// A time that may be missing or bad, by the general forms only.
std::optional<platform::Date> lenientTimeAt(const Slots& f, AcpKey::Key k) {
    // Missing, not text and unparsable all give no time, so a bad time never stops the update from
    // being read.
    auto s = textAt(f, k);
    if (!s) return std::nullopt;
    if (auto d = platform::iso8601::withFraction(*s)) return d;
    return platform::iso8601::withoutFraction(*s);
}

// "locations": the paths of its entries; an unreadable list counts as empty.
void locationPaths(const Element* e, std::vector<std::string>& paths) {
    if (!e || e->type() != Type::ARRAY) return;
    simdjson::dom::array list = e->get_array().value_unsafe();
    paths.reserve(list.size());
    for (auto x : list) {
        std::optional<std::string_view> p;
        // An entry that isn't an object, or whose path isn't text, empties the whole list; an
        // entry with no path is merely skipped.
        if (x.type() != Type::OBJECT || !shapeText(x.get_object().value_unsafe(), "path", p)) {
            paths = {};
            return;
        }
        if (p) paths.emplace_back(*p);
    }
}

}  // namespace

AcpUpdate AcpUpdate::read(const Obj& o) {
    const Slots f(o, keys());
    AcpUpdate u;
    // The one field an update can't do without. It is read first because the handling of board
    // lines and content below depends on it.
    u.sessionUpdate_ = f.required<std::string>(AcpKey::kSessionUpdate, "sessionUpdate");
    copyOut(textAt(f, AcpKey::kMessageId), u.messageId_);
    u.fresh_ = booleanAt(f, AcpKey::kFresh).value_or(false);
    copyOut(textAt(f, AcpKey::kToolCallId), u.toolCallId_);
    copyOut(textAt(f, AcpKey::kTitle), u.title_);
    copyOut(textAt(f, AcpKey::kKind), u.kind_);
    copyOut(textAt(f, AcpKey::kStatus), u.status_);
    u.outward_ = booleanAt(f, AcpKey::kOutward).value_or(false);
    u.allowForChat_ = booleanAt(f, AcpKey::kAllowForChat).value_or(false);
    // Only the exit code is kept from the raw output, and toJson writes back just that.
    if (const Element* v = f.element(AcpKey::kRawOutput); v && v->is_object()) {
        auto e = v->get_object().value_unsafe().at_key("exit_code");
        if (!e.error() && !isNull(e.value_unsafe())) u.exitCode_ = Val(e.value_unsafe(), {}).integer();
    }
    u.at_ = lenientTimeAt(f, AcpKey::kAt);

    // The rest of the fields are rare: each is set only when the update has it, and most updates have
    // none of their keys.
    auto rareText = [&](std::optional<std::string_view> s, std::optional<std::string> Rare::*field) {
        // edit() is reached only with a value in hand, so a key that is present but unreadable
        // leaves the rare part alone.
        if (s) (u.rare_.edit().*field).emplace(*s);
    };
    auto rareValue = [&]<class T>(std::optional<T> v, std::optional<T> Rare::*field) {
        if (v) u.rare_.edit().*field = std::move(v);
    };
    // One mask test spares most updates all the lookups below. A new rare field needs its key in
    // kRareKeys too, or it is lost whenever no other rare key is present.
    if (f.anyOf(kRareKeys)) {
        rareText(textAt(f, AcpKey::kName), &Rare::name);
        rareText(textAt(f, AcpKey::kParentToolUseId), &Rare::parentToolUseId);
        rareText(textAt(f, AcpKey::kOutput), &Rare::output);
        rareText(textAt(f, AcpKey::kBackground), &Rare::background);
        rareValue(integerAt(f, AcpKey::kUsed), &Rare::used);
        rareValue(integerAt(f, AcpKey::kSize), &Rare::size);
        rareText(textAt(f, AcpKey::kSeverity), &Rare::severity);
        // The wire's "description" is held as `details`, while the wire's "details" is held as
        // `technical` below; toJson crosses them back the same way.
        rareText(textAt(f, AcpKey::kDescription), &Rare::details);
        rareText(textAt(f, AcpKey::kRequestId), &Rare::requestId);
        rareText(textAt(f, AcpKey::kOptionId), &Rare::optionId);
        rareText(nonEmptyTextAt(f, AcpKey::kPlain), &Rare::plain);
        rareText(nonEmptyTextAt(f, AcpKey::kDetails), &Rare::technical);
        rareText(textAt(f, AcpKey::kAnswer), &Rare::answer);
        rareValue(booleanAt(f, AcpKey::kApproved), &Rare::approved);
        rareText(textAt(f, AcpKey::kApprovalId), &Rare::approvalId);
        rareText(textAt(f, AcpKey::kReason), &Rare::reason);
        rareValue(f.lenient<AcpToolCard>(AcpKey::kCard), &Rare::card);
        rareValue(lenientTimeAt(f, AcpKey::kInlineUntil), &Rare::inlineUntil);

        // An empty list of scopes is kept and written back as an empty list. For means, lasts,
        // entries and options, empty counts as absent.
        rareValue(f.lenient<std::vector<ApprovalScope>>(AcpKey::kScopes), &Rare::scopes);
        if (auto means = f.lenient<ApprovalMeans>(AcpKey::kMeans); means && !means->isEmpty())
            rareValue(std::move(means), &Rare::means);
        if (auto lasts = f.lenient<std::map<std::string, std::string>>(AcpKey::kLasts); lasts && !lasts->empty())
            rareValue(std::move(lasts), &Rare::lasts);

        if (auto entries = f.lenient<std::vector<AcpPlanEntry>>(AcpKey::kEntries); entries && !entries->empty())
            u.rare_.edit().entries = std::move(*entries);
        if (auto choices = f.lenient<std::vector<AskChoice>>(AcpKey::kOptions); choices && !choices->empty())
            u.rare_.edit().choices = std::move(*choices);
    }

    // Being present is what counts: any value but null sets the flag. An object with a text "name"
    // also gives the category, and a name of the wrong type loses only the category.
    if (const Element* v = f.element(AcpKey::kAuto); v && !isNull(*v)) {
        u.autoAllowed_ = true;
        std::optional<std::string_view> name;
        if (v->is_object() && shapeText(v->get_object().value_unsafe(), "name", name))
            rareText(name, &Rare::automaticApprovalCategory);
    }

    if (u.sessionUpdate_ == "_board") {
        try {
            // The board line's fields lie beside "sessionUpdate" rather than in an object of their
            // own, so the whole update is handed over; toJson likewise writes them into the outer
            // object.
            rareValue(std::optional<AcpBoardLine>(AcpBoardLine::read(o)), &Rare::boardLine);
        } catch (const platform::json::DecodeFailure&) {
            // a board update without a readable line still reads
        }
    }

    if (const Element* content = f.element(AcpKey::kContent); content && !isNull(*content)) {
        // The shape to expect follows from the name: "agent_message_chunk" with {"text": "Hi"}
        // sets text_ to "Hi".
        const bool chunk = endsWith(u.sessionUpdate_, "_chunk");
        std::optional<std::string_view> t;
        if (chunk && readTextShape(*content, t)) {
            copyOut(t, u.text_);
        } else if (!readBlocks(*content, u.toolContent_)) {
            t.reset();
            if (!chunk && readTextShape(*content, t)) copyOut(t, u.text_);
        }
    }

    Input input;
    bool hasInput = false;
    if (const Element* v = f.element(AcpKey::kRawInput); v && !isNull(*v)) hasInput = readInput(*v, input);
    if (hasInput) {
        // "command" wins over "cmd", and toJson writes whichever was taken as "command".
        copyOut(input.command ? input.command : input.cmd, u.command_);
        rareText(input.query, &Rare::query);
        rareText(input.url, &Rare::url);
        rareText(input.pattern, &Rare::pattern);
        rareText(input.skill, &Rare::skill);
        copyOut(input.description, u.rawDescription_);
    }
    locationPaths(f.element(AcpKey::kLocations), u.paths_);
    // Runs after the locations are read, so it also steps in when that list was unreadable. At
    // most one path is taken, with "file_path" before "path".
    if (u.paths_.empty() && hasInput) {
        if (input.filePath)
            u.paths_.emplace_back(*input.filePath);
        else if (input.path)
            u.paths_.emplace_back(*input.path);
    }

    return u;
}

// Writes what the update holds, not what was on the wire, in a fixed order of keys.
Ordered AcpUpdate::toJson() const {
    using platform::json::putOptional;
    Ordered out = Ordered::object();
    out["sessionUpdate"] = sessionUpdate_;
    putOptional(out, "messageId", messageId_);
    // Flags are written only when true, because read() takes a missing one as false.
    if (fresh_) out["fresh"] = true;
    putOptional(out, "toolCallId", toolCallId_);
    putOptional(out, "name", rare().name);
    putOptional(out, "title", title_);
    putOptional(out, "kind", kind_);
    putOptional(out, "status", status_);
    putOptional(out, "output", rare().output);
    if (rare().card) out["card"] = rare().card->toJson();
    if (at_) out["at"] = hubTimeText(*at_);
    putOptional(out, "background", rare().background);
    if (rare().boardLine) rare().boardLine->writeInto(out);
    if (!rare().entries.empty()) {
        Ordered list = Ordered::array();
        for (const auto& e : rare().entries) list.push_back(e.toJson());
        out["entries"] = std::move(list);
    }
    putOptional(out, "used", rare().used);
    putOptional(out, "size", rare().size);
    putOptional(out, "severity", rare().severity);
    putOptional(out, "description", rare().details);
    putOptional(out, "requestId", rare().requestId);
    if (!rare().choices.empty()) {
        Ordered list = Ordered::array();
        for (const auto& c : rare().choices) list.push_back(c.toJson());
        out["options"] = std::move(list);
    }
    putOptional(out, "optionId", rare().optionId);
    putOptional(out, "plain", rare().plain);
    putOptional(out, "details", rare().technical);
    putOptional(out, "answer", rare().answer);
    putOptional(out, "approved", rare().approved);
    if (outward_) out["outward"] = true;
    putOptional(out, "approvalId", rare().approvalId);
    putOptional(out, "reason", rare().reason);
    if (autoAllowed_) out["auto"] = true;
    if (allowForChat_) out["allowForChat"] = true;
    // Tested for presence and not for emptiness, so that an empty list survives being written and
    // read again.
    if (rare().scopes) {
        Ordered list = Ordered::array();
        for (auto s : *rare().scopes) list.push_back(rawValue(s));
        out["scopes"] = std::move(list);
    }
    if (rare().means) out["means"] = rare().means->toJson();
    if (rare().lasts && !rare().lasts->empty()) {
        Ordered m = Ordered::object();
        for (const auto& [k, v] : *rare().lasts) m[k] = v;
        out["lasts"] = std::move(m);
    }
    if (rare().inlineUntil) out["inlineUntil"] = hubTimeText(*rare().inlineUntil);
    if (exitCode_) out["rawOutput"] = Ordered{{"exit_code", *exitCode_}};
    // Text and blocks share the "content" key, so only one can be written, and text goes first.
    if (text_) {
        out["content"] = Ordered{{"text", *text_}};
    } else if (!toolContent_.empty()) {
        Ordered blocks = Ordered::array();
        for (const auto& c : toolContent_) {
            Ordered b = Ordered::object();
            // Each kind is written in the form readBlock takes apart, with a text block's words
            // one level down inside "content".
            if (auto t = std::get_if<AcpToolContent::Text>(&c.value)) {
                b["type"] = "content";
                b["content"] = Ordered{{"text", t->text}};
            } else if (auto d = std::get_if<AcpToolContent::Diff>(&c.value)) {
                b["type"] = "diff";
                b["path"] = d->path;
                putOptional(b, "oldText", d->oldText);
                b["newText"] = d->newText;
            } else if (auto term = std::get_if<AcpToolContent::Terminal>(&c.value)) {
                b["type"] = "terminal";
                b["terminalId"] = term->terminalId;
            }
            blocks.push_back(std::move(b));
        }
        out["content"] = std::move(blocks);
    }
    // The test keeps an empty "rawInput" object from being written.
    if (command_ || rare().query || rare().skill || rawDescription_) {
        Ordered in = Ordered::object();
        putOptional(in, "command", command_);
        putOptional(in, "query", rare().query);
        putOptional(in, "skill", rare().skill);
        putOptional(in, "description", rawDescription_);
        out["rawInput"] = std::move(in);
    }
    // A path that came from the tool's input is written here as well: {"file_path": "a.txt"} comes
    // back as "locations" with one entry whose path is "a.txt", which reads to the same paths.
    if (!paths_.empty()) {
        Ordered list = Ordered::array();
        for (const auto& p : paths_) list.push_back(Ordered{{"path", p}});
        out["locations"] = std::move(list);
    }
    return out;
}

}  // namespace velto::kit
