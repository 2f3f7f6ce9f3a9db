#include "tests/support/MainLoop.h"
#include "tests/support/Program.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdlib>
#include <string>
#include <utility>

namespace {

TEST_F(Program, OpensItsWindowLoadsTheStartPageAndEndsWhenTheWindowIsClosed) {
    Start();
    bool* ended = Watch(process); // leaks on failure only
    Window window = 0;
    ASSERT_TRUE(RunUntil([&] { return (window = FindWindow("Velmo?")) != 0; }, 30));
    // The start page cannot load here, but its completion still sets the caption.
    ASSERT_TRUE(RunUntil([&] { return TitleOf(window) == "Velmo? + Problem loading page"; }, 30))
        << TitleOf(window);

    Close(window);

    ASSERT_TRUE(RunUntil([&] { return *ended; }, 15)) << "the process outlived its window";
    EXPECT_TRUE(g_subprocess_get_if_exited(process));
    EXPECT_EQ(g_subprocess_get_exit_status(process), 0);
    delete ended;
}

TEST_F(Program, EveryStartOpensItsOwnWindow) {
    Start();
    GSubprocess* first = std::exchange(process, nullptr);
    ASSERT_TRUE(RunUntil([&] { return FindWindow("Velmo?") != 0; }, 30));
    Start();
    bool* ended = Watch(process);
    RunFor(3);
    EXPECT_FALSE(*ended) << "a second start must not hand over and quit";
    g_subprocess_force_exit(process);
    RunUntil([&] { return *ended; });
    delete ended;
    g_subprocess_force_exit(first);
    g_object_unref(first);
}

// A desktop links the window to its entry by the application id and the window class, and
// shows the icon the window carries: the one inside the executable, not one installed.
TEST_F(Program, WindowCarriesTheIconAndTheIdentityOfItsDesktopEntry) {
    Start();
    Window window = 0;
    ASSERT_TRUE(RunUntil([&] { return (window = FindWindow("Velmo?")) != 0; }, 30));

    GKeyFile* entry = g_key_file_new();
    ASSERT_TRUE(g_key_file_load_from_file(entry, VELMO_DESKTOP_ENTRY, G_KEY_FILE_NONE, nullptr));
    auto key = [&](const char* name) {
        char* value = g_key_file_get_string(entry, G_KEY_FILE_DESKTOP_GROUP, name, nullptr);
        std::string text = value ? value : "";
        g_free(value);
        return text;
    };
    char* entryName = g_path_get_basename(VELMO_DESKTOP_ENTRY);
    EXPECT_EQ(std::string(entryName), key("Icon") + ".desktop");
    EXPECT_EQ(Property(window, "_GTK_APPLICATION_ID", XInternAtom(display, "UTF8_STRING", False)),
              key("Icon"));
    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(display, window, &hint));
    EXPECT_EQ(std::string(hint.res_class), key("StartupWMClass"));
    XFree(hint.res_name);
    XFree(hint.res_class);
    g_free(entryName);
    g_key_file_free(entry);

    // _NET_WM_ICON: width, height, then that many ARGB pixels, for each size in turn.
    std::string raw = Property(window, "_NET_WM_ICON", XA_CARDINAL);
    auto* data = reinterpret_cast<const unsigned long*>(raw.data());
    size_t count = raw.size() / sizeof(long), at = 0;
    while (at + 2 <= count && !(data[at] == 32 && data[at + 1] == 32))
        at += 2 + data[at] * data[at + 1];
    ASSERT_LE(at + 2 + 32 * 32, count) << "no 32 x 32 icon on the window";
    const unsigned long* icon = data + at + 2;

    GdkPixbuf* source = gdk_pixbuf_new_from_file(VELMO_ICON_32, nullptr);
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(gdk_pixbuf_get_has_alpha(source));
    const guchar* pixels = gdk_pixbuf_read_pixels(source);
    int stride = gdk_pixbuf_get_rowstride(source), differing = 0;
    // GTK 4.8 writes the colour premultiplied, where the convention is straight alpha; the
    // alpha and the opaque pixels read the same either way.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const guchar* wanted = pixels + y * stride + x * 4;
            unsigned long argb = icon[y * 32 + x];
            int shown[4] = {int(argb >> 16 & 0xff), int(argb >> 8 & 0xff), int(argb & 0xff),
                            int(argb >> 24 & 0xff)};
            for (int c = 0; c < 4; ++c)
                if (c == 3 || wanted[3] == 255)
                    differing += std::abs(shown[c] - wanted[c]) > 1;
        }
    EXPECT_EQ(differing, 0);
    g_object_unref(source);
}

} // namespace
