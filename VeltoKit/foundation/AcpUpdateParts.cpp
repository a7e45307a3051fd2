/*
 * Converts the smaller records of an update between JSON and structs, each with a read and a
 * toJson that use the same keys. Required keys make a whole record fail when missing, while
 * optional ones stay unset and are left out again on writing. Card arguments can be any JSON
 * value, so AcpToolCard::Value calls itself for nested lists and objects in both directions.
 */
#include "VeltoKit/foundation/AcpUpdateParts.h"

#include <memory>

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"

namespace velto::kit {

using platform::json::Obj;
using platform::json::Ordered;
using platform::json::Val;

AcpPlanEntry AcpPlanEntry::read(const Obj& o) {
    return AcpPlanEntry{o.required<std::string>("content"), o.required<std::string>("status")};
}

Ordered AcpPlanEntry::toJson() const {
    Ordered out = Ordered::object();
    out["content"] = content;
    out["status"] = status;
    return out;
}

AcpToolCard::Value AcpToolCard::Value::read(const Val& v) {
    // Tested before the other kinds, so that such a number is refused here and doesn't reach the
    // number branch below.
    if (v.isUnfitNumber()) v.wrongType("a JSON value");
    if (v.isNull()) return Value{nullptr};
    if (v.isString()) return Value{std::string(v.stringView())};
    if (v.isBool()) return Value{v.boolean()};
    // Numbers have a single alternative, double, so 3 and 3.0 are stored alike and compare equal.
    if (v.isNumber()) return Value{v.number()};
    if (v.isArray()) {
        Array out;
        v.array().forEach([&](const Val& x) { out.push_back(read(x)); });
        return Value{std::move(out)};
    }
    Object out;
    // A repeated key keeps its last value. The map sorts its keys, so {"b":1,"a":2} is written
    // back with "a" first.
    v.object().forEach([&](std::string_view k, const Val& x) { out.insert_or_assign(std::string(k), read(x)); });
    return Value{std::move(out)};
}

Ordered AcpToolCard::Value::toJson() const {
    // One overload per alternative. The exact match for bool keeps true from being written as the
    // number 1.
    struct Visit {
        Ordered operator()(const std::string& s) const { return s; }
        Ordered operator()(double d) const { return d; }
        Ordered operator()(bool b) const { return b; }
        Ordered operator()(const Array& a) const {
            Ordered out = Ordered::array();
            for (const auto& x : a) out.push_back(x.toJson());
            return out;
        }
        Ordered operator()(const Object& o) const {
            Ordered out = Ordered::object();
            for (const auto& [k, x] : o) out[k] = x.toJson();
            return out;
        }
        Ordered operator()(std::nullptr_t) const { return nullptr; }
    };
    return std::visit(Visit{}, value);
}

std::optional<std::string> AcpToolCard::Value::text() const {
    if (auto s = std::get_if<std::string>(&value)) return *s;
    if (auto b = std::get_if<bool>(&value)) return *b ? "On" : "Off";
    if (auto d = std::get_if<double>(&value)) {
        // ICU calls do nothing when handed a failed status, so it must start as success.
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(icu::Locale::getDefault(), status));
        // Without a formatter the number still shows, with six decimals: 0.5 becomes "0.500000".
        if (U_FAILURE(status) || !format) return std::to_string(*d);
        icu::UnicodeString shown;
        // In a US English locale 1234.5678 becomes "1,234.568": grouped and rounded, so the text
        // is for display and not for reading back.
        format->format(*d, shown);
        std::string out;
        shown.toUTF8String(out);
        return out;
    }
    return std::nullopt;
}

AcpToolCard AcpToolCard::read(const Obj& o) {
    return AcpToolCard{o.optional<std::string>("action"), o.optional<std::map<std::string, Value>>("args"),
                       o.optional<std::string>("why")};
}

Ordered AcpToolCard::toJson() const {
    Ordered out = Ordered::object();
    platform::json::putOptional(out, "action", action);
    // An empty map is still written as an empty object. Only absent arguments drop the key.
    if (args) {
        Ordered a = Ordered::object();
        for (const auto& [k, v] : *args) a[k] = v.toJson();
        out["args"] = std::move(a);
    }
    platform::json::putOptional(out, "why", why);
    return out;
}

AcpBoardLine AcpBoardLine::read(const Obj& o) {
    AcpBoardLine b;
    b.verb = o.required<std::string>("verb");
    b.what = o.required<std::string>("what");
    b.itemId = o.required<std::string>("itemId");
    b.project = o.optional<std::string>("project");
    b.title = o.required<std::string>("title");
    b.words = o.required<std::string>("words");
    b.state = o.optional<std::string>("state");
    b.ownerName = o.optional<std::string>("ownerName");
    return b;
}

// Adds to whatever `out` already holds, so the caller must not use keys such as "title" or "state"
// there for something else.
void AcpBoardLine::writeInto(Ordered& out) const {
    out["verb"] = verb;
    out["what"] = what;
    out["itemId"] = itemId;
    platform::json::putOptional(out, "project", project);
    out["title"] = title;
    out["words"] = words;
    platform::json::putOptional(out, "state", state);
    platform::json::putOptional(out, "ownerName", ownerName);
}

Ordered AcpBoardLine::toJson() const {
    Ordered out = Ordered::object();
    // Shares writeInto so that the standalone and the merged form can't drift apart.
    writeInto(out);
    return out;
}

}  // namespace velto::kit
