#include "platform/PictureEncoding.h"

#include <cstring>
#include <utility>

namespace {

// A picture's pixels as GTK hands them out: premultiplied ARGB in native-endian words, cairo's
// layout. GTK 4.8 gives pixels only through a per-pixel conversion (7 ms for 1280 x 800 here,
// more than the JPEG encoding itself), so a picture is downloaded once and packed in place,
// rather than converted a second time on its way to gdk-pixbuf.
struct Pixels {
    int width, height;
    gsize stride;
    guint8* data;
    bool opaque = true; // then each word holds its colour as it is, not darkened by the alpha

    explicit Pixels(GdkTexture* picture)
        : width(gdk_texture_get_width(picture)), height(gdk_texture_get_height(picture)),
          stride(gsize(width) * 4), data(static_cast<guint8*>(g_malloc(stride * gsize(height)))) {
        gdk_texture_download(picture, data, stride);
        guint32 all = 0xffffffff;
        for (gsize i = 0; i < stride * gsize(height); i += 4) {
            guint32 argb;
            std::memcpy(&argb, data + i, 4);
            all &= argb;
        }
        opaque = all >> 24 == 0xff;
    }
    ~Pixels() { g_free(data); }
    Pixels(const Pixels&) = delete;
    Pixels& operator=(const Pixels&) = delete;

    // Packs each row to 24-bit RGB in place (a pixel is never written past where it is read)
    // and hands the memory to a pixbuf. Without the alpha channel the PNG encoder has a quarter
    // less to compress, and GTK's own PNG path would convert the picture a second time.
    GdkPixbuf* TakeAsRgb() {
        for (int y = 0; y < height; ++y) {
            guint8* row = data + gsize(y) * stride;
            for (int x = 0; x < width; ++x) {
                guint32 argb;
                std::memcpy(&argb, row + 4 * x, 4);
                row[3 * x] = guint8(argb >> 16);
                row[3 * x + 1] = guint8(argb >> 8);
                row[3 * x + 2] = guint8(argb);
            }
        }
        return gdk_pixbuf_new_from_data(
            std::exchange(data, nullptr), GDK_COLORSPACE_RGB, FALSE, 8, width, height, int(stride),
            [](guchar* pixels, gpointer) { g_free(pixels); }, nullptr);
    }
};

GBytes* SaveWithGdkPixbuf(GdkPixbuf* pixbuf, const char* type, std::string& reason) {
    char* data = nullptr;
    gsize size = 0;
    GError* error = nullptr;
    bool saved = gdk_pixbuf_save_to_buffer(pixbuf, &data, &size, type, &error, nullptr);
    g_object_unref(pixbuf);
    if (!saved) {
        reason =
            error ? error->message : std::string("the picture could not be encoded as ") + type;
        g_clear_error(&error);
        return nullptr;
    }
    return g_bytes_new_take(data, size);
}

} // namespace

GBytes* EncodePicture(GdkTexture* picture, TPreviewFormat format, std::string& reason) {
    Pixels pixels(picture);
    // The engine draws pages opaque. A picture with transparency takes GTK's own conversion: a
    // PNG keeps its alpha, and a JPEG takes the colours un-premultiplied, its alpha dropped.
    GdkPixbuf* pixbuf = pixels.opaque ? pixels.TakeAsRgb() : gdk_pixbuf_get_from_texture(picture);
    return SaveWithGdkPixbuf(pixbuf, format == TPreviewFormat::PNG ? "png" : "jpeg", reason);
}
