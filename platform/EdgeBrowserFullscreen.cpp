#include "platform/EdgeBrowserEngine.h"

// A page's element shown on the whole screen (a video's own button, requestFullscreen). The
// engine makes the window full screen itself and leaves it on Escape; the window learns of
// both to hide and bring back what it shows around the page. A page that has given the screen
// back cannot take it again on its own: the engine grants a request only in answer to a click
// or key of the person, and the Escape that left full screen does not count as one.

namespace {

void SetPageFullscreen(TEdgeBrowser* self, bool fullscreen) {
    if (self->engine->pageFullscreen == fullscreen)
        return;
    self->engine->pageFullscreen = fullscreen;
    g_signal_emit_by_name(self, "page-fullscreen-changed");
}

gboolean OnEnterFullscreen(WebKitWebView*, TEdgeBrowser* self) {
    SetPageFullscreen(self, true);
    return FALSE; // the engine makes the window full screen
}

gboolean OnLeaveFullscreen(WebKitWebView*, TEdgeBrowser* self) {
    SetPageFullscreen(self, false);
    return FALSE; // the engine gives the window its former state back
}

} // namespace

void WatchFullscreenRequests(TEdgeBrowser* self) {
    g_signal_connect(self->engine->view, "enter-fullscreen", G_CALLBACK(OnEnterFullscreen), self);
    g_signal_connect(self->engine->view, "leave-fullscreen", G_CALLBACK(OnLeaveFullscreen), self);
}

bool _TEdgeBrowser::PageFullscreen() const { return engine->pageFullscreen; }
