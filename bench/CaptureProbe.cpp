// Times page captures on a 1280 x 800 view: from the CapturePreview call to the complete file,
// PNG and JPEG, beside the engine's snapshot alone and the encoder alone on the same picture.
// Prints one line per measurement, in milliseconds, for capture.py:
//   view WIDTH HEIGHT SCALE | picture WIDTH HEIGHT | file FORMAT BYTES |
//   capture FORMAT MS | encoder FORMAT MS | snapshot MS | frames COUNT
#include "platform/Application.h"
#include "platform/EdgeBrowser.h"
#include "platform/PictureEncoding.h"

#include <glib/gstdio.h>
#include <webkit/webkit.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int Width = 1280, Height = 800;
constexpr TPreviewFormat Formats[] = {TPreviewFormat::PNG, TPreviewFormat::JPEG};

const char* NameOf(TPreviewFormat format) { return format == TPreviewFormat::PNG ? "PNG" : "JPEG"; }

double Now() { return g_get_monotonic_time() / 1000.0; }

template <typename Done> void RunUntil(Done done) {
    while (!done())
        g_main_context_iteration(nullptr, TRUE);
}

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "capture probe: %s\n", why.c_str());
    std::exit(1);
}

// Counts the frames the window draws.
struct Frames {
    int count = 0;
    double last = Now();

    explicit Frames(GtkWidget* window) {
        g_signal_connect_swapped(gtk_widget_get_frame_clock(window), "paint",
                                 G_CALLBACK(+[](Frames* frames) {
                                     frames->count++;
                                     frames->last = Now();
                                 }),
                                 this);
    }

    // Whether the window stops drawing: three seconds without a frame, within a minute.
    bool WaitUntilStill() {
        // Wakes the loop to look at the time while nothing else happens.
        guint tick = g_timeout_add(
            100, [](gpointer) { return int(G_SOURCE_CONTINUE); }, nullptr);
        double start = Now();
        RunUntil([&] { return Now() - last > 3000 || Now() - start > 60000; });
        g_source_remove(tick);
        return Now() - last > 3000;
    }
};

struct Probe {
    TEdgeBrowser* browser = nullptr;
    std::string folder;
    int navigations = 0;
    bool navigated = false;
    bool captured = false;
    int captureResult = -1;
    double capturedAt = 0;

    void Navigate(const char* address) {
        browser->Navigate(address);
        RunUntil([&] { return navigations > 0; });
        if (!navigated)
            Fail(std::string("could not load ") + address);
    }

    // Milliseconds from the call to the moment the file is complete.
    double Capture(TPreviewFormat format, bool print) {
        std::string path = folder + "/capture." + (format == TPreviewFormat::PNG ? "png" : "jpg");
        captured = false;
        double start = Now();
        browser->CapturePreview(path, format);
        RunUntil([&] { return captured; });
        if (captureResult != brOk)
            Fail("a capture failed");
        GStatBuf status;
        if (g_stat(path.c_str(), &status) != 0 || status.st_size == 0)
            Fail("a capture wrote no file");
        if (print)
            std::printf("file %s %lld\n", NameOf(format), static_cast<long long>(status.st_size));
        // Every capture writes a new file, as saving under a new name does.
        g_unlink(path.c_str());
        return capturedAt - start;
    }

    // The engine's picture of the visible view, as the capture takes it, and how long it took.
    GdkTexture* Snapshot(double& milliseconds) {
        // The platform's web view holds the engine's view as its one child.
        GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(browser));
        if (!WEBKIT_IS_WEB_VIEW(child))
            Fail("the web view holds no engine view");
        WebKitWebView* view = WEBKIT_WEB_VIEW(child);
        struct Result {
            GdkTexture* picture = nullptr;
            bool done = false;
            double at = 0;
        } result;
        double start = Now();
        webkit_web_view_get_snapshot(
            view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
            +[](GObject* source, GAsyncResult* async, gpointer data) {
                auto* result = static_cast<Result*>(data);
                result->at = Now();
                result->picture =
                    webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), async, nullptr);
                result->done = true;
            },
            &result);
        RunUntil([&] { return result.done; });
        if (!result.picture)
            Fail("the engine gave no snapshot");
        milliseconds = result.at - start;
        return result.picture;
    }

    static double Encode(GdkTexture* picture, TPreviewFormat format) {
        std::string reason;
        double start = Now();
        GBytes* bytes = EncodePicture(picture, format, reason);
        double milliseconds = Now() - start;
        if (!bytes)
            Fail("the encoder failed: " + reason);
        g_bytes_unref(bytes);
        return milliseconds;
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s ADDRESS [COUNT]\n", argv[0]);
        return 2;
    }
    int count = argc == 3 ? std::atoi(argv[2]) : 20;
    Application->Initialize();

    Probe probe;
    char* folder = g_dir_make_tmp("velmo-capture-probe-XXXXXX", nullptr);
    if (!folder)
        Fail("no temporary folder");
    probe.folder = folder;
    g_free(folder);

    GtkWidget* window = gtk_window_new();
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    probe.browser = T_EDGE_BROWSER(g_object_new(T_TYPE_EDGE_BROWSER, nullptr));
    gtk_widget_set_size_request(GTK_WIDGET(probe.browser), Width, Height);
    gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(probe.browser));
    g_signal_connect(probe.browser, "navigation-completed",
                     G_CALLBACK(+[](TEdgeBrowser*, gboolean isSuccess, int, Probe* probe) {
                         probe->navigations++;
                         probe->navigated = isSuccess;
                     }),
                     &probe);
    // The clock stops here, when the file is complete, not after another turn of the loop,
    // which would add a repaint of the window.
    g_signal_connect(probe.browser, "capture-completed",
                     G_CALLBACK(+[](TEdgeBrowser*, int result, Probe* probe) {
                         probe->capturedAt = Now();
                         probe->captureResult = result;
                         probe->captured = true;
                     }),
                     &probe);
    gtk_window_present(GTK_WINDOW(window));
    Frames frames(window);
    probe.Navigate(argv[1]);
    // About 2 s after the load the engine shows its overlay scroll indicator and fades it out
    // over 3 s, drawing some 50 frames a second on both cores. A user saves a still page.
    if (!frames.WaitUntilStill())
        Fail("the window never stopped drawing");

    GtkWidget* view = GTK_WIDGET(probe.browser);
    std::printf("view %d %d %d\n", gtk_widget_get_width(view), gtk_widget_get_height(view),
                gtk_widget_get_scale_factor(view));
    double milliseconds = 0;
    GdkTexture* picture = probe.Snapshot(milliseconds);
    std::printf("picture %d %d\n", gdk_texture_get_width(picture), gdk_texture_get_height(picture));

    // One untimed run of each first: the worker thread, the encoders' modules and the file
    // system's caches are then ready for every timed run alike.
    for (TPreviewFormat format : Formats) {
        probe.Capture(format, true);
        Probe::Encode(picture, format);
    }
    int framesBefore = frames.count;
    // Each capture right beside its encoder alone, so that a change in the machine's load
    // touches both alike.
    for (int run = 0; run < count; ++run) {
        for (TPreviewFormat format : Formats) {
            std::printf("capture %s %.3f\n", NameOf(format), probe.Capture(format, false));
            std::printf("encoder %s %.3f\n", NameOf(format), Probe::Encode(picture, format));
        }
        g_object_unref(probe.Snapshot(milliseconds));
        std::printf("snapshot %.3f\n", milliseconds);
        std::fflush(stdout);
    }
    // Frames drawn meanwhile took the cores from the captures.
    std::printf("frames %d\n", frames.count - framesBefore);
    g_object_unref(picture);
    g_rmdir(probe.folder.c_str());
    gtk_window_destroy(GTK_WINDOW(window));
    return 0;
}
