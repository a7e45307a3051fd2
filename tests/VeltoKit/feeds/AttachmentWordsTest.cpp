/*
 * Checks what an attachment is called and how it is described, from its MIME type, name, note and
 * size. The type gives a kind and, separately, a file ending. safe() reduces a given name to one
 * path component, and fileName() joins these, using the kind's word when no usable name is left.
 * The long cases check that cuts for length keep the text valid and keep the ending where it fits.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/foundation/Utf8.h"
#include "VeltoKit/feeds/AttachmentWords.h"
#include "fuzz/AttachmentsFuzzInput.h"
#include "tests/support/Fixtures.h"

namespace velto::kit {
namespace {

Attachment file(std::string mime, std::optional<std::string> name = std::nullopt,
                std::optional<AttachmentKind> kind = std::nullopt, std::optional<std::string> note = std::nullopt,
                std::optional<std::int64_t> size = std::nullopt) {
    Attachment a;
    a.id = "a1";
    a.mimeType = std::move(mime);
    a.name = std::move(name);
    a.kind = kind;
    a.note = std::move(note);
    a.size = size;
    return a;
}

// Here n counts pieces, not bytes: an e with a combining accent is one piece of 3 bytes.
std::string repeat(std::string_view piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

// Comparing the joined strings pins the order and number of kinds along with their words.
TEST(AttachmentKinds, InOrderWithTheirWordsAndTexts) {
    std::string words, texts;
    for (auto k : allAttachmentKinds) {
        words += std::string(titleWord(k)) + " ";
        texts += rawValue(k) + " ";
        EXPECT_EQ(attachmentKindFromRaw(rawValue(k)), k);
    }
    EXPECT_EQ(words, "Picture PDF Sound Video File ");
    EXPECT_EQ(texts, "image pdf audio video file ");
    EXPECT_EQ(attachmentKindFromRaw("Image"), std::nullopt) << "letter case counts";
}

// The first non-empty piece between semicolons is used, trimmed and in any letter case. The kind
// needs only a prefix such as image/, except that PDF must match in full, while the ending needs
// an exact known type. So image/jpe, or image/png with a line break, is still a picture but has no
// ending.
TEST(AttachmentKinds, FromMimeTypesAndTheirEndings) {
    struct Case {
        std::string mime;
        AttachmentKind kind;
        std::optional<std::string> ending;
    };
    const Case cases[] = {
        {"image/PNG; charset=binary", AttachmentKind::image, "png"},
        {"  IMAGE/PNG\t", AttachmentKind::image, "png"},
        {"\u00a0image/png\u00a0", AttachmentKind::image, "png"},  // no-break spaces are blanks
        {"image/png\n", AttachmentKind::image, std::nullopt},     // a line break isn't trimmed
        {";;image/jpeg;q=1", AttachmentKind::image, "jpg"},
        {"application/pdf; name=x", AttachmentKind::pdf, "pdf"},
        {"application/pdfx", AttachmentKind::file, std::nullopt},
        {"image", AttachmentKind::file, std::nullopt},
        {"", AttachmentKind::file, std::nullopt},
        {"audio/x-wav", AttachmentKind::audio, "wav"},
        {"audio/mp4", AttachmentKind::audio, "m4a"},
        {"video/mp4", AttachmentKind::video, "mp4"},
        {"video/QuickTime", AttachmentKind::video, "mov"},
        {"image/jpe", AttachmentKind::image, std::nullopt},
        {"image/svg+xml", AttachmentKind::image, "svg"},
        {"text/markdown", AttachmentKind::file, "md"},
        {"\xff\xfeimage/png", AttachmentKind::file, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(attachmentKind(c.mime), c.kind) << c.mime;
        EXPECT_EQ(BotFileNames::ending(c.mime), c.ending) << c.mime;
    }
    const std::string huge = "image/" + std::string(1 << 20, 'X');
    EXPECT_EQ(attachmentKind(huge), AttachmentKind::image);
    EXPECT_EQ(BotFileNames::ending(huge), std::nullopt);
}

// A stored kind wins over the MIME type. A note means the file wasn't kept, so it is no picture,
// though its kind stays image. A name is shown as it stands, even if blank, and a size of 0 or
// less adds nothing.
TEST(AttachmentFacts, KindKeptPictureTitleAndSizes) {
    struct Case {
        Attachment a;
        AttachmentKind kind;
        bool kept, picture;
        std::string detail;
    };
    const Case cases[] = {
        {file("image/png", std::nullopt, AttachmentKind::video), AttachmentKind::video, true, false, "Video"},
        {file("image/png"), AttachmentKind::image, true, true, "Picture"},
        {file("image/png", std::nullopt, std::nullopt, "too big"), AttachmentKind::image, false, false, "Picture"},
        {file("audio/mpeg", "   ", std::nullopt, std::nullopt, 0), AttachmentKind::audio, true, false, "   "},
        {file("audio/mpeg", std::nullopt, std::nullopt, std::nullopt, -5), AttachmentKind::audio, true, false, "Sound"},
        {file("application/pdf", "plan.pdf", std::nullopt, std::nullopt, 2000), AttachmentKind::pdf, true, false,
         "plan.pdf, 2 KB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fileKind(c.a), c.kind) << c.detail;
        EXPECT_EQ(isKept(c.a), c.kept) << c.detail;
        EXPECT_EQ(isPicture(c.a), c.picture) << c.detail;
        EXPECT_EQ(detailLine(c.a), c.detail);
    }
    struct Size {
        std::int64_t bytes;
        std::string words;
    };
    // Units are thousands: 1500 is 1.5 and rounds up to 2 KB, where units of 1024 would give 1.46
    // and so 1 KB.
    const Size sizes[] = {{999, "999 bytes"}, {1500, "2 KB"}, {2000, "2 KB"}, {INT64_MAX, "9.22 EB"}};
    for (const auto& s : sizes)
        EXPECT_EQ(sizeWords(file("text/plain", std::nullopt, std::nullopt, std::nullopt, s.bytes)), s.words) << s.bytes;
    EXPECT_EQ(sizeWords(file("text/plain")), std::nullopt);
}

// Both kinds of slash split the path and the last part is used. Colons, tabs and invisible marks
// are removed, not replaced, and leading dots go. The limit is 80 characters with the ending kept,
// so 76 letters and .txt. A 73-character ending would leave 7, yet 8 letters stay, which makes 81.
TEST(BotFileNames, SafeKeepsOneCleanComponent) {
    struct Case {
        std::string name;
        std::string safe;
    };
    const Case cases[] = {
        {"../../folder/cat.png", "cat.png"},
        {"a\\b\\cat.png", "cat.png"},
        {"C:\\x\\y.png", "y.png"},
        {"re:port.txt", "report.txt"},
        {"..hidden", "hidden"},
        {"...", ""},
        {"///", ""},
        {"   ", ""},
        {"::", ""},
        {"a\u200db.txt", "ab.txt"},                     // zero-width joiner
        {"invoice\u202egpj.exe", "invoicegpj.exe"},     // right-to-left override
        {"  \t tab\tbed .md ", "tabbed .md"},
        {"\xff\xfe.txt", "\uFFFD\uFFFD.txt"},
        {repeat("a", 96) + ".txt", repeat("a", 76) + ".txt"},
        {repeat("b", 100), repeat("b", 80)},
        {repeat("c", 100) + "." + repeat("e", 72), repeat("c", 8) + "." + repeat("e", 72)},
    };
    for (const auto& c : cases) EXPECT_EQ(BotFileNames::safe(c.name), c.safe) << c.name;
}

TEST(BotFileNames, LongNamesFitTheFileNameLimit) {
    // 300 letters with combining accents: 76 characters and the ending, 232 bytes.
    const std::string accents = BotFileNames::safe(repeat("e\u0301", 300) + ".txt");
    EXPECT_EQ(accents, repeat("e\u0301", 76) + ".txt");
    EXPECT_LE(accents.size(), 255u);
    // One character of 10,000 marks: cut inside it, between two scalars.
    const std::string huge = "a" + repeat("\u0301", 10000);
    // Each accent takes 2 bytes, so 1 + 250 + 4 for .png is exactly 255. Without an ending 127
    // accents fit, as 1 + 254 is 255 too.
    const std::string oneChar = BotFileNames::safe(huge + ".png");
    EXPECT_EQ(oneChar, "a" + repeat("\u0301", 125) + ".png");
    EXPECT_TRUE(platform::isValidUtf8(oneChar));
    // An ending of its own past the limit: the whole name is cut.
    const std::string endless = BotFileNames::safe("n." + repeat("e", 400));
    EXPECT_EQ(endless, "n." + repeat("e", 253));
    // A name of one 10 KB character without an ending.
    EXPECT_EQ(BotFileNames::safe(huge), "a" + repeat("\u0301", 127));
}

// Positions 0 and 1 add no number, and the position matters only when no name is usable. An ending
// in the name is kept even if the type has another. The closing dot of "file." is no ending, so
// .png is added after it.
TEST(AttachmentFileNames, NamedOrByKindWithTheTypesEnding) {
    struct Case {
        Attachment a;
        std::int64_t position;
        std::string name;
    };
    // Adding .png leaves 251 bytes for the name. 62 emoji of 4 bytes take 248 and a 63rd won't
    // fit, so it goes along with the letters after it.
    const std::string emoji = repeat("\U0001F600", 63) + "aaa";  // 255 bytes
    const Case cases[] = {
        {file("image/png"), 0, "Picture.png"},
        {file("image/png"), 1, "Picture.png"},
        {file("image/png"), 2, "Picture 2.png"},
        {file("application/zip"), 0, "File"},
        {file("application/zip"), 3, "File 3"},
        {file("text/markdown", "notes"), 5, "notes.md"},
        {file("text/markdown", "notes.txt"), 0, "notes.txt"},
        {file("image/png", "../.."), 2, "Picture 2.png"},
        {file("image/png", "::"), 0, "Picture.png"},
        {file("image/png", "file."), 0, "file..png"},
        {file("image/png", emoji), 0, repeat("\U0001F600", 62) + ".png"},
    };
    for (const auto& c : cases) {
        const std::string got = fileName(c.a, c.position);
        EXPECT_EQ(got, c.name) << c.a.name.value_or("(none)");
        EXPECT_LE(got.size(), 255u);
        EXPECT_EQ(got.find_first_of("/\\"), std::string::npos);
    }
}

TEST(AttachmentFixtures, EveryInputKeepsTheNamePromises) {
    test::replayFixtures("attachments", fuzz::runAttachmentsInput);
}

}  // namespace
}  // namespace velto::kit
