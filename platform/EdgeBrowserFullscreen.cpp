#include "platform/EdgeBrowserEngine.h"

// A page's element shown on the whole screen (a video's own button, requestFullscreen). The
// engine makes the window full screen itself and leaves it on Escape; the window learns of
// both to hide and bring back what it shows around the page. A page that has given the screen
// back may take it again only once the person has clicked or pressed a key in it since: else
// a page could answer Escape by taking the screen back at once, and hold it against the person.

namespace {

void SetPageFullscreen(TEdgeBrowser* self, bool fullscreen) {
    if (self->engine->pageFullscreen == fullscreen)
        return;
    self->engine->pageFullscreen = fullscreen;
    g_signal_emit_by_name(self, "page-fullscreen-changed");
}

gboolean OnEnterFullscreen(WebKitWebView*, TEdgeBrowser* self) {
    if (self->engine->fullscreenNeedsGesture)
        return TRUE; // refused: the page's request fails as if the screen were not available
    SetPageFullscreen(self, true);
    return FALSE; // the engine makes the window full screen
}

gboolean OnLeaveFullscreen(WebKitWebView*, TEdgeBrowser* self) {
    self->engine->fullscreenNeedsGesture = true;
    SetPageFullscreen(self, false);
    return FALSE; // the engine gives the window its former state back
}

// Sees the person's clicks and keys on their way into the page, and lets them go on. Escape
// does not count: it is the key that leaves full screen.
gboolean OnInput(GtkEventControllerLegacy*, GdkEvent* event, TEdgeBrowser* self) {
    GdkEventType type = gdk_event_get_event_type(event);
    if (type == GDK_BUTTON_PRESS ||
        (type == GDK_KEY_PRESS && gdk_key_event_get_keyval(event) != GDK_KEY_Escape))
        self->engine->fullscreenNeedsGesture = false;
    return FALSE;
}

} // namespace

void WatchFullscreenRequests(TEdgeBrowser* self) {
    g_signal_connect(self->engine->view, "enter-fullscreen", G_CALLBACK(OnEnterFullscreen), self);
    g_signal_connect(self->engine->view, "leave-fullscreen", G_CALLBACK(OnLeaveFullscreen), self);
    GtkEventController* input = gtk_event_controller_legacy_new();
    gtk_event_controller_set_propagation_phase(input, GTK_PHASE_CAPTURE);
    g_signal_connect(input, "event", G_CALLBACK(OnInput), self);
    gtk_widget_add_controller(GTK_WIDGET(self->engine->view), input);
}

bool _TEdgeBrowser::PageFullscreen() const { return engine->pageFullscreen; }
