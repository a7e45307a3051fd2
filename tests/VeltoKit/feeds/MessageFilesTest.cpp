/*
 * Checks how a message's attachments are split into pictures, media, files and left-over ones, and
 * how a viewer opens on and pages through the pictures that have a local copy. Two small builders
 * make attachments and reduce lists to ids, so a table row can compare whole groups. The viewer
 * cases hand PictureViewer::open the message, the tapped id and a map from id to path; a viewer
 * comes back only when the tapped id has a page.
 */
#include <gtest/gtest.h>

#include "VeltoKit/feeds/MessageFiles.h"

namespace velto::kit {
namespace {

// With no kind given, the MIME type decides the group; a given kind overrides it. A note takes the
// attachment out of the three normal groups.
Attachment att(std::string id, std::string mime, std::optional<AttachmentKind> kind = std::nullopt,
               std::optional<std::string> note = std::nullopt) {
    Attachment a;
    a.id = std::move(id);
    a.mimeType = std::move(mime);
    a.kind = kind;
    a.note = std::move(note);
    return a;
}

std::vector<std::string> ids(const std::vector<Attachment>& list) {
    std::vector<std::string> out;
    for (const auto& a : list) out.push_back(a.id);
    return out;
}

using Ids = std::vector<std::string>;

TEST(MessageFiles, EveryAttachmentLandsInOneGroupInOrder) {
    struct Case {
        std::vector<Attachment> in;
        Ids pictures, media, files, left;
    };
    // In the first row "p" is a PNG but carries a note, so it ends in left. In the second, "zi" is
    // a zip marked as image and goes to pictures, while "m" is a PNG marked as audio and goes to
    // media.
    const Case cases[] = {
        {{att("p", "image/png", std::nullopt, "dropped"), att("d", "application/pdf"), att("s", "audio/mpeg")},
         {}, {"s"}, {"d"}, {"p"}},
        {{att("z", "application/zip"), att("zi", "application/zip", AttachmentKind::image), att("v", "video/mp4"),
          att("p2", "image/jpeg"), att("m", "image/png", AttachmentKind::audio)},
         {"zi", "p2"}, {"v", "m"}, {"z"}, {}},
        {{}, {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        const MessageFiles f(c.in);
        EXPECT_EQ(ids(f.pictures), c.pictures);
        EXPECT_EQ(ids(f.media), c.media);
        EXPECT_EQ(ids(f.files), c.files);
        EXPECT_EQ(ids(f.left), c.left);
        EXPECT_EQ(f.isEmpty(), c.in.empty());
    }
}

TEST(PictureViewer, OpensOnlyOnAKeptPictureWithACopy) {
    const std::vector<Attachment> message{att("A", "image/png"), att("B", "image/png"), att("C", "image/jpeg"),
                                          att("D", "application/pdf"), att("N", "image/png", std::nullopt, "gone")};
    // Each refused tap has its own reason: B has no copy, D has a copy but is a PDF, N has a copy
    // but also a note, and X is not in the message.
    const std::map<std::string, std::filesystem::path> files{
        {"A", "/tmp/a.png"}, {"C", "/tmp/c.jpg"}, {"D", "/tmp/d.pdf"}, {"N", "/tmp/n.png"}};
    struct Case {
        std::string tapped;
        std::optional<std::size_t> index;
    };
    // Indexes count pages, not attachments: C is third in the message, but B makes no page, so C
    // is at 1.
    const Case cases[] = {{"B", std::nullopt}, {"D", std::nullopt}, {"N", std::nullopt}, {"X", std::nullopt},
                          {"A", 0}, {"C", 1}};
    for (const auto& c : cases) {
        auto v = PictureViewer::open(message, c.tapped, files);
        ASSERT_EQ(v.has_value(), c.index.has_value()) << c.tapped;
        if (!v) continue;
        EXPECT_EQ(v->index(), *c.index);
        EXPECT_EQ(v->urls(), (std::vector<std::filesystem::path>{"/tmp/a.png", "/tmp/c.jpg"}));
    }
    auto v = PictureViewer::open(message, "C", files);
    EXPECT_EQ(v->position(), "2 of 2");
    EXPECT_EQ(v->current().id, "C");
}

TEST(PictureViewer, PagesWithinBothEndsAndShowsAFile) {
    const std::vector<Attachment> three{att("A", "image/png"), att("B", "image/png"), att("C", "image/png")};
    const std::map<std::string, std::filesystem::path> files{
        {"A", "/p/x.png"}, {"B", "/p/x.png"}, {"C", "/p/c.png"}};
    auto v = *PictureViewer::open(three, "A", files);
    EXPECT_FALSE(v.canGoBack());
    v.goBack();
    EXPECT_EQ(v.index(), 0u);
    v.goForward();
    v.goForward();
    EXPECT_EQ(v.position(), "3 of 3");
    EXPECT_FALSE(v.canGoForward());
    v.goForward();
    EXPECT_EQ(v.index(), 2u);
    // An unknown path leaves the page alone. The viewer stands on 2 here, so a fallback to the
    // first page would be noticed.
    v.show("/p/nowhere.png");
    EXPECT_EQ(v.index(), 2u);
    v.show("/p//c.png");  // another spelling is another address
    EXPECT_EQ(v.index(), 2u);
    v.show("/p/x.png");  // two pages share it: the first
    EXPECT_EQ(v.index(), 0u);

    // A single page has no position text, and paging either way leaves it at 0.
    auto one = *PictureViewer::open({att("A", "image/png")}, "A", files);
    EXPECT_EQ(one.position(), std::nullopt);
    EXPECT_FALSE(one.canGoBack() || one.canGoForward());
    one.goForward();
    one.goBack();
    EXPECT_EQ(one.index(), 0u);
}

TEST(PictureViewer, ARepeatedIdentifierMakesOnePageAtMost) {
    auto first = att("A", "image/png");
    auto second = att("A", "image/jpeg");
    second.name = "second";
    const std::map<std::string, std::filesystem::path> onlyA{{"A", "/a.png"}};
    auto v = *PictureViewer::open({first, second}, "A", onlyA);
    ASSERT_EQ(v.pages().size(), 1u);
    // The two attachments share an id but differ in type and name, so this equality tells which
    // one was kept.
    EXPECT_EQ(v.current().attachment, first);
    // The first is no picture with a copy (a note): the second repeats its identifier and makes no page.
    auto noted = att("A", "image/png", std::nullopt, "n");
    EXPECT_TRUE(PictureViewer::open({noted, second}, "A", onlyA).has_value()) << "a noted one takes no identifier";
    const std::map<std::string, std::filesystem::path> none{{"B", "/b.png"}};
    // B could make a page, but the tapped A has no copy, so nothing opens.
    EXPECT_EQ(PictureViewer::open({first, second, att("B", "image/png")}, "A", none), std::nullopt);
}

}  // namespace
}  // namespace velto::kit
