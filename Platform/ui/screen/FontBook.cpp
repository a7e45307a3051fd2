#include "Platform/ui/screen/FontBook.h"

#include <pango/pangocairo.h>

#include <cmath>

#include "Platform/foundation/Sanitizers.h"
#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"

#if defined(VELTO_ADDRESS_SANITIZER)
// Fontconfig keeps the patterns it matched for the life of the process and frees them nowhere.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace velto::ui::screen {

namespace {

constexpr const char* textFamilies = "DejaVu Sans";
constexpr const char* monoFamilies = "DejaVu Sans Mono";
// Faces that hold the symbols the views name, before the text face's own look-alikes.
constexpr const char* symbolFamilyList = "DejaVu Sans, Symbola, Noto Sans Symbols 2, Noto Sans Symbols";

// DejaVu runs wide next to the platform's face; a slightly smaller size keeps lines as long.
constexpr float faceScale = 0.94f;

bool bound(float v) { return std::isfinite(v); }

PangoWeight pangoWeight(Weight w) {
    switch (w) {
        case Weight::regular: return PANGO_WEIGHT_NORMAL;
        case Weight::medium: return PANGO_WEIGHT_MEDIUM;
        case Weight::semibold: return PANGO_WEIGHT_SEMIBOLD;
        case Weight::bold: return PANGO_WEIGHT_BOLD;
    }
    return PANGO_WEIGHT_NORMAL;
}

PangoEllipsizeMode ellipsizing(Truncation t) {
    switch (t) {
        case Truncation::tail: return PANGO_ELLIPSIZE_END;
        case Truncation::middle: return PANGO_ELLIPSIZE_MIDDLE;
        case Truncation::head: return PANGO_ELLIPSIZE_START;
    }
    return PANGO_ELLIPSIZE_END;
}

// Cut on a character's edge.
std::string bounded(const std::string& text) {
    if (text.size() <= FontBook::longestText) return text;
    return text.substr(0, platform::cutAtCharacterEdge(text, FontBook::longestText)) + "\u2026";
}

// A text kept to one line shows its line breaks as spaces, each as many bytes as the break it stands for,
// so that places in the text stay where they were: a carriage return and line feed, or U+0085, as a
// no-break space, and U+2028 and U+2029 as a four-per-em space, as wide as a space.
std::string oneLine(std::string text) {
    const std::size_t n = text.size();
    for (std::size_t i = text.find_first_of("\n\v\f\r\xC2\xE2"); i < n; i = text.find_first_of("\n\v\f\r\xC2\xE2", i + 1)) {
        const char c = text[i];
        if (c == '\r' && i + 1 < n && text[i + 1] == '\n') {
            text.replace(i++, 2, "\u00A0");
        } else if (c == '\xC2') {
            if (i + 1 < n && text[i + 1] == '\x85') text[++i] = '\xA0';
        } else if (c == '\xE2') {
            if (i + 2 < n && text[i + 1] == '\x80' && (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
                text[i + 2] = '\x85';
                i += 2;
            }
        } else {
            text[i] = ' ';
        }
    }
    return text;
}

bool wordByte(char c) { return platform::isAsciiLetterOrDigit(c) || (static_cast<unsigned char>(c) & 0x80); }

// The letters of the word that runs back from before `at` (or on from after it).
std::size_t runBefore(const std::string& text, std::size_t at) {
    std::size_t n = 0;
    while (at > n && wordByte(text[at - n - 1])) ++n;
    return n;
}
std::size_t runAfter(const std::string& text, std::size_t at) {
    std::size_t n = 0;
    while (at + 1 + n < text.size() && wordByte(text[at + 1 + n])) ++n;
    return n;
}

// The layout's copy of a text that wraps keeps two kinds of breaks out, as type set by hand does: a time
// keeps "AM" or "PM" on its line (the texts have a plain space there where the platform's dates have a
// narrow no-break one), and a hyphen with fewer than three letters on a side ("Wi-Fi", "5-hour") holds
// its word together. Only for wrapping layouts, whose byte offsets nothing reads back.
std::string keptTogether(const std::string& text) {
    std::string out;
    std::size_t copied = 0;
    for (std::size_t at = text.find_first_of(" -"); at != std::string::npos; at = text.find_first_of(" -", at + 1)) {
        if (text[at] == ' ') {
            const bool afterDigit = at > 0 && text[at - 1] >= '0' && text[at - 1] <= '9';
            const bool marker = at + 2 < text.size() && (text[at + 1] == 'A' || text[at + 1] == 'P') && text[at + 2] == 'M';
            if (!afterDigit || !marker || runAfter(text, at) != 2) continue;
            out.append(text, copied, at - copied);
            out += "\u00A0";  // no-break space
            copied = at + 1;
        } else {
            const std::size_t before = runBefore(text, at), after = runAfter(text, at);
            if (before == 0 || after == 0 || (before >= 3 && after >= 3)) continue;
            out.append(text, copied, at + 1 - copied);
            out += "\u2060";  // word joiner
            copied = at + 1;
        }
    }
    if (copied == 0) return text;
    out.append(text, copied, std::string::npos);
    return out;
}

}  // namespace

void LayoutDeleter::operator()(PangoLayout* layout) const {
    if (layout) g_object_unref(layout);
}

FontBook::FontBook() {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    context_ = pango_font_map_create_context(map);
    // Points are the layout's units, and the same at every density: no hinting moves an advance.
    pango_cairo_context_set_resolution(context_, 72);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context_, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context_, FALSE);

    // A line of text is as tall as the style's size (as on the platform's compact utility panels).
    PangoFontDescription* probe = pango_font_description_from_string(textFamilies);
    pango_font_description_set_absolute_size(probe, 100 * PANGO_SCALE);
    PangoFontMetrics* metrics = pango_context_get_metrics(context_, probe, nullptr);
    if (metrics) {
        const int line = pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics);
        if (line > 0) emPerLine_ = 100.0f * PANGO_SCALE / static_cast<float>(line);
        pango_font_metrics_unref(metrics);
    }
    pango_font_description_free(probe);
}

FontBook::~FontBook() {
    if (context_) g_object_unref(context_);
}

const char* FontBook::symbolFamilies() { return symbolFamilyList; }

float FontBook::lineHeight(const Font& font) const { return font.pointSize() * faceScale; }

LayoutPtr FontBook::layout(const TextRun& run) const {
    LayoutPtr layout(pango_layout_new(context_));
    PangoFontDescription* desc = pango_font_description_from_string(run.font.design == Design::monospaced ? monoFamilies : textFamilies);
    Weight weight = run.weight ? *run.weight : run.font.effectiveWeight();
    pango_font_description_set_weight(desc, pangoWeight(weight));
    const float em = run.font.pointSize() * faceScale * emPerLine_ * run.shrink;
    pango_font_description_set_absolute_size(desc, std::max(1.0, static_cast<double>(em) * PANGO_SCALE));
    pango_layout_set_font_description(layout.get(), desc);
    pango_font_description_free(desc);

    PangoAttrList* attrs = pango_attr_list_new();
    if (run.tracking != 0) pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(static_cast<int>(run.tracking * PANGO_SCALE)));
    if (run.font.monospacedDigits) pango_attr_list_insert(attrs, pango_attr_font_features_new("tnum"));
    pango_attr_list_insert(attrs, pango_attr_insert_hyphens_new(FALSE));
    pango_layout_set_attributes(layout.get(), attrs);
    pango_attr_list_unref(attrs);

    std::string text = bounded(run.text);
    if (run.lineLimit == 1) text = oneLine(std::move(text));
    if (bound(run.width)) text = keptTogether(text);
    pango_layout_set_text(layout.get(), text.c_str(), static_cast<int>(text.size()));
    if (bound(run.width)) {
        pango_layout_set_width(layout.get(), static_cast<int>(std::max(0.f, run.width) * PANGO_SCALE + 0.5f));
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
        pango_layout_set_alignment(layout.get(), run.lines < 0 ? PANGO_ALIGN_LEFT : run.lines > 0 ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_CENTER);
        if (run.lineLimit == 1) {
            pango_layout_set_ellipsize(layout.get(), ellipsizing(run.truncation));
            pango_layout_set_height(layout.get(), -1);
        } else if (run.lineLimit > 1) {
            pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
            pango_layout_set_height(layout.get(), -run.lineLimit);
        }
        if (bound(run.height)) {
            // Fewer lines fit than the text needs: the last that fits ends in "…".
            int lines = std::max(1, static_cast<int>(std::floor((run.height + 0.5f) / (lineHeight(run.font) * run.shrink))));
            if (run.lineLimit > 0) lines = std::min(lines, run.lineLimit);
            pango_layout_set_ellipsize(layout.get(), run.lineLimit == 1 ? ellipsizing(run.truncation) : PANGO_ELLIPSIZE_END);
            pango_layout_set_height(layout.get(), -lines);
        }
    }
    return layout;
}

Size FontBook::measure(const TextRun& run) const {
    std::string key;
    key.reserve(run.text.size() + 64);
    key += run.text;
    key += '\x1f';
    key += std::to_string(static_cast<int>(run.font.style)) + "," + std::to_string(run.font.size.value_or(0)) + "," +
           std::to_string(static_cast<int>(run.weight ? *run.weight : run.font.effectiveWeight())) + "," +
           std::to_string(static_cast<int>(run.font.design)) + "," + std::to_string(run.font.monospacedDigits) + "," +
           std::to_string(run.width) + "," + std::to_string(run.height) + "," + std::to_string(run.lineLimit) + "," +
           std::to_string(static_cast<int>(run.truncation)) + "," + std::to_string(run.tracking) + "," + std::to_string(run.shrink) + "," + std::to_string(run.lines);
    if (auto known = measured_.find(key); known != measured_.end()) return known->second;
    LayoutPtr l = layout(run);
    PangoRectangle logical{};
    pango_layout_get_extents(l.get(), nullptr, &logical);
    Size s{static_cast<float>(logical.width) / PANGO_SCALE, static_cast<float>(logical.height) / PANGO_SCALE,
           static_cast<float>(pango_layout_get_baseline(l.get())) / PANGO_SCALE};
    if (run.text.empty()) s.w = 0;
    if (measured_.size() > 8192) measured_.clear();
    measured_.emplace(std::move(key), s);
    return s;
}

LaidText FontBook::lay(const TextRun& run) const {
    LaidText out;
    out.layout = layout(run);
    PangoRectangle logical{};
    pango_layout_get_extents(out.layout.get(), nullptr, &logical);
    out.box = Rect{static_cast<float>(logical.x) / PANGO_SCALE, static_cast<float>(logical.y) / PANGO_SCALE,
                   static_cast<float>(logical.width) / PANGO_SCALE, static_cast<float>(logical.height) / PANGO_SCALE};
    out.lines = pango_layout_get_line_count(out.layout.get());
    out.cut = pango_layout_is_ellipsized(out.layout.get()) != 0;
    return out;
}

TextMeasure::Under FontBook::under(const LaidText& text, float x) const {
    if (!text.layout) return {};
    int index = 0, trailing = 0;
    pango_layout_xy_to_index(text.layout.get(), static_cast<int>(x * PANGO_SCALE), static_cast<int>(text.box.h / 2 * PANGO_SCALE), &index,
                             &trailing);
    return Under{static_cast<std::size_t>(index), trailing};
}

float FontBook::caretAt(const LaidText& text, std::size_t at) const {
    if (!text.layout) return 0;
    PangoRectangle strong{};
    pango_layout_get_cursor_pos(text.layout.get(), static_cast<int>(at), &strong, nullptr);
    return static_cast<float>(strong.x) / PANGO_SCALE;
}

std::optional<std::string> FontBook::symbolFace(const std::string& text) const {
    LayoutPtr l(pango_layout_new(context_));
    PangoFontDescription* desc = pango_font_description_from_string(symbolFamilyList);
    pango_font_description_set_absolute_size(desc, 13 * PANGO_SCALE);
    pango_layout_set_font_description(l.get(), desc);
    pango_font_description_free(desc);
    pango_layout_set_text(l.get(), text.c_str(), static_cast<int>(text.size()));
    if (pango_layout_get_unknown_glyphs_count(l.get()) > 0) return std::nullopt;
    std::optional<std::string> face;
    PangoLayoutIter* iter = pango_layout_get_iter(l.get());
    do {
        PangoLayoutRun* r = pango_layout_iter_get_run_readonly(iter);
        if (!r) continue;
        PangoFont* font = r->item->analysis.font;
        PangoFontDescription* used = pango_font_describe(font);
        std::string family = pango_font_description_get_family(used) ? pango_font_description_get_family(used) : "";
        pango_font_description_free(used);
        // Every character of the run must be in that face, not drawn as its box.
        for (int i = 0; i < r->glyphs->num_glyphs; ++i) {
            if (r->glyphs->glyphs[i].glyph & PANGO_GLYPH_UNKNOWN_FLAG) {
                pango_layout_iter_free(iter);
                return std::nullopt;
            }
        }
        if (!face) face = family;
    } while (pango_layout_iter_next_run(iter));
    pango_layout_iter_free(iter);
    return face;
}

}  // namespace velto::ui::screen
