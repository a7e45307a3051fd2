/*
 * Sorts a message's attachments by kind and pages through its pictures. PictureViewer::open builds
 * the pages once and gives no viewer without a page to start on; afterwards the moves change
 * index_ alone and keep it below the page count, which current() relies on.
 */
#include "VeltoKit/feeds/MessageFiles.h"

#include <set>

#include "VeltoKit/feeds/AttachmentWords.h"

namespace velto::kit {

MessageFiles::MessageFiles(const std::vector<Attachment>& attachments) {
    for (const auto& a : attachments) {
        if (!isKept(a)) {
            left.push_back(a);
            continue;
        }
        // There is no default, so a new kind needs a case here or its attachments land in no
        // group.
        switch (fileKind(a)) {
        case AttachmentKind::image: pictures.push_back(a); break;
        case AttachmentKind::audio:
        case AttachmentKind::video: media.push_back(a); break;
        case AttachmentKind::pdf:
        case AttachmentKind::file: files.push_back(a); break;
        }
    }
}

std::optional<PictureViewer> PictureViewer::open(const std::vector<Attachment>& pictures, const std::string& tapped,
                                                 const std::map<std::string, std::filesystem::path>& files) {
    if (!files.contains(tapped)) return std::nullopt;
    std::vector<Page> pages;
    std::set<std::string> taken;
    for (const auto& a : pictures) {
        if (!isPicture(a)) continue;
        // Taken before the file is looked up: a repeat of a picture without a copy stays out too.
        if (!taken.insert(a.id).second) continue;
        auto file = files.find(a.id);
        if (file == files.end()) continue;
        pages.push_back(Page{a.id, a, file->second});
    }
    // The index counts pages, not pictures: with a, b and c where b has no local copy, tapping c
    // opens at index 1.
    for (std::size_t i = 0; i < pages.size(); ++i)
        if (pages[i].id == tapped) return PictureViewer(std::move(pages), i);
    return std::nullopt;
}

// In page order, so index() also points at the current picture in this list.
std::vector<std::filesystem::path> PictureViewer::urls() const {
    std::vector<std::filesystem::path> out;
    for (const auto& p : pages_) out.push_back(p.file);
    return out;
}

void PictureViewer::goBack() {
    // index_ is unsigned, so a step back from 0 would wrap to a huge value.
    if (canGoBack()) --index_;
}

void PictureViewer::goForward() {
    if (canGoForward()) ++index_;
}

void PictureViewer::show(const std::filesystem::path& file) {
    for (std::size_t i = 0; i < pages_.size(); ++i)
        // Compared as given: two spellings of one file are two addresses.
        if (pages_[i].file.native() == file.native()) {
            index_ = i;
            return;
        }
}

std::optional<std::string> PictureViewer::position() const {
    if (pages_.size() < 2) return std::nullopt;
    // index_ counts from 0, the words from 1: index 2 among five pages gives "3 of 5".
    return std::to_string(index_ + 1) + " of " + std::to_string(pages_.size());
}

}  // namespace velto::kit
