#include "platform/RenderingPath.h"

#include <glib.h>
#include <webkit/webkit.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/x11/gdkx.h>
#endif

namespace {

bool DrawsInSoftware = false;

void SetFeature(WebKitSettings* settings, const char* identifier, bool enabled) {
    WebKitFeatureList* features = webkit_settings_get_all_features();
    for (gsize index = 0; index < webkit_feature_list_get_length(features); ++index) {
        WebKitFeature* feature = webkit_feature_list_get(features, index);
        if (g_str_equal(webkit_feature_get_identifier(feature), identifier))
            webkit_settings_set_feature_enabled(settings, feature, enabled);
    }
    webkit_feature_list_unref(features);
}

} // namespace

// A display-only card (card0 without renderD*) has no render node.
bool HasRenderNode(const char* deviceFolder) {
    GDir* folder = g_dir_open(deviceFolder, 0, nullptr);
    if (!folder)
        return false;
    bool found = false;
    while (const char* name = g_dir_read_name(folder))
        found = found || g_str_has_prefix(name, "renderD");
    g_dir_close(folder);
    return found;
}

// Without a GPU, GTK's GL renderer and the engine's GPU path run on a software GL (llvmpipe):
// the window shows 0.4 s later, a page's first frame 0.6 s later and the window's process takes
// 90 MiB more than with cairo and the engine's CPU rendering. With a GPU the engine's hardware
// path is kept. A variable the user set beforehand is never overridden. The engine's DMA-BUF
// renderer stays on: without it CSS animations drop from 60 frames a second to 45 and a page
// is told of no video frame.
void ChooseRenderingPath(const char* deviceFolder) {
    DrawsInSoftware = !HasRenderNode(deviceFolder);
    if (!DrawsInSoftware)
        return;
    g_setenv("GSK_RENDERER", "cairo", FALSE);
    g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
}

// Composited in software, every frame of a scroll copies the whole view once more: a maximised
// page then scrolls at 35 frames a second. So on X11 a page is composited only while something
// on it needs it (a video, an animation, a 3D transform) and is otherwise drawn as it changes:
// it then scrolls at the display's rate on a fifth less CPU. Outside compositing the engine's
// scrolling thread leaves the wheel without effect, so scrolling stays on the page's main
// thread. Under a Wayland compositor a page of CSS animations was now and then left
// uncomposited that way (45-52 frames a second instead of 59, and the compositor's CPU six
// times higher), so there every page stays composited. The engine's own variables for
// compositing, set by the user, keep the engine's way.
void ConfigureRenderingPath(WebKitSettings* settings, GdkDisplay* display) {
    bool x11 = false;
#ifdef GDK_WINDOWING_X11
    x11 = display && GDK_IS_X11_DISPLAY(display);
#endif
    if (!DrawsInSoftware || !x11 || g_getenv("WEBKIT_FORCE_COMPOSITING_MODE") ||
        g_getenv("WEBKIT_DISABLE_COMPOSITING_MODE"))
        return;
    SetFeature(settings, "ForceCompositingMode", false);
    SetFeature(settings, "ThreadedScrolling", false);
}
