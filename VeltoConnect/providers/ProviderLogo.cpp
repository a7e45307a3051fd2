/*
 * Turns a provider's id into a square mark. The id gives an image name, the image book decodes
 * that PNG or hands back its earlier result, and the pixels are coloured; if a step yields no
 * picture, a monogram is drawn instead. The decoder library is opened on first use, so a computer
 * without it still shows a mark.
 */
#include "VeltoConnect/providers/ProviderLogo.h"

#include <stb/stb_image.h>

#include "Platform/foundation/BundleFacts.h"
#include "Platform/foundation/LazyLibrary.h"
#include "VeltoConnect/log/AppLog.h"
#include "VeltoKit/providers/ProviderLogoRules.h"

namespace velto::connect {

namespace {

// The logos show only inside the providers' fold, so their decoder is opened when the first is drawn.
#define VELTO_STB_CALLS(X) X(stbi_load) X(stbi_image_free)
VELTO_LAZY_CALLS(StbCalls, VELTO_STB_CALLS)

const StbCalls* stbCalls() {
    // The static local runs this once per process, so a failed load is logged once and not tried
    // again.
    static const StbCalls* const calls = [] {
        const StbCalls* found = platform::lazyCalls<StbCalls>("libstb.so.0");
        if (!found) appLog().error("Couldn't load the image library (libstb.so.0), so the providers show letters, not logos.");
        return found;
    }();
    return calls;
}

}  // namespace

ImageBook& ImageBook::shared() {
    static ImageBook book(platform::mainBundlePath() / "Contents" / "Resources");
    return book;
}

void ImageBook::setFolder(std::filesystem::path folder) {
    folder_ = std::move(folder);
    // The kept results belong to the old folder, and so do the names that weren't found in it.
    loaded_.clear();
}

std::shared_ptr<const ui::Pixels> ImageBook::image(const std::string& name) {
    if (auto it = loaded_.find(name); it != loaded_.end()) return it->second;
    std::shared_ptr<const ui::Pixels> pixels;
    const std::string path = (folder_ / (name + ".png")).string();
    int width = 0, height = 0, channels = 0;
    const StbCalls* stb = stbCalls();
    // Asking for 4 channels gives RGBA whatever the file holds, so a 32 by 32 image is copied as
    // 32 * 32 * 4 = 4096 bytes. The copy has to come before the decoder's buffer is freed.
    if (unsigned char* data = stb ? stb->stbi_load(path.c_str(), &width, &height, &channels, 4) : nullptr) {
        auto p = std::make_shared<ui::Pixels>();
        p->width = width;
        p->height = height;
        p->rgba.assign(data, data + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
        stb->stbi_image_free(data);
        pixels = std::move(p);
    }
    // A miss is kept too, as a null pointer, so a missing file isn't tried again at each drawing
    // until setFolder empties the book.
    loaded_[name] = pixels;
    return pixels;
}

std::shared_ptr<const ui::Pixels> tinted(const ui::Pixels& image, std::uint32_t rgb) {
    auto out = std::make_shared<ui::Pixels>(image);
    // The colour is packed as 0xRRGGBB: 0x336699 gives 0x33, 0x66 and 0x99. Alpha, the fourth
    // byte, stays as it is. The work is done on a copy because the book shares the original.
    for (std::size_t i = 0; i + 3 < out->rgba.size(); i += 4) {
        out->rgba[i] = static_cast<std::uint8_t>((rgb >> 16) & 0xff);
        out->rgba[i + 1] = static_cast<std::uint8_t>((rgb >> 8) & 0xff);
        out->rgba[i + 2] = static_cast<std::uint8_t>(rgb & 0xff);
    }
    return out;
}

ui::Node ProviderLogo::body() const {
    const float corner = 0.27f * size;
    auto tileShape = [corner] { return ui::RoundedRectangle(corner).fill(ui::Colour::quaternaryFill); };
    std::shared_ptr<const ui::Pixels> picture;
    // A mark without a brand colour is a template: it takes the appearance's primary colour.
    bool template_ = false;
    if (auto asset = kit::ProviderLogoRules::asset(id))
        if (auto raw = (images ? *images : ImageBook::shared()).image(*asset)) {
            auto brand = kit::ProviderLogoRules::brandColor().find(id);
            template_ = brand == kit::ProviderLogoRules::brandColor().end();
            picture = template_ ? raw : tinted(*raw, brand->second);
        }
    if (picture) {
        // At the default size of 30 the inset is 6 and the mark 18, so mark and padding fill 30
        // again. Without a tile the mark takes the whole square.
        const float inset = tile ? 0.2f * size : 0;
        ui::Node image = ui::Image(picture);
        if (template_) image = std::move(image).colour(ui::Colour::primary);
        ui::Node mark = std::move(image).frame(size - 2 * inset, size - 2 * inset).padding(inset);
        if (tile) mark = std::move(mark).background(tileShape());
        return std::move(mark).frame(size, size).accessibilityHidden();
    }
    // Without an image the monogram always stands on its tile.
    return ui::Text(kit::ProviderLogoRules::monogram(name, id))
        .font(ui::Font::system(0.45f * size, ui::Weight::semibold, ui::Design::rounded))
        .colour(ui::Colour::secondary)
        .frame(size, size)
        .background(tileShape())
        .accessibilityHidden();
}

}  // namespace velto::connect
