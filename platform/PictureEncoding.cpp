#include "platform/PictureEncoding.h"

// Each encoder turns the picture into its file format in one pass, with only the pixel
// conversion it needs.
GBytes* EncodePicture(GdkTexture* picture, TPreviewFormat format, std::string& reason) {
    if (format == TPreviewFormat::PNG)
        return gdk_texture_save_to_png_bytes(picture);
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_texture(picture);
    char* data = nullptr;
    gsize size = 0;
    GError* error = nullptr;
    bool saved = gdk_pixbuf_save_to_buffer(pixbuf, &data, &size, "jpeg", &error, nullptr);
    g_object_unref(pixbuf);
    if (!saved) {
        reason = error->message;
        g_error_free(error);
        return nullptr;
    }
    return g_bytes_new_take(data, size);
}
