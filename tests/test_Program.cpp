#include "platform/RenderingPath.h"
#include "tests/support/Cases.h"
#include "tests/support/Files.h"
#include "tests/support/MainLoop.h"
#include "tests/support/Processes.h"
#include "tests/support/Program.h"
#include "tests/support/TestServer.h"
#include "tests/support/XInput.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib/gstdio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Whether the caption shows the start page completed: without a network its failure, with one
// the page's own title.
bool StartPageCompleted(const std::string& caption) {
    return caption == "Velmo? + Problem loading page" ||
           (caption.rfind("Velmo? + ", 0) == 0 && caption.size() > strlen("Velmo? + "));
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

TEST_F(Program, OpensItsWindowLoadsTheStartPageAndEndsWhenTheWindowIsClosed) {
    Start();
    bool* ended = Watch(process); // leaks on failure only
    Window window = 0;
    ASSERT_TRUE(RunUntil([&] { return (window = FindWindow("Velmo?")) != 0; }, 30));
    // Loaded or not, the start page's completion sets the caption.
    ASSERT_TRUE(RunUntil([&] { return StartPageCompleted(TitleOf(window)); }, 30))
        << TitleOf(window);

    Close(window);

    ASSERT_TRUE(RunUntil([&] { return *ended; }, 15)) << "the process outlived its window";
    EXPECT_TRUE(g_subprocess_get_if_exited(process));
    EXPECT_EQ(g_subprocess_get_exit_status(process), 0);
    delete ended;
}

TEST_F(Program, EveryStartOpensItsOwnWindow) {
    // Each window is looked for among those of its own process only.
    Start();
    Window firstWindow = 0, secondWindow = 0;
    ASSERT_TRUE(RunUntil([&] { return (firstWindow = FindWindow("Velmo?")) != 0; }, 30));
    GSubprocess* first = std::exchange(process, nullptr);
    Start();
    bool* ended = Watch(process); // leaks on failure only
    ASSERT_TRUE(RunUntil([&] { return (secondWindow = FindWindow("Velmo?")) != 0 || *ended; }, 30))
        << "the second start showed no window";
    EXPECT_FALSE(*ended) << "a second start must not hand over and quit";
    EXPECT_NE(secondWindow, firstWindow);
    EXPECT_EQ(PidOf(secondWindow), g_subprocess_get_identifier(process));
    g_subprocess_force_exit(process);
    ASSERT_TRUE(RunUntil([&] { return *ended; })) << "the second program did not end";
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
    if (HasRenderNode("/dev/dri"))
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
    ASSERT_TRUE(RunUntil([&] { return (webProcess = WebProcessOf(pid)) != 0; }, 30));
    auto environment = EnvironmentOf(webProcess);
    EXPECT_EQ(environment["GSK_RENDERER"], c.renderer);
    EXPECT_EQ(environment["WEBKIT_SKIA_ENABLE_CPU_RENDERING"], c.cpuRendering);
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderingPath,
                         ::testing::Values(RenderingCase{"Chosen", nullptr, nullptr, "cairo", "1"},
                                           RenderingCase{"Users", "gl", "0", "gl", "0"},
                                           RenderingCase{"UsersRenderer", "opengl", nullptr,
                                                         "opengl", "1"}),
                         CaseName());

// The camera of the real program, answered through the X server. The dialog opens in the
// working folder, so the name alone puts the file there.
class Camera : public Program {
  protected:
    void SetUp() override {
        Program::SetUp();
        folder = std::string(home) + "/pictures";
        g_mkdir(folder.c_str(), 0700);
        g_subprocess_launcher_set_cwd(launcher, folder.c_str());
    }

    // Starts the program and waits for its start page to complete.
    void StartAndSettle() {
        Start();
        ended = Watch(process); // leaks on failure only
        ASSERT_TRUE(RunUntil([&] { return (window = FindWindow("Velmo?")) != 0; }, 30));
        ASSERT_TRUE(RunUntil([&] { return StartPageCompleted(TitleOf(window)); }, 30));
    }

    // Clicks the camera and types the name into its dialog, then confirms it.
    void SaveAs(const std::string& name) {
        input.Click(window, 3 + 481 + 16, 3 + 16); // the camera, where the window's layout puts it
        Window dialog = 0;
        ASSERT_TRUE(RunUntil([&] { return (dialog = FindWindow("", window)) != 0; }, 15));
        // Keys reach the name once the dialog has drawn itself, holds the focus and the name box
        // has been clicked (it sits across the top of GTK's dialog).
        ASSERT_TRUE(RunUntil([&] { return Painted(dialog); }, 15));
        // Keys sent to another program cannot be seen arriving: a name whose keys were lost on
        // the way is typed once more over whatever reached the box.
        for (int attempt = 0; attempt < 2 && FindWindow("", window) != 0; ++attempt) {
            XSetInputFocus(display, dialog, RevertToParent, CurrentTime);
            input.Click(dialog, 450, 16);
            input.Key("a", {"Control_L"});
            input.Type(name);
            input.Key("Return");
            RunUntil([&] { return FindWindow("", window) == 0; }, 8);
        }
        ASSERT_EQ(FindWindow("", window), 0u) << "the dialog never took the name";
    }

    // Closes the window, as the frame's button does, and expects the program to end cleanly.
    void CloseAndExpectTheEnd() {
        Close(window);
        ASSERT_TRUE(RunUntil([&] { return *ended; }, 15)) << "the process outlived its window";
        EXPECT_TRUE(g_subprocess_get_if_exited(process));
        EXPECT_EQ(g_subprocess_get_exit_status(process), 0);
        delete ended;
    }

    std::string folder;
    Window window = 0;
    bool* ended = nullptr;
    XInput input;
};

// The picture asked for is written whole even when the window is closed at once: the process
// waits for the file before it ends.
TEST_F(Camera, ClosingTheWindowRightAfterACaptureStillWritesThePicture) {
    StartAndSettle();
    // While the dialog is up GTK ignores a close of the window beneath it, as a user sees; the
    // window is closed as soon as the dialog has gone.
    SaveAs("shot.png");
    CloseAndExpectTheEnd();

    std::string data = Contents(folder + "/shot.png");
    ASSERT_GT(data.size(), 16u) << "no picture was written";
    EXPECT_EQ(data.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(data.substr(data.size() - 8, 4), "IEND") << "the picture is whole";
}

// A page that holds its web process never delivers its picture: the capture ends with its
// message after ten seconds, and the stuck engine then keeps nothing alive past the window.
TEST_F(Camera, ACaptureOfAStuckPageEndsWithItsMessageAndThenTheWindowEndsTheProgram) {
    TestServer server;
    // The page tells the server, with a request it waits for, as it enters its loop.
    server.AddHtml("/busy", "Busy",
                   "<script>onload=function(){setTimeout(function(){"
                   "var entered=new XMLHttpRequest();entered.open('GET','/entered',false);"
                   "entered.send();for(;;){}},50)}</script>");
    server.AddHtml("/entered", "Entered");
    StartAndSettle();
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    input.Click(window, 250, 3 + 16); // the address box, where the window's layout puts it
    input.Key("a", {"Control_L"});
    input.Type(server.Url("/busy"));
    input.Key("Return");
    ASSERT_TRUE(RunUntil([&] { return TitleOf(window) == "Velmo? + Busy"; }, 30));
    ASSERT_TRUE(RunUntil([&] { return server.RequestCount("/entered") == 1; }, 15))
        << "the page never entered its loop";

    SaveAs("shot.png");
    gint64 confirmed = g_get_monotonic_time();
    Window box = 0;
    ASSERT_TRUE(RunUntil([&] { return (box = FindWindow("Velmo?", window)) != 0; }, 15))
        << "the capture never ended";
    double seconds = (g_get_monotonic_time() - confirmed) / 1e6;
    EXPECT_LT(seconds, 12.0);
    ASSERT_TRUE(RunUntil([&] { return Painted(box); }, 15));
    XSetInputFocus(display, box, RevertToParent, CurrentTime);
    input.Key("Return");
    ASSERT_TRUE(RunUntil([&] { return FindWindow("Velmo?", window) == 0; }, 15));
    CloseAndExpectTheEnd();

    EXPECT_EQ(Entries(folder), std::set<std::string>{}) << "no file was made";
    printf("the capture of a stuck page ended after %.2f s\n", seconds);
}

} // namespace
