#include "Platform/foundation/PropertyList.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include <pugixml.hpp>
#include <unicode/utf8.h>

#include "Platform/foundation/AtomicFile.h"
#include "Platform/foundation/Date.h"
#include "Platform/foundation/Text.h"

namespace velto::platform {

PropertyList::PropertyList() : value_(Dictionary{}) {}
PropertyList::PropertyList(Value value) : value_(std::move(value)) {}

bool PropertyList::operator==(const PropertyList& other) const { return value_ == other.value_; }

const PropertyList* PropertyList::find(std::string_view key) const {
    const Dictionary* d = dictionary();
    if (!d) return nullptr;
    for (const Entry& e : *d)
        if (e.key == key) return &e.value;
    return nullptr;
}

std::optional<std::string> PropertyList::text(std::string_view key) const {
    const PropertyList* v = find(key);
    if (!v || !v->string()) return std::nullopt;
    return *v->string();
}

std::size_t PropertyList::depth() const {
    std::size_t inner = 0;
    if (const Array* a = array()) {
        for (const PropertyList& v : *a) inner = std::max(inner, v.depth());
        return inner + 1;
    }
    if (const Dictionary* d = dictionary()) {
        for (const Entry& e : *d) inner = std::max(inner, e.value.depth());
        return inner + 1;
    }
    return 0;
}

namespace {

struct Refused {
    std::string why;
};

[[noreturn]] void refuse(std::string why) { throw Refused{std::move(why)}; }

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Element children only; text between them must be blank.
std::vector<pugi::xml_node> elements(pugi::xml_node node) {
    std::vector<pugi::xml_node> out;
    for (pugi::xml_node child : node.children()) {
        switch (child.type()) {
            case pugi::node_element:
                out.push_back(child);
                break;
            case pugi::node_pcdata:
            case pugi::node_cdata:
                if (!trimAscii(child.value(), xmlWhitespace).empty())
                    refuse("there is text where <" + std::string(node.name()) + "> holds only values");
                break;
            default:
                break;
        }
    }
    return out;
}

// The text of a leaf element; an element inside it is refused.
std::string leafText(pugi::xml_node node) {
    std::string out;
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            out += child.value();
        else if (child.type() == pugi::node_element)
            refuse("<" + std::string(node.name()) + "> holds another element");
    }
    return out;
}

std::int64_t readInteger(std::string_view text) {
    std::string_view t = trimAscii(text, xmlWhitespace);
    bool negative = false;
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    int base = 10;
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        base = 16;
        t.remove_prefix(2);
    }
    std::uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), magnitude, base);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size())
        refuse("\"" + std::string(trimAscii(text, xmlWhitespace)) + "\" isn't an integer");
    if (negative) {
        if (magnitude > std::uint64_t(INT64_MAX) + 1) refuse("an integer is too small");
        return magnitude == std::uint64_t(INT64_MAX) + 1 ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > std::uint64_t(INT64_MAX)) refuse("an integer is too large");
    return static_cast<std::int64_t>(magnitude);
}

double readReal(std::string_view text) {
    std::string_view t = trimAscii(text, xmlWhitespace);
    double v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size())
        refuse("\"" + std::string(t) + "\" isn't a number");
    return v;
}

int base64Digit(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

std::string readData(std::string_view text) {
    std::string out;
    std::uint32_t bits = 0;
    int held = 0;
    bool padding = false;
    for (char c : text) {
        if (blank(c)) continue;
        if (c == '=') {
            padding = true;
            continue;
        }
        int d = base64Digit(c);
        if (d < 0 || padding) refuse("<data> isn't base64");
        bits = (bits << 6) | static_cast<std::uint32_t>(d);
        held += 6;
        if (held >= 8) {
            held -= 8;
            out.push_back(static_cast<char>((bits >> held) & 0xff));
        }
    }
    return out;
}

PropertyList readValue(pugi::xml_node node, std::size_t depth);

PropertyList readDictionary(pugi::xml_node node, std::size_t depth) {
    PropertyList::Dictionary out;
    // Where each key stands, so that a dictionary of many keys costs its size, not its square.
    std::unordered_map<std::string, std::size_t> places;
    auto children = elements(node);
    places.reserve(children.size() / 2);
    for (std::size_t i = 0; i < children.size(); i += 2) {
        if (std::string_view(children[i].name()) != "key") refuse("a <dict> value has no <key> before it");
        if (i + 1 >= children.size()) refuse("a <dict> key has no value after it");
        std::string key = leafText(children[i]);
        PropertyList value = readValue(children[i + 1], depth);
        auto [place, added] = places.try_emplace(key, out.size());
        if (added)
            out.push_back({std::move(key), std::move(value)});
        else
            out[place->second].value = std::move(value);
    }
    return PropertyList(std::move(out));
}

PropertyList readValue(pugi::xml_node node, std::size_t depth) {
    const std::string_view name = node.name();
    if (name == "dict" || name == "array") {
        if (depth + 1 > PropertyList::deepestNesting)
            refuse("it nests deeper than " + std::to_string(PropertyList::deepestNesting) + " levels");
        if (name == "dict") return readDictionary(node, depth + 1);
        PropertyList::Array out;
        for (pugi::xml_node child : elements(node)) out.push_back(readValue(child, depth + 1));
        return PropertyList(std::move(out));
    }
    if (name == "string") return PropertyList(leafText(node));
    if (name == "integer") return PropertyList(readInteger(leafText(node)));
    if (name == "real") return PropertyList(readReal(leafText(node)));
    if (name == "true" || name == "false") {
        if (!trimAscii(leafText(node), xmlWhitespace).empty()) refuse("<" + std::string(name) + "> isn't empty");
        return PropertyList(name == "true");
    }
    if (name == "date") {
        const std::string text = leafText(node);
        auto date = iso8601::withoutFraction(trimAscii(text, xmlWhitespace));
        if (!date) refuse("\"" + text + "\" isn't a date");
        return PropertyList(*date);
    }
    if (name == "data") return PropertyList(PropertyList::Data{readData(leafText(node))});
    refuse("<" + std::string(name) + "> isn't a property-list value");
}

// The value of the character reference that starts at `at` ("&#" then digits, or "&#x" then hex digits,
// and ";"), as the reader takes references; none when the reader leaves the text as written. Past
// U+10FFFF it stays just past it, where the reader's own number would wrap.
std::optional<std::uint32_t> referenceAt(std::string_view text, std::size_t at, std::size_t& end) {
    std::size_t i = at + 2;
    const bool hex = i < text.size() && text[i] == 'x';
    if (hex) ++i;
    const std::uint32_t base = hex ? 16 : 10;
    std::uint32_t value = 0;
    const std::size_t digits = i;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        std::uint32_t digit;
        if (c >= '0' && c <= '9') digit = std::uint32_t(c - '0');
        else if (hex && asciiLower(c) >= 'a' && asciiLower(c) <= 'f') digit = std::uint32_t(asciiLower(c) - 'a' + 10);
        else break;
        value = std::min<std::uint32_t>(value * base + digit, 0x110000);
    }
    end = i;
    if (i == digits || i == text.size() || text[i] != ';') return std::nullopt;
    return value;
}

// XML 1.0 has no place for the C0 controls but tab, line feed and carriage return, nor for U+FFFE and
// U+FFFF; the reader would take them into texts as they are.
bool xmlForbids(std::uint32_t c) { return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xfffe || c == 0xffff; }

std::string codePoint(std::uint32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

// Bytes written raw that a list read as UTF-8 may not hold: a sequence that isn't UTF-8 (which the reader
// would copy into a text as it is), or a character XML forbids.
std::optional<std::string> badBytes(std::string_view bytes) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(bytes.size(), INT32_MAX));
    for (std::int32_t i = 0; i < length;) {
        if (s[i] >= 0x20 && s[i] < 0x80) {
            ++i;
            continue;
        }
        const std::int32_t at = i;
        UChar32 c = 0;
        U8_NEXT(s, i, length, c);
        if (c < 0) return "it holds bytes that aren't UTF-8 at byte " + std::to_string(at) + ", which a list in UTF-8 may not";
        const auto point = static_cast<std::uint32_t>(c);
        if (xmlForbids(point)) return "it holds " + codePoint(point) + " at byte " + std::to_string(at) + ", which XML forbids";
    }
    return std::nullopt;
}

// A character reference in a text of the document that names no character a text may hold: the zero
// character, which the reader's texts end at (so "x&#0;y" would read as "x"), a surrogate or a point past
// U+10FFFF, which the reader would write as bytes that are no UTF-8 (or, past 32 bits, as another
// character), or a character XML forbids. Comments and CDATA sections hold no references.
std::optional<std::string> badReference(std::string_view bytes) {
    if (bytes.find("&#") == std::string_view::npos) return std::nullopt;
    pugi::xml_document written;
    if (!written.load_buffer(bytes.data(), bytes.size(), pugi::parse_default & ~pugi::parse_escapes, pugi::encoding_utf8))
        return std::nullopt;
    // Every node in document order, without a call per level.
    for (pugi::xml_node node = written.first_child(); node;) {
        if (node.type() == pugi::node_pcdata) {
            const std::string_view text = node.value();
            std::size_t end = 0;
            for (auto at = text.find("&#"); at != std::string_view::npos; at = text.find("&#", std::max(end, at + 2))) {
                const auto value = referenceAt(text, at, end);
                if (!value) continue;
                if (*value == 0) return "it holds a zero character, which no text may";
                if (xmlForbids(*value)) return "it holds a character reference to " + codePoint(*value) + ", which XML forbids";
                if (*value >= 0xd800 && *value <= 0xdfff) return "it holds a character reference to a surrogate, which no text may";
                if (*value > 0x10ffff) return "it holds a character reference past U+10FFFF, which no text may";
            }
        }
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && !node.next_sibling()) node = node.parent();
        if (node) node = node.next_sibling();
    }
    return std::nullopt;
}

}  // namespace

Result<PropertyList> readPropertyList(std::string_view bytes) {
    if (auto bad = badBytes(bytes)) return Error{"The property list can't be read: " + *bad + "."};
    pugi::xml_document doc;
    // No document type processing: only the predefined entities and character references are expanded.
    const pugi::xml_parse_result parsed =
        doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed)
        return Error{"The property list can't be read: it isn't well-formed XML (" + std::string(parsed.description()) +
                     " at byte " + std::to_string(parsed.offset) + ")."};
    try {
        if (auto bad = badReference(bytes)) refuse(std::move(*bad));
        pugi::xml_node top = doc.document_element();
        if (std::string_view(top.name()) != "plist") refuse("it has no <plist> element");
        auto values = elements(top);
        if (values.size() != 1) refuse("<plist> must hold exactly one value");
        return readValue(values.front(), 0);
    } catch (const Refused& r) {
        return Error{"The property list can't be read: " + r.why + "."};
    }
}

Result<PropertyList> readPropertyListFile(const std::filesystem::path& path) {
    auto bytes = readFile(path, PropertyList::largestFile);
    if (!bytes) return Error{"The property list " + path.filename().string() + " is missing or can't be read."};
    return readPropertyList(*bytes);
}

}  // namespace velto::platform
