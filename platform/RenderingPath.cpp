#include "platform/RenderingPath.h"

#include <glib.h>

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
// renderer stays on: without it scrolling keeps up with the display on less CPU, but CSS
// animations drop from 60 frames a second to 45 and a page is told of no video frame.
void ChooseRenderingPath(const char* deviceFolder) {
    if (HasRenderNode(deviceFolder))
        return;
    g_setenv("GSK_RENDERER", "cairo", FALSE);
    g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
}
