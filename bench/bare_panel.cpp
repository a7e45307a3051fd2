// The anchor the first panel is measured against: a bare X window that paints texts with Cairo and
// Pango, one a line, at a given size, and writes the same painting as a PNG. What the platform itself
// costs for a window like the panel, with nothing of the application.
//
//   bare_panel OUT.png WIDTH HEIGHT TEXT...

#include <X11/Xlib.h>
#include <cairo-xlib.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <cstdlib>

namespace {

void paint(cairo_t* cr, int width, int height, int count, char** texts) {
    cairo_set_source_rgb(cr, 0.96, 0.96, 0.96);
    cairo_paint(cr);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans 13px");
    pango_layout_set_font_description(layout, font);
    pango_layout_set_width(layout, (width - 24) * PANGO_SCALE);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    double y = 10;
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    for (int i = 0; i < count && y < height; ++i) {
        pango_layout_set_text(layout, texts[i], -1);
        cairo_move_to(cr, 12, y);
        pango_cairo_show_layout(cr, layout);
        int w = 0, h = 0;
        pango_layout_get_pixel_size(layout, &w, &h);
        y += h + 6;
    }
    pango_font_description_free(font);
    g_object_unref(layout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bare_panel OUT.png WIDTH HEIGHT TEXT...\n");
        return 2;
    }
    const int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
    Display* display = XOpenDisplay(nullptr);
    if (!display || width <= 0 || height <= 0) return 1;
    const int screen = DefaultScreen(display);
    Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                                        static_cast<unsigned>(height), 0, 0, WhitePixel(display, screen));
    XStoreName(display, window, "Bare panel");
    XSelectInput(display, window, ExposureMask);
    XMapWindow(display, window);
    for (XEvent event;;) {
        XNextEvent(display, &event);
        if (event.type == Expose) break;
    }
    cairo_surface_t* onScreen =
        cairo_xlib_surface_create(display, window, DefaultVisual(display, screen), width, height);
    cairo_t* cr = cairo_create(onScreen);
    paint(cr, width, height, argc - 4, argv + 4);
    cairo_destroy(cr);
    cairo_surface_flush(onScreen);
    XFlush(display);

    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cr = cairo_create(picture);
    paint(cr, width, height, argc - 4, argv + 4);
    cairo_destroy(cr);
    const bool written = cairo_surface_write_to_png(picture, argv[1]) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(picture);
    cairo_surface_destroy(onScreen);
    XCloseDisplay(display);
    return written ? 0 : 1;
}
