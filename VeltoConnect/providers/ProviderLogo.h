#pragma once
// A provider's mark in a square: its own single-colour image, coloured in its brand colour, or a
// one-letter monogram on a rounded tile. Decoration only: hidden from accessibility.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/ui/Node.h"

namespace velto::connect {

// The application's own images: PNG files in the bundle's Resources folder, read once each.
class ImageBook {
public:
    explicit ImageBook(std::filesystem::path folder) : folder_(std::move(folder)) {}
    // The one over this program's bundle.
    static ImageBook& shared();

    // The image's pixels; none when it is missing or isn't a PNG this can read.
    std::shared_ptr<const ui::Pixels> image(const std::string& name);
    void setFolder(std::filesystem::path folder);

private:
    std::filesystem::path folder_;
    std::map<std::string, std::shared_ptr<const ui::Pixels>> loaded_;
};

// The image's shape (its alpha) in one opaque colour.
std::shared_ptr<const ui::Pixels> tinted(const ui::Pixels& image, std::uint32_t rgb);

struct ProviderLogo {
    static constexpr std::string_view viewName = "ProviderLogo";

    std::string id;
    std::optional<std::string> name;
    float size = 30;
    bool tile = true;
    ImageBook* images = nullptr;

    ui::Node body() const;
};

}  // namespace velto::connect
