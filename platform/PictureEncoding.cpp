#include "platform/PictureEncoding.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <utility>

namespace {

// A picture's pixels as GTK hands them out: premultiplied ARGB in native-endian words, cairo's
// layout. GTK 4.8 gives pixels only through a per-pixel conversion (7 ms for 1280 x 800 here,
// more than the JPEG encoding itself), so a picture is downloaded once and the encoders read
// that rather than converting it again.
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

// libjpeg reports an error through error_exit, which must not return: it jumps back instead.
struct JpegErrors {
    jpeg_error_mgr manager; // first: libjpeg hands back a pointer to it
    std::jmp_buf failed;
    char message[JMSG_LENGTH_MAX] = "";
};

// Collects the file in memory. libjpeg's own jpeg_mem_dest loses track of its buffer when an
// error comes after the buffer has grown.
struct JpegOutput {
    jpeg_destination_mgr manager; // first: libjpeg hands back a pointer to it
    GByteArray* file = g_byte_array_new();
    JOCTET buffer[64 * 1024];

    static void Start(j_compress_ptr jpeg) {
        auto* self = reinterpret_cast<JpegOutput*>(jpeg->dest);
        self->manager.next_output_byte = self->buffer;
        self->manager.free_in_buffer = sizeof self->buffer;
    }
    static boolean Flush(j_compress_ptr jpeg) {
        auto* self = reinterpret_cast<JpegOutput*>(jpeg->dest);
        g_byte_array_append(self->file, self->buffer, sizeof self->buffer);
        Start(jpeg);
        return TRUE;
    }
    static void Finish(j_compress_ptr jpeg) {
        auto* self = reinterpret_cast<JpegOutput*>(jpeg->dest);
        g_byte_array_append(self->file, self->buffer,
                            guint(sizeof self->buffer - self->manager.free_in_buffer));
    }
};

// libjpeg-turbo reads GTK's words as they are, skipping the alpha byte, so the picture needs
// no pass of its own and no pixbuf. The settings are gdk-pixbuf's (libjpeg's defaults at
// quality 75), so the file is byte for byte the one gdk-pixbuf writes.
GBytes* EncodeOpaqueJpeg(const Pixels& pixels, std::string& reason) {
    jpeg_compress_struct jpeg;
    JpegErrors errors;
    auto* output = new JpegOutput;
    jpeg.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = [](j_common_ptr jpeg) {
        auto* errors = reinterpret_cast<JpegErrors*>(jpeg->err);
        errors->manager.format_message(jpeg, errors->message);
        std::longjmp(errors->failed, 1);
    };
    if (setjmp(errors.failed)) {
        jpeg_destroy_compress(&jpeg);
        g_byte_array_unref(output->file);
        delete output;
        reason = errors.message;
        return nullptr;
    }
    jpeg_create_compress(&jpeg);
    output->manager.init_destination = JpegOutput::Start;
    output->manager.empty_output_buffer = JpegOutput::Flush;
    output->manager.term_destination = JpegOutput::Finish;
    jpeg.dest = &output->manager;
    jpeg.image_width = JDIMENSION(pixels.width);
    jpeg.image_height = JDIMENSION(pixels.height);
    jpeg.input_components = 4;
    jpeg.in_color_space = G_BYTE_ORDER == G_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    jpeg_set_defaults(&jpeg);
    jpeg_set_quality(&jpeg, 75, TRUE);
    jpeg_start_compress(&jpeg, TRUE);
    while (jpeg.next_scanline < jpeg.image_height) {
        JSAMPROW row = pixels.data + gsize(jpeg.next_scanline) * pixels.stride;
        jpeg_write_scanlines(&jpeg, &row, 1);
    }
    jpeg_finish_compress(&jpeg);
    jpeg_destroy_compress(&jpeg);
    GBytes* file = g_byte_array_free_to_bytes(output->file);
    delete output;
    return file;
}

} // namespace

GBytes* EncodePicture(GdkTexture* picture, TPreviewFormat format, std::string& reason) {
    Pixels pixels(picture);
    if (format == TPreviewFormat::JPEG && pixels.opaque)
        return EncodeOpaqueJpeg(pixels, reason);
    if (format == TPreviewFormat::PNG && pixels.opaque)
        return SaveWithGdkPixbuf(pixels.TakeAsRgb(), "png", reason);
    // Only a picture with transparency comes here (the engine draws pages opaque): a PNG keeps
    // it, and a JPEG takes the colours un-premultiplied, its alpha dropped.
    if (format == TPreviewFormat::JPEG)
        return SaveWithGdkPixbuf(gdk_pixbuf_get_from_texture(picture), "jpeg", reason);
    if (GBytes* file = gdk_texture_save_to_png_bytes(picture))
        return file;
    reason = "the picture could not be encoded as PNG";
    return nullptr;
}
