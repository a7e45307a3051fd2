#include "VeltoKit/foundation/AcpUpdate.h"

#include "VeltoKit/foundation/FieldSlots.h"

namespace velto::kit {

using platform::json::Obj;
using platform::json::Ordered;
using platform::json::Val;

namespace {


// A member of a wire shape: absent or null is fine, another type spoils the whole shape.
bool shapeText(const Obj& o, std::string_view key, std::optional<std::string>& out) {
    auto v = o.find(key);
    if (!v || v->isNull()) return true;
    if (!v->isString()) return false;
    out = std::string(v->stringView());
    return true;
}

// {"text"}: nothing when the value isn't an object or its text is of the wrong type.
bool readTextShape(const Val& v, std::optional<std::string>& out) {
    if (!v.isObject()) return false;
    return shapeText(v.object(), "text", out);
}

struct Block {
    std::optional<std::string> type, path, oldText, newText, terminalId, contentText;
    bool hasContent = false;
};

// One pass over the block's members: a block list is most of a tool call's bytes.
bool readBlock(const Val& v, Block& b) {
    if (!v.isObject()) return false;
    bool ok = true;
    v.object().forEach([&](std::string_view key, const Val& x) {
        if (!ok) return;
        std::optional<std::string>* slot = nullptr;
        switch (key.size()) {
        case 4:
            if (key == "type") slot = &b.type;
            else if (key == "path") slot = &b.path;
            break;
        case 7:
            if (key == "newText") slot = &b.newText;
            else if (key == "oldText") slot = &b.oldText;
            else if (key == "content") {
                if (b.hasContent || x.isNull()) return;
                b.hasContent = true;
                ok = readTextShape(x, b.contentText);
                return;
            }
            break;
        case 10:
            if (key == "terminalId") slot = &b.terminalId;
            break;
        default: break;
        }
        if (!slot || slot->has_value() || x.isNull()) return;  // the first of a repeated key counts
        if (!x.isString()) {
            ok = false;
            return;
        }
        *slot = std::string(x.stringView());
    });
    return ok;
}

bool readBlocks(const Val& v, std::vector<AcpToolContent>& out) {
    if (!v.isArray()) return false;
    std::vector<AcpToolContent> content;
    bool ok = true;
    v.array().forEach([&](const Val& e) {
        if (!ok) return;
        Block b;
        if (!readBlock(e, b)) {
            ok = false;
            return;
        }
        if (b.type && *b.type == "diff") {
            if (b.newText) content.push_back(AcpToolContent::diff(std::move(b.path).value_or(""), std::move(b.oldText), std::move(*b.newText)));
        } else if (b.type && *b.type == "terminal") {
            if (b.terminalId) content.push_back(AcpToolContent::terminal(std::move(*b.terminalId)));
        } else if (b.contentText) {
            content.push_back(AcpToolContent::text(std::move(*b.contentText)));
        }
    });
    if (ok) out = std::move(content);
    return ok;
}

struct Input {
    std::optional<std::string> command, cmd, filePath, path, query, url, pattern, skill, description;
};

bool readInput(const Val& v, Input& in) {
    if (!v.isObject()) return false;
    bool ok = true;
    v.object().forEach([&](std::string_view key, const Val& x) {
        if (!ok) return;
        std::optional<std::string>* slot = key == "command"       ? &in.command
                                           : key == "cmd"         ? &in.cmd
                                           : key == "file_path"   ? &in.filePath
                                           : key == "path"        ? &in.path
                                           : key == "query"       ? &in.query
                                           : key == "url"         ? &in.url
                                           : key == "pattern"     ? &in.pattern
                                           : key == "skill"       ? &in.skill
                                           : key == "description" ? &in.description
                                                                  : nullptr;
        if (!slot || slot->has_value() || x.isNull()) return;
        if (!x.isString()) {
            ok = false;
            return;
        }
        *slot = std::string(x.stringView());
    });
    return ok;
}

bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

namespace {

// The wire keys of an update, in the order of its key table.
enum Key : size_t {
    kSessionUpdate, kMessageId, kFresh, kContent, kToolCallId, kName, kTitle, kKind, kStatus, kLocations,
    kRawInput, kRawOutput, kOutput, kEntries, kUsed, kSize, kSeverity, kDescription, kRequestId, kOptions,
    kOptionId, kCard, kAt, kBackground, kParentToolUseId, kPlain, kDetails, kAnswer, kApproved, kOutward,
    kApprovalId, kReason, kAuto, kAllowForChat, kInlineUntil, kScopes, kMeans, kLasts, kKeyCount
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

using Slots = detail::FieldSlots<kKeyCount>;

std::optional<std::string> textAt(const Slots& f, Key k) {
    const auto& v = f[k];
    if (!v || !v->isString()) return std::nullopt;
    return std::string(v->stringView());
}

std::optional<std::string> nonEmptyTextAt(const Slots& f, Key k) {
    auto s = textAt(f, k);
    if (s && s->empty()) return std::nullopt;
    return s;
}

std::optional<bool> booleanAt(const Slots& f, Key k) {
    const auto& v = f[k];
    if (!v || !v->isBool()) return std::nullopt;
    return v->boolean();
}

std::optional<int64_t> integerAt(const Slots& f, Key k) {
    const auto& v = f[k];
    if (!v) return std::nullopt;
    return v->integer();
}

// A time that may be missing or bad, by the general forms only.
std::optional<platform::Date> lenientTimeAt(const Slots& f, Key k) {
    const auto& v = f[k];
    if (!v || !v->isString()) return std::nullopt;
    std::string_view s = v->stringView();
    if (auto d = platform::iso8601::withFraction(s)) return d;
    return platform::iso8601::withoutFraction(s);
}

// "locations": the paths of its entries; an unreadable list counts as empty.
std::vector<std::string> locationPaths(const std::optional<Val>& v) {
    std::vector<std::string> paths;
    if (!v || !v->isArray()) return paths;
    bool ok = true;
    v->array().forEach([&](const Val& e) {
        if (!ok) return;
        if (!e.isObject()) {
            ok = false;
            return;
        }
        std::optional<std::string> p;
        if (!shapeText(e.object(), "path", p)) {
            ok = false;
            return;
        }
        if (p) paths.push_back(std::move(*p));
    });
    if (!ok) paths.clear();
    return paths;
}

}  // namespace

AcpUpdate AcpUpdate::read(const Obj& o) {
    const Slots f(o, keys());
    AcpUpdate u;
    u.sessionUpdate_ = f.required<std::string>(kSessionUpdate, "sessionUpdate");
    u.messageId_ = textAt(f, kMessageId);
    u.fresh_ = booleanAt(f, kFresh).value_or(false);
    u.toolCallId_ = textAt(f, kToolCallId);
    u.name_ = textAt(f, kName);
    u.title_ = textAt(f, kTitle);
    u.kind_ = textAt(f, kKind);
    u.status_ = textAt(f, kStatus);
    u.parentToolUseId_ = textAt(f, kParentToolUseId);
    u.output_ = textAt(f, kOutput);
    u.background_ = textAt(f, kBackground);
    u.used_ = integerAt(f, kUsed);
    u.size_ = integerAt(f, kSize);
    u.severity_ = textAt(f, kSeverity);
    u.details_ = textAt(f, kDescription);
    u.requestId_ = textAt(f, kRequestId);
    u.optionId_ = textAt(f, kOptionId);
    u.plain_ = nonEmptyTextAt(f, kPlain);
    u.technical_ = nonEmptyTextAt(f, kDetails);
    u.answer_ = textAt(f, kAnswer);
    u.approved_ = booleanAt(f, kApproved);
    u.outward_ = booleanAt(f, kOutward).value_or(false);
    u.approvalId_ = textAt(f, kApprovalId);
    u.reason_ = textAt(f, kReason);
    u.allowForChat_ = booleanAt(f, kAllowForChat).value_or(false);

    if (const auto& v = f[kRawOutput]; v && v->isObject()) {
        if (auto e = v->object().find("exit_code"); e && !e->isNull()) u.exitCode_ = e->integer();
    }
    u.card_ = f.lenient<AcpToolCard>(kCard);
    u.at_ = lenientTimeAt(f, kAt);
    u.inlineUntil_ = lenientTimeAt(f, kInlineUntil);

    if (const auto& v = f[kAuto]; v && !v->isNull()) {
        u.autoAllowed_ = true;
        if (v->isObject()) {
            std::optional<std::string> name;
            if (shapeText(v->object(), "name", name)) u.automaticApprovalCategory_ = std::move(name);
        }
    }

    u.scopes_ = f.lenient<std::vector<ApprovalScope>>(kScopes);
    u.means_ = f.lenient<ApprovalMeans>(kMeans);
    if (u.means_ && u.means_->isEmpty()) u.means_.reset();
    u.lasts_ = f.lenient<std::map<std::string, std::string>>(kLasts);
    if (u.lasts_ && u.lasts_->empty()) u.lasts_.reset();

    if (u.sessionUpdate_ == "_board") {
        try {
            u.boardLine_ = AcpBoardLine::read(o);
        } catch (const platform::json::DecodeFailure&) {
            // a board update without a readable line still reads
        }
    }

    if (const auto& content = f[kContent]; content && !content->isNull()) {
        const bool chunk = endsWith(u.sessionUpdate_, "_chunk");
        std::optional<std::string> t;
        if (chunk && readTextShape(*content, t)) {
            u.text_ = std::move(t);
        } else if (!readBlocks(*content, u.toolContent_)) {
            t.reset();
            if (!chunk && readTextShape(*content, t)) u.text_ = std::move(t);
        }
    }

    Input input;
    bool hasInput = false;
    if (const auto& v = f[kRawInput]; v && !v->isNull()) hasInput = readInput(*v, input);
    if (hasInput) {
        u.command_ = input.command ? input.command : input.cmd;
        u.query_ = input.query;
        u.url_ = input.url;
        u.pattern_ = input.pattern;
        u.skill_ = input.skill;
        u.rawDescription_ = input.description;
    }
    u.paths_ = locationPaths(f[kLocations]);
    if (u.paths_.empty() && hasInput) {
        if (input.filePath)
            u.paths_.push_back(*input.filePath);
        else if (input.path)
            u.paths_.push_back(*input.path);
    }

    u.entries_ = f.lenient<std::vector<AcpPlanEntry>>(kEntries).value_or(std::vector<AcpPlanEntry>{});
    u.choices_ = f.lenient<std::vector<AskChoice>>(kOptions).value_or(std::vector<AskChoice>{});
    return u;
}

Ordered AcpUpdate::toJson() const {
    using platform::json::putOptional;
    Ordered out = Ordered::object();
    out["sessionUpdate"] = sessionUpdate_;
    putOptional(out, "messageId", messageId_);
    if (fresh_) out["fresh"] = true;
    putOptional(out, "toolCallId", toolCallId_);
    putOptional(out, "name", name_);
    putOptional(out, "title", title_);
    putOptional(out, "kind", kind_);
    putOptional(out, "status", status_);
    putOptional(out, "output", output_);
    if (card_) out["card"] = card_->toJson();
    if (at_) out["at"] = hubTimeText(*at_);
    putOptional(out, "background", background_);
    if (boardLine_) boardLine_->writeInto(out);
    if (!entries_.empty()) {
        Ordered list = Ordered::array();
        for (const auto& e : entries_) list.push_back(e.toJson());
        out["entries"] = std::move(list);
    }
    putOptional(out, "used", used_);
    putOptional(out, "size", size_);
    putOptional(out, "severity", severity_);
    putOptional(out, "description", details_);
    putOptional(out, "requestId", requestId_);
    if (!choices_.empty()) {
        Ordered list = Ordered::array();
        for (const auto& c : choices_) list.push_back(c.toJson());
        out["options"] = std::move(list);
    }
    putOptional(out, "optionId", optionId_);
    putOptional(out, "plain", plain_);
    putOptional(out, "details", technical_);
    putOptional(out, "answer", answer_);
    putOptional(out, "approved", approved_);
    if (outward_) out["outward"] = true;
    putOptional(out, "approvalId", approvalId_);
    putOptional(out, "reason", reason_);
    if (autoAllowed_) out["auto"] = true;
    if (allowForChat_) out["allowForChat"] = true;
    if (scopes_) {
        Ordered list = Ordered::array();
        for (auto s : *scopes_) list.push_back(rawValue(s));
        out["scopes"] = std::move(list);
    }
    if (means_) out["means"] = means_->toJson();
    if (lasts_ && !lasts_->empty()) {
        Ordered m = Ordered::object();
        for (const auto& [k, v] : *lasts_) m[k] = v;
        out["lasts"] = std::move(m);
    }
    if (inlineUntil_) out["inlineUntil"] = hubTimeText(*inlineUntil_);
    if (exitCode_) out["rawOutput"] = Ordered{{"exit_code", *exitCode_}};
    if (text_) {
        out["content"] = Ordered{{"text", *text_}};
    } else if (!toolContent_.empty()) {
        Ordered blocks = Ordered::array();
        for (const auto& c : toolContent_) {
            Ordered b = Ordered::object();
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
    if (command_ || query_ || skill_ || rawDescription_) {
        Ordered in = Ordered::object();
        putOptional(in, "command", command_);
        putOptional(in, "query", query_);
        putOptional(in, "skill", skill_);
        putOptional(in, "description", rawDescription_);
        out["rawInput"] = std::move(in);
    }
    if (!paths_.empty()) {
        Ordered list = Ordered::array();
        for (const auto& p : paths_) list.push_back(Ordered{{"path", p}});
        out["locations"] = std::move(list);
    }
    return out;
}

}  // namespace velto::kit
