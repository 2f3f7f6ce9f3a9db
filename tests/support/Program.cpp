#include "tests/support/Program.h"

#include "tests/support/CloseRequest.h"
#include "tests/support/MainLoop.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <glib/gstdio.h>

#include <cstdlib>

void Program::SetUp() {
    // Windows of the program come and go while the tree is read; one that is gone between
    // listing it and reading its properties is simply skipped, instead of Xlib ending the test.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    // A program started on Wayland has no X window to read.
    if (g_strcmp0(g_getenv("GDK_BACKEND"), "wayland") != 0) {
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
    }
    home = g_dir_make_tmp("velmo-program-XXXXXX", nullptr);
    launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_NONE);
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
        std::string path = std::string(home) + "/" + variable;
        g_mkdir(path.c_str(), 0700);
        g_subprocess_launcher_setenv(launcher, variable, path.c_str(), TRUE);
    }
}

void Program::TearDown() {
    if (process)
        g_subprocess_force_exit(process);
    g_clear_object(&process);
    g_clear_object(&launcher);
    // The engine's helper processes may still be writing their caches for a moment.
    std::string remove = std::string("rm -rf '") + home + "' 2>/dev/null";
    EXPECT_TRUE(RunUntil([&] { return std::system(remove.c_str()) == 0; }, 10));
    g_free(home);
    if (display)
        XCloseDisplay(display);
}

void Program::Start() {
    GError* error = nullptr;
    process = g_subprocess_launcher_spawn(launcher, &error, VELMO_EXECUTABLE, nullptr);
    ASSERT_NE(process, nullptr) << error->message;
}

std::string Program::Property(Window window, const char* name, Atom type) {
    Atom actual;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string value;
    // Long enough for the window's whole icon list.
    const long length = 1 << 20;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, length, False,
                           type, &actual, &format, &count, &after, &data) == Success &&
        data) {
        value.assign(reinterpret_cast<char*>(data), format == 32 ? count * sizeof(long) : count);
        XFree(data);
    }
    return value;
}

std::string Program::TitleOf(Window window) {
    return Property(window, "_NET_WM_NAME", XInternAtom(display, "UTF8_STRING", False));
}

Window Program::FindWindow(const std::string& prefix, Window main) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    XSync(display, False);
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) {
            // A program of an earlier test may still be going away.
            if (process && PidOf(children[i]) != g_subprocess_get_identifier(process))
                continue;
            Window owner = 0;
            if (main && !(XGetTransientForHint(display, children[i], &owner) && owner == main))
                continue;
            // The toolkit keeps unmapped helper windows too; only the shown one counts.
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable && TitleOf(children[i]).rfind(prefix, 0) == 0)
                found = children[i];
        }
        XFree(children);
    }
    return found;
}

std::string Program::PidOf(Window window) {
    std::string pid = Property(window, "_NET_WM_PID", XA_CARDINAL);
    return pid.size() == sizeof(long) ? std::to_string(*reinterpret_cast<const long*>(pid.data()))
                                      : "";
}

bool Program::Painted(Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return false;
    XImage* image = XGetImage(display, window, attributes.width / 2, attributes.height / 2, 1, 1,
                              AllPlanes, ZPixmap);
    if (!image)
        return false;
    bool painted = XGetPixel(image, 0, 0) != 0;
    XDestroyImage(image);
    return painted;
}

void Program::Close(Window window) { RequestClose(display, window); }

bool* Program::Watch(GSubprocess* subprocess) {
    bool* ended = new bool(false);
    g_subprocess_wait_async(
        subprocess, nullptr,
        [](GObject*, GAsyncResult*, gpointer flag) { *static_cast<bool*>(flag) = true; }, ended);
    return ended;
}
