/*
 * Pins down the rules by which records are read from JSON, and what an error says when they fail.
 * Two small records drive most cases: a required or optional field can fail the whole record,
 * while a lenient one turns a bad value into none and a lenient list drops bad rows. Much of the
 * rest concerns numbers too large for 64 bits or a double, which count as values of the wrong type
 * and not as broken JSON. The last test covers escaping slashes on output.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"

using namespace velto::platform;
using json::DecodeError;

namespace {

// The smallest record with a required field, so one bad n makes a row or a nested value fail.
struct Inner {
    int64_t n;
    static Inner read(const json::Obj& o) { return Inner{o.required<int64_t>("n")}; }
};

struct Sample {
    std::string id;
    std::optional<std::string> title;
    std::optional<int64_t> count;
    std::vector<Inner> rows;
    std::optional<Date> at;
    std::optional<Date> seen;
    std::optional<Inner> inner;

    // Values are given in the order of the members, and a braced list is evaluated from left to
    // right, so id is read first and its failure is the one reported.
    static Sample read(const json::Obj& o) {
        return Sample{o.required<std::string>("id"), o.optional<std::string>("title"), o.lenient<int64_t>("count"),
                      o.lenientList<Inner>("rows"), o.optional<Date>("at"), o.lenientTime("seen"),
                      o.lenient<Inner>("inner")};
    }
};

TEST(JsonRules, RequiredOptionalLenientAndLenientList) {
    struct Case {
        const char* name;
        const char* json;
        bool ok;
        // The kind and path count just for cases with ok false; successful rows leave them empty.
        DecodeError::Kind kind;
        const char* path;
    } cases[] = {
        {"all present", R"({"id":"a","title":"t","count":3,"rows":[{"n":1}],"at":"2024-05-01T10:20:30Z"})", true, {}, ""},
        {"required missing", R"({"title":"t"})", false, DecodeError::Kind::missingKey, "id"},
        {"required null", R"({"id":null})", false, DecodeError::Kind::wrongType, "id"},
        {"required wrong type", R"({"id":5})", false, DecodeError::Kind::wrongType, "id"},
        {"optional null", R"({"id":"a","title":null})", true, {}, ""},
        {"optional wrong type fails", R"({"id":"a","title":7})", false, DecodeError::Kind::wrongType, "title"},
        {"lenient wrong type", R"({"id":"a","count":"many"})", true, {}, ""},
        {"lenient fraction", R"({"id":"a","count":2.5})", true, {}, ""},
        {"lenient nested failure", R"({"id":"a","inner":{"n":"x"}})", true, {}, ""},
        {"lenient list not a list", R"({"id":"a","rows":{"n":1}})", true, {}, ""},
        {"bad time", R"({"id":"a","at":"yesterday"})", false, DecodeError::Kind::corrupted, "at"},
        {"time as number", R"({"id":"a","at":12})", false, DecodeError::Kind::wrongType, "at"},
        {"not an object", R"([1,2])", false, DecodeError::Kind::wrongType, ""},
        {"not JSON", R"({"id":)", false, DecodeError::Kind::syntax, ""},
    };
    for (const auto& c : cases) {
        auto r = json::decode<Sample>(c.json);
        EXPECT_EQ(r.ok(), c.ok) << c.name;
        // The error is looked at only when the decode failed and was meant to. A wrong outcome is
        // already reported by the line above.
        if (!r.ok() && !c.ok) {
            EXPECT_EQ(r.error().kind, c.kind) << c.name << ": " << r.error().message();
            EXPECT_EQ(r.error().path, c.path) << c.name;
        }
    }
}

// A root the reader can't take fails before the reader runs, with the failure its read would have thrown.
TEST(JsonRules, ARootOfAnotherTypeFailsAsItsReadWould) {
    // A null message means that the document's root is of the right type for that reading, so the
    // decode is expected to succeed.
    const struct {
        const char* doc;
        const char* asRecord;  // as a record read from an object
        const char* asList;    // as a list
    } cases[] = {
        {"[]", "Expected an object but found an array instead.", nullptr},
        {"{\"id\":\"a\"}", nullptr, "Expected an array but found an object instead."},
        {"\"x\"", "Expected an object but found a text instead.", "Expected an array but found a text instead."},
        {"null", "Expected an object but found null instead.", "Expected an array but found null instead."},
        {"1e400", "Expected an object but found a number that doesn't fit instead.",
         "Expected an array but found a number that doesn't fit instead."},
    };
    // Its readers take a plain value, so the root's type is not settled before they run and the
    // failure comes from the read inside them. T is worked out from what the reader returns.
    const auto thrown = [](const char* doc, auto read) {
        using T = decltype(read(std::declval<const json::Val&>()));
        return json::decodeWith<T>(doc, read);
    };
    for (const auto& c : cases) {
        const auto record = json::decode<Sample>(c.doc);
        const auto throughObject = json::decodeWith<Sample>(c.doc, [](const json::Obj& o) { return Sample::read(o); });
        const auto recordThrown = thrown(c.doc, [](const json::Val& v) { return Sample::read(v.object()); });
        // The same document is read by type, through an object reader and through a plain value
        // reader. The three errors must be equal, so callers can't tell which way was taken.
        ASSERT_EQ(record.ok(), c.asRecord == nullptr) << c.doc;
        ASSERT_EQ(recordThrown.ok(), record.ok()) << c.doc;
        if (c.asRecord) {
            EXPECT_EQ(record.error(), (DecodeError{DecodeError::Kind::wrongType, "", c.asRecord})) << c.doc;
            EXPECT_EQ(throughObject.error(), record.error()) << c.doc;
            EXPECT_EQ(recordThrown.error(), record.error()) << c.doc;
        }
        const auto list = json::decode<std::vector<Inner>>(c.doc);
        // Calls the list reader directly on the root, to compare its own failure with the one
        // decode gives.
        const auto listThrown = thrown(c.doc, [](const json::Val& v) { return json::Decode<std::vector<Inner>>::read(v); });
        ASSERT_EQ(list.ok(), c.asList == nullptr) << c.doc;
        ASSERT_EQ(listThrown.ok(), list.ok()) << c.doc;
        if (c.asList) {
            EXPECT_EQ(list.error(), (DecodeError{DecodeError::Kind::wrongType, "", c.asList})) << c.doc;
            EXPECT_EQ(listThrown.error(), list.error()) << c.doc;
        }
    }
}

TEST(JsonRules, ValuesReadAsTheRulesSay) {
    auto r = json::decode<Sample>(
        R"({"id":"a","count":4.0,"rows":[{"n":1},{"n":"bad"},7,{"n":3}],"seen":"2024-05-01T10:20:30Z","extra":{"x":1}})");
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(r->count, 4);  // a whole number written with a fraction part
    // Of four rows, the one whose n is a text and the bare 7 are dropped, leaving 1 and 3 in their
    // order. The unknown key "extra" is ignored.
    ASSERT_EQ(r->rows.size(), 2u);
    EXPECT_EQ(r->rows[0].n, 1);
    EXPECT_EQ(r->rows[1].n, 3);
    EXPECT_TRUE(r->seen.has_value());
}

TEST(JsonRules, BadTimeMessageAndPath) {
    auto r = json::decode<std::vector<Sample>>(R"([{"id":"a"},{"id":"b","at":"2024-13-01T00:00:00Z"}])");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().description, "Not an ISO 8601 time: 2024-13-01T00:00:00Z");
    // The path counts list places from 0 and joins keys with a dot: the second record's "at" is
    // [1].at.
    EXPECT_EQ(r.error().path, "[1].at");
}

TEST(JsonRules, LenientTimeGivesNoneForAnythingButATime) {
    // A lenient time hides a wrong type and an unreadable text alike, whereas the optional "at"
    // reports them as two kinds of error.
    const char* values[] = {R"(12)", R"("")", R"("yesterday")", R"(null)", R"({"a":1})"};
    for (const char* v : values) {
        std::string doc = std::string(R"({"id":"a","seen":)") + v + "}";
        auto r = json::decode<Sample>(doc);
        ASSERT_TRUE(r.ok()) << doc;
        EXPECT_FALSE(r->seen.has_value()) << doc;
    }
    auto missing = json::decode<Sample>(R"({"id":"a"})");
    ASSERT_TRUE(missing.ok());
    EXPECT_FALSE(missing->seen.has_value());
}

TEST(JsonRules, DroppedRowsAreCounted) {
    const struct {
        const char* json;
        std::vector<int64_t> kept;
        size_t dropped;
    } cases[] = {
        {R"({"rows":[{"n":1},{},{"n":2},null]})", {1, 2}, 2},
        {R"({"rows":[7,"x",{"n":3},true,[{"n":4}],1e999,{"n":5}]})", {3, 5}, 5},
    };
    for (const auto& c : cases) {
        auto r = json::decodeWith<std::pair<std::vector<int64_t>, size_t>>(c.json, [](const json::Obj& o) {
            // The count is handed back through the pointer. In the second case 7, "x", true, the
            // inner list and 1e999 make five; the list is dropped whole, so its n of 4 is not
            // picked up.
            size_t dropped = 0;
            std::vector<int64_t> kept;
            for (const auto& row : o.lenientList<Inner>("rows", &dropped)) kept.push_back(row.n);
            return std::pair{kept, dropped};
        });
        ASSERT_TRUE(r.ok()) << c.json;
        EXPECT_EQ(r->first, c.kept) << c.json;
        EXPECT_EQ(r->second, c.dropped) << c.json;
    }
}

TEST(JsonRules, IntegersKeepTheirRange) {
    // 4294967296 is 2^32, which would become 0 if it were simply cut to 32 bits.
    EXPECT_FALSE(json::decode<int32_t>("4294967296").ok());
    // This is -(2^53 + 1), which a double can't hold, so the exact result shows that integers
    // don't pass through one.
    EXPECT_EQ(*json::decode<int64_t>("-9007199254740993"), -9007199254740993LL);
    // 2^64 - 1 fits an unsigned 64-bit integer but not a signed one.
    EXPECT_FALSE(json::decode<int64_t>("18446744073709551615").ok());
    EXPECT_FALSE(json::decode<int64_t>("1.5").ok());
    EXPECT_FALSE(json::decode<int64_t>("1e300").ok());
}

TEST(JsonRules, NestedDecodesDoNotDisturbTheOuterDocument) {
    // A reader that decodes JSON held inside a text, while the outer document is still being read.
    auto r = json::decodeWith<std::pair<int64_t, std::string>>(R"({"inner":"{\"n\":5}","after":"kept"})",
                                                                [](const json::Obj& o) {
                                                                    // The text is taken out as a string of its own
                                                                    // before the inner decode starts.
                                                                    auto text = o.required<std::string>("inner");
                                                                    auto inner = json::decode<Inner>(text);
                                                                    // Reading another outer key after the inner decode
                                                                    // is the point of the test: a shared parser state
                                                                    // would be overwritten by then.
                                                                    return std::pair{inner->n, o.required<std::string>("after")};
                                                                });
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->first, 5);
    EXPECT_EQ(r->second, "kept");
}

// Numbers past 64 bits or past a double's range are values that don't read; the document still reads.
TEST(JsonRules, NumbersThatDontFitAreValuesThatDontRead) {
    // The first is 2^64 and the third is one below the least int64. 1.8e308 lies just past the
    // largest double, 123456789e301 passes it through its digits, and the last has an exponent
    // that overflows an integer itself.
    const char* unfit[] = {"18446744073709551616", "99999999999999999999", "-9223372036854775809", "1e400", "-1e400",
                           "1.8e308", "123456789e301", "0.001e99999999999999999999"};
    for (const char* n : unfit) {
        SCOPED_TRACE(n);
        const std::string one = std::string(n);
        // lenient: none, and the rest of the record reads
        auto lenient = json::decode<Sample>(R"({"id":"a","count":)" + one + R"(,"rows":[{"n":1},{"n":)" + one + "}]}");
        ASSERT_TRUE(lenient.ok()) << lenient.error().message();
        EXPECT_FALSE(lenient->count.has_value());
        // The row holding the unfit number is dropped like any bad row, and the row with 1 stays.
        ASSERT_EQ(lenient->rows.size(), 1u);
        // required and optional: the record fails at that key, as for any value of the wrong type
        auto required = json::decode<Inner>(R"({"n":)" + one + "}");
        ASSERT_FALSE(required.ok());
        EXPECT_EQ(required.error().path, "n");
        EXPECT_EQ(required.error().description, "Expected a whole number but found a number that doesn't fit instead.");
        auto optional = json::decodeWith<std::optional<double>>(R"({"x":)" + one + "}",
                                                                [](const json::Obj& o) { return o.optional<double>("x"); });
        EXPECT_FALSE(optional.ok());
        // a text map around it fails as a whole, as a map with a number in it does
        auto map = json::decodeWith<std::map<std::string, std::string>>(
            R"({"input":{"a":"b","n":)" + one + "}}", [](const json::Obj& o) {
                // The map holds texts alone, so the number beside "a" spoils it and the given
                // empty default comes back, without the readable entry.
                return o.lenient<std::map<std::string, std::string>>("input", {});
            });
        ASSERT_TRUE(map.ok());
        EXPECT_TRUE(map->empty());
    }
}

TEST(JsonRules, TextsAndNullsBesideAnUnfitNumberReadAsThemselves) {
    // Digits and an n inside texts, escaped quotes and backslashes, and real nulls on either side.
    const std::string doc = R"({"a":"x\"1e400\\","b":null,"c":"n","d":1e400,"e":null,"f":[-1e400,null]})";
    auto r = json::decodeWith<std::string>(doc, [](const json::Obj& o) {
        std::string out = o.optional<std::string>("a").value_or("?") + "|" + o.optional<std::string>("c").value_or("?");
        // An unfit number must not answer as null, or a reader would take it for a value left out.
        for (const char* key : {"b", "d", "e"}) out += o.find(key)->isNull() ? "|null" : "|unfit";
        return out;
    });
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(*r, "x\"1e400\\|n|null|unfit|null");
}

// Only numbers outside texts are taken for ones that don't fit; a text's escaped quotes and backslashes
// don't end it early, and the document's own nulls keep their meaning.
TEST(JsonRules, NumbersThatDontFitInsideTextsStayText) {
    auto r = json::decode<Sample>(
        R"({"id":"a \"1e400\" \\","title":"n\\\"99999999999999999999","count":1e400,"inner":null,"rows":[{"n":-1e400},{"n":2}]})");
    ASSERT_TRUE(r.ok()) << r.error().message();
    // The escaped quotes stay in the text and the doubled backslash becomes one, so the text ends
    // at its true closing quote.
    EXPECT_EQ(r->id, R"(a "1e400" \)");
    EXPECT_EQ(r->title, R"(n\"99999999999999999999)");
    EXPECT_FALSE(r->count.has_value());
    EXPECT_FALSE(r->inner.has_value());
    // The row with -1e400 is dropped, which leaves the row with 2.
    ASSERT_EQ(r->rows.size(), 1u);
    EXPECT_EQ(r->rows[0].n, 2);
}

// Values passed through as they came can't hold a number that doesn't fit: such a value doesn't read,
// and its key's rule decides.
TEST(JsonRules, PassedThroughValuesWithANumberThatDoesntFitDontRead) {
    // The unfit number sits in a list, two objects deep, and as the value itself; the depth makes
    // no difference.
    for (const char* doc : {R"({"v":[1,1e400]})", R"({"v":{"a":{"b":-9223372036854775809}}})", R"({"v":1e400})"}) {
        auto lenient = json::decodeWith<bool>(doc, [](const json::Obj& o) { return o.lenient<nlohmann::json>("v").has_value(); });
        ASSERT_TRUE(lenient.ok()) << doc;
        EXPECT_FALSE(*lenient) << doc;
        auto required = json::decodeWith<nlohmann::ordered_json>(doc, [](const json::Obj& o) { return o.required<nlohmann::ordered_json>("v"); });
        ASSERT_FALSE(required.ok()) << doc;
        EXPECT_EQ(required.error().kind, DecodeError::Kind::wrongType) << doc;
        // The description names the number even where v is a list or an object, since that is what
        // stopped the value from being read.
        EXPECT_EQ(required.error().description, "Expected a JSON value but found a number that doesn't fit instead.") << doc;
    }
    auto kept = json::decode<nlohmann::json>(R"({"a":[1,null,"x"]})");
    ASSERT_TRUE(kept.ok());
    // An ordinary null passes through as null.
    EXPECT_EQ(*kept, nlohmann::json::parse(R"({"a":[1,null,"x"]})"));
}

TEST(JsonRules, NumbersThatFitAndRealNullsReadAsBefore) {
    // These sit at the edges of what fits. 1.7976931348623157e308 is the largest double, and
    // 18446744073709551615 is the largest unsigned 64-bit integer, which rounds to 2^64 as a
    // double.
    struct Case {
        const char* json;
        std::optional<double> value;
    } cases[] = {
        {"1e-400", 0.0},  // too small reads as zero
        {"1.7976931348623157e308", 1.7976931348623157e308},
        {"18446744073709551615", 18446744073709551615.0},
        {"-9223372036854775808", -9223372036854775808.0},
        {"null", std::nullopt},
    };
    for (const auto& c : cases) {
        // a number that doesn't fit elsewhere in the document must not change how this value reads
        const std::string doc = std::string(R"({"big":1e999,"s":"null 1e999 \"","x":)") + c.json + ",\"after\":null}";
        auto r = json::decodeWith<std::optional<double>>(doc, [](const json::Obj& o) {
            // The text holds null, 1e999 and an escaped quote, so a scan that lost track of where
            // texts end would miscount here.
            EXPECT_TRUE(o.need("s").isString());
            // A real null counts as no value, while an unfit number counts as one that is there
            // but can't be read.
            EXPECT_FALSE(o.hasValue("after"));
            EXPECT_TRUE(o.hasValue("big"));
            return o.optional<double>("x");
        });
        ASSERT_TRUE(r.ok()) << c.json << ": " << r.error().message();
        EXPECT_EQ(*r, c.value) << c.json;
    }
}

TEST(JsonRules, BadNumbersStillRefuseTheDocument) {
    // Most of these break the number grammar itself. "[1e400" and "[1e400,]" pair an unfit number
    // with a broken list, and tolerance for the number must not hide the broken list.
    for (const char* doc : {"[01]", "[1.]", "[-]", "[1e]", "[1e400", "[1e400,]", "[--1]"}) {
        auto r = json::decode<nlohmann::json>(doc);
        ASSERT_FALSE(r.ok()) << doc;
        EXPECT_EQ(r.error().kind, DecodeError::Kind::syntax) << doc;
    }
}

TEST(JsonRules, ARefusalNamesWhatTheParserFound) {
    const std::pair<const char*, simdjson::error_code> cases[] = {
        {"", simdjson::EMPTY}, {"tru", simdjson::T_ATOM_ERROR}, {"\"a", simdjson::UNCLOSED_STRING}, {"[1", simdjson::TAPE_ERROR}};
    for (const auto& [doc, error] : cases) {
        auto r = json::decode<nlohmann::json>(doc);
        ASSERT_FALSE(r.ok()) << doc;
        // The reason in brackets is taken from simdjson's own table, so the expectation follows
        // the library's wording.
        EXPECT_EQ(r.error().message(), std::string("The data isn't valid JSON (") + simdjson::error_message(error) + ").");
    }
}

TEST(JsonRules, UnfitNumbersBelongToTheirOwnDocument) {
    // The outer document holds an unfit number; an inner one read meanwhile holds real nulls only.
    auto r = json::decodeWith<std::pair<bool, bool>>(R"({"big":1e999,"inner":"{\"n\":null}"})", [](const json::Obj& o) {
        // The inner document has its null at "n" and no unfit number, so a record of unfit numbers
        // shared between the two could make this null look like a number.
        auto inner = json::decodeWith<bool>(o.required<std::string>("inner"),
                                            [](const json::Obj& i) { return i.find("n")->isNull(); });
        // "big" is asked about only after the inner decode, which must not have cleared what the
        // outer document knows of it.
        return std::pair{*inner, o.need("big").isNull()};
    });
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r->first);
    EXPECT_FALSE(r->second);
    // A later document on the same parser no longer has the unfit number.
    auto later = json::decodeWith<bool>(R"({"big":null})", [](const json::Obj& o) { return o.find("big")->isNull(); });
    // The same key now holds a real null, so anything left over from the first document would give
    // false.
    EXPECT_TRUE(*later);
}

TEST(JsonWrite, SlashesEscapedOnlyInsideTexts) {
    // The slash in the key is already escaped and stays as it is. In the value, the escaped quote
    // doesn't end the text, so the slash after it still gets its backslash.
    EXPECT_EQ(json::escapeSlashes(R"({"a":"x/y","b\/":"\"/"})"), R"({"a":"x\/y","b\/":"\"\/"})");
    json::Ordered j;
    j["z"] = 1;
    j["a"] = "p/q";
    // Keys come out in the order they were added, z before a, and the text is written without
    // spaces.
    EXPECT_EQ(json::escapeSlashes(json::text(j)), R"({"z":1,"a":"p\/q"})");
}

}  // namespace
