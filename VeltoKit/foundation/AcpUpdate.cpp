#include "VeltoKit/foundation/AcpUpdate.h"

namespace velto::kit {

using platform::json::Obj;
using platform::json::Ordered;
using platform::json::Val;

namespace {

// Plain lookups that never throw: the update tolerates anything but its name.
std::optional<std::string> textAt(const Obj& o, std::string_view key) {
    auto v = o.find(key);
    if (!v || !v->isString()) return std::nullopt;
    return std::string(v->stringView());
}

std::optional<std::string> nonEmptyText(const Obj& o, std::string_view key) {
    auto s = textAt(o, key);
    if (s && s->empty()) return std::nullopt;
    return s;
}

std::optional<bool> boolean(const Obj& o, std::string_view key) {
    auto v = o.find(key);
    if (!v || !v->isBool()) return std::nullopt;
    return v->boolean();
}

std::optional<int64_t> integer(const Obj& o, std::string_view key) {
    auto v = o.find(key);
    if (!v) return std::nullopt;
    return v->integer();
}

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
};

bool readBlock(const Val& v, Block& b) {
    if (!v.isObject()) return false;
    Obj o = v.object();
    if (!shapeText(o, "type", b.type) || !shapeText(o, "path", b.path) || !shapeText(o, "oldText", b.oldText) ||
        !shapeText(o, "newText", b.newText) || !shapeText(o, "terminalId", b.terminalId))
        return false;
    if (auto c = o.find("content"); c && !c->isNull()) return readTextShape(*c, b.contentText);
    return true;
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
            if (b.newText) content.push_back(AcpToolContent::diff(b.path.value_or(""), std::move(b.oldText), std::move(*b.newText)));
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
    Obj o = v.object();
    return shapeText(o, "command", in.command) && shapeText(o, "cmd", in.cmd) && shapeText(o, "file_path", in.filePath) &&
           shapeText(o, "path", in.path) && shapeText(o, "query", in.query) && shapeText(o, "url", in.url) &&
           shapeText(o, "pattern", in.pattern) && shapeText(o, "skill", in.skill) &&
           shapeText(o, "description", in.description);
}

// The paths of "locations"; an unreadable list counts as empty.
std::vector<std::string> locationPaths(const Obj& o) {
    std::vector<std::string> paths;
    auto v = o.find("locations");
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

bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

AcpUpdate AcpUpdate::read(const Obj& o) {
    AcpUpdate u;
    u.sessionUpdate_ = o.required<std::string>("sessionUpdate");
    u.messageId_ = textAt(o, "messageId");
    u.fresh_ = boolean(o, "fresh").value_or(false);
    u.toolCallId_ = textAt(o, "toolCallId");
    u.name_ = textAt(o, "name");
    u.title_ = textAt(o, "title");
    u.kind_ = textAt(o, "kind");
    u.status_ = textAt(o, "status");
    u.parentToolUseId_ = textAt(o, "parentToolUseId");
    u.output_ = textAt(o, "output");
    u.background_ = textAt(o, "background");
    u.used_ = integer(o, "used");
    u.size_ = integer(o, "size");
    u.severity_ = textAt(o, "severity");
    u.details_ = textAt(o, "description");
    u.requestId_ = textAt(o, "requestId");
    u.optionId_ = textAt(o, "optionId");
    u.plain_ = nonEmptyText(o, "plain");
    u.technical_ = nonEmptyText(o, "details");
    u.answer_ = textAt(o, "answer");
    u.approved_ = boolean(o, "approved");
    u.outward_ = boolean(o, "outward").value_or(false);
    u.approvalId_ = textAt(o, "approvalId");
    u.reason_ = textAt(o, "reason");
    u.allowForChat_ = boolean(o, "allowForChat").value_or(false);

    if (auto v = o.find("rawOutput"); v && v->isObject()) {
        if (auto e = v->object().find("exit_code"); e && !e->isNull()) u.exitCode_ = e->integer();
    }
    u.card_ = o.lenient<AcpToolCard>("card");
    u.at_ = o.lenientTime("at");
    u.inlineUntil_ = o.lenientTime("inlineUntil");

    if (auto v = o.find("auto"); v && !v->isNull()) {
        u.autoAllowed_ = true;
        if (v->isObject()) {
            std::optional<std::string> name;
            if (shapeText(v->object(), "name", name)) u.automaticApprovalCategory_ = std::move(name);
        }
    }

    u.scopes_ = o.lenient<std::vector<ApprovalScope>>("scopes");
    u.means_ = o.lenient<ApprovalMeans>("means");
    if (u.means_ && u.means_->isEmpty()) u.means_.reset();
    u.lasts_ = o.lenient<std::map<std::string, std::string>>("lasts");
    if (u.lasts_ && u.lasts_->empty()) u.lasts_.reset();

    if (u.sessionUpdate_ == "_board") {
        try {
            u.boardLine_ = AcpBoardLine::read(o);
        } catch (const platform::json::DecodeFailure&) {
            // a board update without a readable line still reads
        }
    }

    if (auto content = o.find("content"); content && !content->isNull()) {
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
    if (auto v = o.find("rawInput"); v && !v->isNull()) hasInput = readInput(*v, input);
    if (hasInput) {
        u.command_ = input.command ? input.command : input.cmd;
        u.query_ = input.query;
        u.url_ = input.url;
        u.pattern_ = input.pattern;
        u.skill_ = input.skill;
        u.rawDescription_ = input.description;
    }
    u.paths_ = locationPaths(o);
    if (u.paths_.empty() && hasInput) {
        if (input.filePath)
            u.paths_.push_back(*input.filePath);
        else if (input.path)
            u.paths_.push_back(*input.path);
    }

    u.entries_ = o.lenient<std::vector<AcpPlanEntry>>("entries", {});
    u.choices_ = o.lenient<std::vector<AskChoice>>("options", {});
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
    if (at_) out["at"] = platform::iso8601::writeMillis(*at_);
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
    if (inlineUntil_) out["inlineUntil"] = platform::iso8601::writeMillis(*inlineUntil_);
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
