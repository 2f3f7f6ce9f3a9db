#include "tests/support/FormFixture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/x11/gdkx.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Run with GDK_SCALE=2, as on a high-density monitor.
class Pictures : public FormFixture {
  protected:
    void SetUp() override {
        FormFixture::SetUp();
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
    }

    void TearDown() override {
        XCloseDisplay(display);
        FormFixture::TearDown();
    }

    // Shows the window and waits until it has been painted once.
    void ShowPainted() {
        // Narrow enough that the whole bar fits the screen at twice the size.
        gtk_window_unmaximize(GTK_WINDOW(form));
        gtk_window_set_default_size(GTK_WINDOW(form), 600, 300);
        ShowAndSettle();
        GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(form));
        int painted = 0;
        gulong id = g_signal_connect_swapped(clock, "after-paint",
                                             G_CALLBACK(+[](int* count) { ++*count; }), &painted);
        gtk_widget_queue_draw(GTK_WIDGET(form));
        ASSERT_TRUE(RunUntil([&] { return painted > 0; }));
        g_signal_handler_disconnect(clock, id);
        XSync(display, False);
    }

    // The control's pixels as the X server holds them, 0xRRGGBB, in device pixels.
    std::vector<uint32_t> Screen(GtkWidget* control, int& width, int& height) {
        GtkNative* native = gtk_widget_get_native(control);
        graphene_rect_t bounds;
        EXPECT_TRUE(gtk_widget_compute_bounds(control, GTK_WIDGET(native), &bounds));
        double sx = 0, sy = 0;
        gtk_native_get_surface_transform(native, &sx, &sy);
        int scale = gtk_widget_get_scale_factor(control);
        width = int(bounds.size.width) * scale;
        height = int(bounds.size.height) * scale;
        Window xid = gdk_x11_surface_get_xid(gtk_native_get_surface(native));
        XImage* image =
            XGetImage(display, xid, int((bounds.origin.x + sx) * scale),
                      int((bounds.origin.y + sy) * scale), width, height, AllPlanes, ZPixmap);
        std::vector<uint32_t> pixels;
        if (!image)
            return pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.push_back(uint32_t(XGetPixel(image, x, y)) & 0xffffff);
        XDestroyImage(image);
        return pixels;
    }

    Display* display = nullptr;
};

// Each device pixel of a picture is its source pixel laid over the bar: none is interpolated
// from the 32 x 32 picture.
TEST_F(Pictures, AtScale2EachPictureIsDrawnFromItsDoubleSizeSource) {
    ShowPainted();
    ASSERT_EQ(gtk_widget_get_scale_factor(GTK_WIDGET(form)), 2) << "run with GDK_SCALE=2";
    EXPECT_EQ(gtk_widget_get_height(GTK_WIDGET(form->pnlBarreAdresse)) * 2, 64);

    struct Case {
        TImage* control;
        const char* source;
    } cases[] = {
        {form->imgBack, "back@2x.png"},       {form->imgForward, "forward@2x.png"},
        {form->imgRefresh, "refresh@2x.png"}, {form->imgGo, "go@2x.png"},
        {form->imgHTML, "logo@2x.png"},       {form->imgPhoto, "photo@2x.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        std::string path = std::string("/org/velmo/Velmo/pictures/") + c.source;
        GdkTexture* texture = gdk_texture_new_from_resource(path.c_str());
        ASSERT_EQ(gdk_texture_get_width(texture), 64);
        ASSERT_EQ(gdk_texture_get_height(texture), 64);
        // Premultiplied, one 32-bit ARGB word per pixel.
        std::vector<uint32_t> source(64 * 64);
        gdk_texture_download(texture, reinterpret_cast<guchar*>(source.data()), 64 * 4);
        g_object_unref(texture);

        int width = 0, height = 0;
        std::vector<uint32_t> shown = Screen(GTK_WIDGET(c.control), width, height);
        ASSERT_EQ(int(shown.size()), width * height);
        ASSERT_GE(width, 64);
        ASSERT_EQ(height, 64);
        // The bar itself shows at the first pixel the picture leaves clear.
        uint32_t bar = 0;
        for (int i = 0; i < 64 * 64; ++i)
            if (source[i] >> 24 == 0) {
                bar = shown[(i / 64) * width + i % 64];
                break;
            }

        int differing = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                uint32_t s = source[y * 64 + x], a = s >> 24;
                for (int shift : {16, 8, 0}) {
                    int wanted = int((s >> shift & 0xff) + (bar >> shift & 0xff) * (255 - a) / 255);
                    int got = int(shown[y * width + x] >> shift & 0xff);
                    differing += std::abs(wanted - got) > 2;
                }
            }
        EXPECT_EQ(differing, 0);
    }
}

} // namespace
