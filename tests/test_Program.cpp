#include "tests/support/MainLoop.h"

#include <gio/gio.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
// After gtest: Xlib defines macros (None, Bool) that clash with its names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// The processes started by a process, at any depth (the engine's helpers sit behind sandbox
// launchers).
std::vector<int> Descendants(int ancestor) {
    std::map<int, int> parents;
    GDir* proc = g_dir_open("/proc", 0, nullptr);
    while (const char* name = proc ? g_dir_read_name(proc) : nullptr) {
        char* stat = nullptr;
        int pid = atoi(name), parent = 0;
        std::string path = std::string("/proc/") + name + "/stat";
        // The command name in parentheses may hold blanks: the parent follows the last ')'.
        if (pid > 0 && g_file_get_contents(path.c_str(), &stat, nullptr, nullptr)) {
            if (const char* end = strrchr(stat, ')'))
                sscanf(end + 1, " %*c %d", &parent);
            parents[pid] = parent;
        }
        g_free(stat);
    }
    if (proc)
        g_dir_close(proc);
    std::vector<int> found;
    for (auto [pid, parent] : parents) {
        for (int up = parent; up > 1; up = parents.count(up) ? parents[up] : 0) {
            if (up == ancestor) {
                found.push_back(pid);
                break;
            }
        }
    }
    return found;
}

std::string CommandName(int pid) {
    char* text = nullptr;
    std::string name;
    if (g_file_get_contents(("/proc/" + std::to_string(pid) + "/comm").c_str(), &text, nullptr,
                            nullptr))
        name = g_strchomp(text);
    g_free(text);
    return name;
}

// The environment a process was started with.
std::map<std::string, std::string> EnvironmentOf(int pid) {
    char* text = nullptr;
    gsize length = 0;
    std::map<std::string, std::string> variables;
    if (g_file_get_contents(("/proc/" + std::to_string(pid) + "/environ").c_str(), &text, &length,
                            nullptr)) {
        for (const char* entry = text; entry < text + length; entry += strlen(entry) + 1) {
            if (const char* equals = strchr(entry, '='))
                variables[std::string(entry, equals)] = equals + 1;
        }
    }
    g_free(text);
    return variables;
}

bool HasRenderNode() {
    GDir* devices = g_dir_open("/dev/dri", 0, nullptr);
    bool found = false;
    while (const char* name = devices ? g_dir_read_name(devices) : nullptr)
        found = found || g_str_has_prefix(name, "renderD");
    if (devices)
        g_dir_close(devices);
    return found;
}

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

    std::string TitleOf(Window window) {
        return Property(window, "_NET_WM_NAME", XInternAtom(display, "UTF8_STRING", False));
    }

    // The top-level window whose title starts with the prefix, or 0.
    Window FindWindow(const std::string& prefix) {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        XSync(display, False);
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !found; ++i) {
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

    // Watches a started process; the flag is set once it has ended.
    static bool* Watch(GSubprocess* subprocess) {
        bool* ended = new bool(false);
        g_subprocess_wait_async(
            subprocess, nullptr,
            [](GObject*, GAsyncResult*, gpointer flag) { *static_cast<bool*>(flag) = true; }, ended);
        return ended;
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

struct RenderingCase {
    const char* name;
    const char* userRenderer;     // null: not set by the user
    const char* userCpuRendering; // null: not set by the user
    const char* renderer;
    const char* cpuRendering;
};

void PrintTo(const RenderingCase& c, std::ostream* out) { *out << c.name; }

class RenderingPath : public Program, public ::testing::WithParamInterface<RenderingCase> {};

// The choice is made in the environment before the engine's processes start, so the web
// process shows it as it was when the window drew its first frame.
TEST_P(RenderingPath, WithoutAGpuTheWebProcessDrawsInSoftwareUnlessTheUserChoseOtherwise) {
    if (HasRenderNode())
        GTEST_SKIP() << "this machine has a GPU: the engine's own path is kept";
    const RenderingCase& c = GetParam();
    for (auto [variable, value] :
         {std::pair{"GSK_RENDERER", c.userRenderer},
          std::pair{"WEBKIT_SKIA_ENABLE_CPU_RENDERING", c.userCpuRendering}}) {
        if (value)
            g_subprocess_launcher_setenv(launcher, variable, value, TRUE);
        else
            g_subprocess_launcher_unsetenv(launcher, variable);
    }
    Start();
    int pid = atoi(g_subprocess_get_identifier(process));
    int webProcess = 0;
    ASSERT_TRUE(RunUntil(
        [&] {
            for (int child : Descendants(pid))
                if (CommandName(child).rfind("WebKitWebProces", 0) == 0)
                    webProcess = child;
            return webProcess != 0;
        },
        30));
    auto environment = EnvironmentOf(webProcess);
    EXPECT_EQ(environment["GSK_RENDERER"], c.renderer);
    EXPECT_EQ(environment["WEBKIT_SKIA_ENABLE_CPU_RENDERING"], c.cpuRendering);
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderingPath,
                         ::testing::Values(RenderingCase{"Chosen", nullptr, nullptr, "cairo", "1"},
                                           RenderingCase{"Users", "gl", "0", "gl", "0"},
                                           RenderingCase{"UsersRenderer", "opengl", nullptr, "opengl",
                                                         "1"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
