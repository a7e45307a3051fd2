/*
 * Reads a card from JSON and writes it back. `VeltoCard::read` decodes the plain fields and the
 * lists of chips and actions, whose own `read` functions turn style and tone words into enums;
 * `toJson` walks the same structure the other way. Optional fields that hold nothing are left out
 * of the output. The words in the paired raw-value functions must agree, or a written card could
 * not be read again.
 */
#include "VeltoKit/foundation/VeltoCard.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"

namespace velto::kit {

using platform::json::DecodeError;
using platform::json::Obj;
using platform::json::Ordered;

// The match is exact, case included. An unknown word gives none, and the caller decides whether
// that is an error.
std::optional<CardTone> cardToneFromRaw(std::string_view text) {
    if (text == "ok") return CardTone::ok;
    if (text == "warn") return CardTone::warn;
    if (text == "bad") return CardTone::bad;
    if (text == "info") return CardTone::info;
    return std::nullopt;
}

std::string rawValue(CardTone tone) {
    switch (tone) {
    case CardTone::ok: return "ok";
    case CardTone::warn: return "warn";
    case CardTone::bad: return "bad";
    case CardTone::info: return "info";
    }
    // Reached only by a value outside the enumerators. With no default in the switch, a compiler
    // can warn when a new tone lacks its word.
    return "info";
}

std::optional<VeltoCard::Action::Style> VeltoCard::Action::styleFromRaw(std::string_view text) {
    if (text == "primary") return Style::primary;
    if (text == "plain") return Style::plain;
    return std::nullopt;
}

std::string VeltoCard::Action::rawValue(Style style) { return style == Style::primary ? "primary" : "plain"; }

VeltoCard::Chip VeltoCard::Chip::read(const Obj& o) {
    Chip c{o.required<std::string>("text"), std::nullopt};
    // A missing or null tone leaves the chip without one, but a word that names no tone fails the
    // decoding instead of being dropped. A null tone is therefore absent when the chip is written
    // again.
    if (auto v = o.find("tone"); v && !v->isNull()) {
        std::string_view word = v->stringView();
        c.tone = cardToneFromRaw(word);
        if (!c.tone) v->fail(DecodeError::Kind::corrupted, "Not a card tone: " + std::string(word));
    }
    return c;
}

Ordered VeltoCard::Chip::toJson() const {
    Ordered out = Ordered::object();
    out["text"] = text;
    if (tone) out["tone"] = kit::rawValue(*tone);
    return out;
}

VeltoCard::Action VeltoCard::Action::read(const Obj& o) {
    Action a{o.required<std::string>("id"), o.required<std::string>("label"), std::nullopt};
    // The same rule as for a chip's tone: missing or null means no style, an unknown word is an
    // error.
    if (auto v = o.find("style"); v && !v->isNull()) {
        std::string_view word = v->stringView();
        a.style = styleFromRaw(word);
        if (!a.style) v->fail(DecodeError::Kind::corrupted, "Not a button style: " + std::string(word));
    }
    return a;
}

Ordered VeltoCard::Action::toJson() const {
    Ordered out = Ordered::object();
    out["id"] = id;
    out["label"] = label;
    // Inside Action the name finds the static member for styles, which hides the namespace's
    // function for tones.
    if (style) out["style"] = rawValue(*style);
    return out;
}

VeltoCard VeltoCard::read(const Obj& o) {
    VeltoCard c;
    c.kind = o.required<std::string>("kind");
    c.icon = o.required<std::string>("icon");
    c.title = o.required<std::string>("title");
    c.subject = o.optional<std::string>("subject");
    c.chips = o.optional<std::vector<Chip>>("chips");
    c.href = o.optional<std::string>("href");
    c.actions = o.optional<std::vector<Action>>("actions");
    return c;
}

Ordered VeltoCard::toJson() const {
    Ordered out = Ordered::object();
    out["kind"] = kind;
    out["icon"] = icon;
    out["title"] = title;
    platform::json::putOptional(out, "subject", subject);
    // An empty list is still written, as an empty array; only a list that is absent loses its key.
    // This keeps the two cases apart for the reader.
    if (chips) {
        Ordered list = Ordered::array();
        for (const auto& c : *chips) list.push_back(c.toJson());
        out["chips"] = std::move(list);
    }
    platform::json::putOptional(out, "href", href);
    if (actions) {
        Ordered list = Ordered::array();
        for (const auto& a : *actions) list.push_back(a.toJson());
        out["actions"] = std::move(list);
    }
    return out;
}

}  // namespace velto::kit
