#include "tests/support/MainLoop.h"
#include "tests/support/XInput.h"

#include <gio/gio.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
// After gtest: Xlib defines macros (None, Bool) that clash with its names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>

namespace {

// The program as a user meets it: started from its executable, with a profile of its own, seen
// and closed through the X server.
class Program : public ::testing::Test {
  protected:
    void SetUp() override {
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        home = g_dir_make_tmp("velmo-program-XXXXXX", nullptr);
        launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_NONE);
        for (const char* variable : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
            std::string path = std::string(home) + "/" + variable;
            g_mkdir(path.c_str(), 0700);
            g_subprocess_launcher_setenv(launcher, variable, path.c_str(), TRUE);
        }
    }

    void TearDown() override {
        if (process)
            g_subprocess_force_exit(process);
        g_clear_object(&process);
        g_clear_object(&launcher);
        // The engine's helper processes may still be writing their caches for a moment.
        std::string remove = std::string("rm -rf '") + home + "' 2>/dev/null";
        EXPECT_TRUE(RunUntil([&] { return std::system(remove.c_str()) == 0; }, 10));
        g_free(home);
        XCloseDisplay(display);
    }

    void Start() {
        GError* error = nullptr;
        process = g_subprocess_launcher_spawn(launcher, &error, VELMO_EXECUTABLE, nullptr);
        ASSERT_NE(process, nullptr) << error->message;
    }

    // A window property as raw bytes (8-bit formats) or atoms (32-bit), empty when missing.
    std::string Property(Window window, const char* name, Atom type) {
        Atom actual;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        std::string value;
        if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 4096, False,
                               type, &actual, &format, &count, &after, &data) == Success &&
            data) {
            value.assign(reinterpret_cast<char*>(data), format == 32 ? count * sizeof(long) : count);
            XFree(data);
        }
        return value;
    }

    std::string PidOf(Window window) {
        std::string pid = Property(window, "_NET_WM_PID", XA_CARDINAL);
        return pid.size() == sizeof(long)
                   ? std::to_string(*reinterpret_cast<const long*>(pid.data()))
                   : "";
    }

    std::string TitleOf(Window window) {
        return Property(window, "_NET_WM_NAME", XInternAtom(display, "UTF8_STRING", False));
    }

    // The shown top-level window of the running program whose title starts with the prefix, or
    // 0; with a main window given, only a dialog of that window counts.
    Window FindWindow(const std::string& prefix, Window main = 0) {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        XSync(display, False);
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !found; ++i) {
                // The toolkit keeps unmapped helper windows too; only the shown one counts.
                XWindowAttributes attributes;
                if (process && PidOf(children[i]) != g_subprocess_get_identifier(process))
                    continue; // a program of an earlier test may still be going away
                Window owner = 0;
                if (main && !(XGetTransientForHint(display, children[i], &owner) && owner == main))
                    continue;
                if (XGetWindowAttributes(display, children[i], &attributes) &&
                    attributes.map_state == IsViewable &&
                    TitleOf(children[i]).rfind(prefix, 0) == 0)
                    found = children[i];
            }
            XFree(children);
        }
        return found;
    }

    // Watches a started process; the flag is set once it has ended.
    static bool* Watch(GSubprocess* subprocess) {
        bool* ended = new bool(false);
        g_subprocess_wait_async(
            subprocess, nullptr,
            [](GObject*, GAsyncResult*, gpointer flag) { *static_cast<bool*>(flag) = true; }, ended);
        return ended;
    }

    void Close(Window window) {
        Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
        XEvent close{};
        close.xclient.type = ClientMessage;
        close.xclient.window = window;
        close.xclient.message_type = protocols;
        close.xclient.format = 32;
        close.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
        close.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &close);
        XFlush(display);
    }

    // Whether the window shows anything yet: an undrawn one shows the black of the screen.
    bool Painted(Window window) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes))
            return false;
        XImage* image = XGetImage(display, window, attributes.width / 2, attributes.height / 2, 1,
                                  1, AllPlanes, ZPixmap);
        if (!image)
            return false;
        bool painted = XGetPixel(image, 0, 0) != 0;
        XDestroyImage(image);
        return painted;
    }

    void Click(Window window, int x, int y) {
        int rootX = 0, rootY = 0;
        Window child;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY,
                              &child);
        XTestFakeMotionEvent(display, -1, rootX, rootY, 0);
        XTestFakeButtonEvent(display, 1, True, 0);
        XTestFakeButtonEvent(display, 1, False, 0);
        XFlush(display);
    }

    Display* display = nullptr;
    char* home = nullptr;
    GSubprocessLauncher* launcher = nullptr;
    GSubprocess* process = nullptr;
};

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

// The picture asked for is written whole even when the window is closed at once: the process
// waits for the file before it ends.
TEST_F(Program, ClosingTheWindowRightAfterACaptureStillWritesThePicture) {
    // The dialog opens in the working folder, so the name alone puts the file there.
    std::string folder = std::string(home) + "/pictures";
    g_mkdir(folder.c_str(), 0700);
    g_subprocess_launcher_set_cwd(launcher, folder.c_str());
    Start();
    bool* ended = Watch(process); // leaks on failure only
    Window window = 0;
    ASSERT_TRUE(RunUntil([&] { return (window = FindWindow("Velmo?")) != 0; }, 30));
    ASSERT_TRUE(RunUntil([&] { return TitleOf(window) == "Velmo? + Problem loading page"; }, 30));

    Click(window, 3 + 481 + 16, 3 + 16); // the camera, where the window's layout puts it
    Window dialog = 0;
    ASSERT_TRUE(RunUntil([&] { return (dialog = FindWindow("", window)) != 0; }, 15));
    // Keys reach the name once the dialog has drawn itself, holds the focus and the name box
    // has been clicked (it sits across the top of GTK's dialog).
    ASSERT_TRUE(RunUntil([&] { return Painted(dialog); }, 15));
    XSetInputFocus(display, dialog, RevertToParent, CurrentTime);
    Click(dialog, 450, 16);
    XInput keys;
    keys.Type("shot.png");
    keys.Key("Return");
    // While the dialog is up GTK ignores a close of the window beneath it, as a user sees.
    ASSERT_TRUE(RunUntil([&] { return FindWindow("", window) == 0; }, 15));
    Close(window);

    ASSERT_TRUE(RunUntil([&] { return *ended; }, 15)) << "the process outlived its window";
    EXPECT_TRUE(g_subprocess_get_if_exited(process));
    EXPECT_EQ(g_subprocess_get_exit_status(process), 0);
    delete ended;
    std::ifstream file(folder + "/shot.png", std::ios::binary);
    std::ostringstream picture;
    picture << file.rdbuf();
    std::string data = picture.str();
    ASSERT_GT(data.size(), 16u) << "no picture was written";
    EXPECT_EQ(data.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(data.substr(data.size() - 8, 4), "IEND") << "the picture is whole";
}

} // namespace
