#pragma once
// A message's files in four groups, and a pager over its pictures that have a local copy. The local
// addresses are the caller's, kept and compared exactly, never opened here. Plain values; any thread.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "VeltoKit/foundation/Attachment.h"

namespace velto::kit {

struct MessageFiles {
    std::vector<Attachment> pictures;
    std::vector<Attachment> media;  // sound and video
    std::vector<Attachment> files;  // documents and anything else
    std::vector<Attachment> left;   // not kept, whatever their kind

    // Each attachment lands in exactly one group, in the message's order.
    explicit MessageFiles(const std::vector<Attachment>& attachments);
    MessageFiles() = default;

    bool isEmpty() const { return pictures.empty() && media.empty() && files.empty() && left.empty(); }
    bool operator==(const MessageFiles&) const = default;
};

class PictureViewer {
public:
    struct Page {
        std::string id;
        Attachment attachment;
        std::filesystem::path file;
        // Addresses compared exactly, as spelt.
        bool operator==(const Page& o) const {
            return id == o.id && attachment == o.attachment && file.native() == o.file.native();
        }
    };

    // None when the tapped attachment has no local copy or makes no page (not a kept picture, or not
    // among `pictures`). A repeated identifier makes no second page.
    static std::optional<PictureViewer> open(const std::vector<Attachment>& pictures, const std::string& tapped,
                                             const std::map<std::string, std::filesystem::path>& files);

    const std::vector<Page>& pages() const { return pages_; }
    std::size_t index() const { return index_; }
    const Page& current() const { return pages_[index_]; }
    std::vector<std::filesystem::path> urls() const;

    bool canGoBack() const { return index_ > 0; }
    bool canGoForward() const { return index_ + 1 < pages_.size(); }
    void goBack();
    void goForward();
    // The first page of that file; nothing changes when none has it.
    void show(const std::filesystem::path& file);
    // "3 of 5"; none with fewer than two pages.
    std::optional<std::string> position() const;

    bool operator==(const PictureViewer&) const = default;

private:
    PictureViewer(std::vector<Page> pages, std::size_t index) : pages_(std::move(pages)), index_(index) {}
    std::vector<Page> pages_;
    std::size_t index_ = 0;
};

}  // namespace velto::kit
