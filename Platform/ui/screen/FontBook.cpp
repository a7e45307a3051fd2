#include "Platform/ui/screen/FontBook.h"

#include <cmath>
#include <imgui.h>

namespace velto::ui::screen {

namespace {

// Latin, general punctuation (the ellipsis, narrow spaces) and the symbol blocks the
// symbol table draws from.
const ImWchar textRanges[] = {0x0020, 0x024F, 0x2000, 0x206F, 0x2190, 0x21FF, 0x2300, 0x23FF,
                              0x25A0, 0x25FF, 0x2600, 0x26FF, 0x2700, 0x27BF, 0};
const ImWchar boldRanges[] = {0x0020, 0x024F, 0x2000, 0x206F, 0x2190, 0x21FF, 0};

const float pointSizes[] = {10, 11, 12, 13, 15, 17, 22, 26};

// DejaVu runs wide next to the platform's face; a slightly smaller size keeps lines as long.
constexpr float faceScale = 0.94f;

}  // namespace

std::filesystem::path FontBook::defaultFolder() { return "/usr/share/fonts/truetype/dejavu"; }

void FontBook::load(float scale, const std::filesystem::path& folder) {
    scale_ = scale;
    entries_.clear();
    ImGuiIO& io = ImGui::GetIO();
    auto add = [&](const char* file, float points, bool bold, bool mono, const ImWchar* ranges) {
        std::filesystem::path path = folder / file;
        ImFont* font = nullptr;
        if (std::filesystem::exists(path)) {
            ImFontConfig config;
            // Sideways oversampling sharpens small text on a 1x screen; at 2x it only doubles the atlas.
            config.OversampleH = scale >= 2 ? 1 : 2;
            config.OversampleV = 1;
            config.PixelSnapH = false;
            font = io.Fonts->AddFontFromFileTTF(path.c_str(), points * scale * faceScale, &config, ranges);
        }
        if (!font) {
            ImFontConfig config;
            config.SizePixels = points * scale * faceScale;
            font = io.Fonts->AddFontDefault(&config);
        }
        entries_.push_back(Entry{points, bold, mono, font});
    };
    // The body size first: it becomes ImGui's default font.
    add("DejaVuSans.ttf", 13, false, false, textRanges);
    for (float p : pointSizes) {
        if (p != 13) add("DejaVuSans.ttf", p, false, false, textRanges);
        add("DejaVuSans-Bold.ttf", p, true, false, boldRanges);
    }
    for (float p : {10.f, 11.f, 12.f, 13.f}) add("DejaVuSansMono.ttf", p, false, true, boldRanges);
}

FontChoice FontBook::choose(const Font& font, std::optional<Weight> weight) const {
    float points = font.pointSize();
    Weight w = weight ? *weight : font.effectiveWeight();
    bool bold = w == Weight::semibold || w == Weight::bold;
    bool mono = font.design == Design::monospaced;
    const Entry* best = nullptr;
    for (const Entry& e : entries_) {
        if (e.mono != mono || (!mono && e.bold != bold)) continue;
        if (!best || std::fabs(e.points - points) < std::fabs(best->points - points)) best = &e;
    }
    if (!best && !entries_.empty()) best = &entries_.front();
    return FontChoice{best ? best->font : nullptr, points * scale_ * faceScale};
}

}  // namespace velto::ui::screen
