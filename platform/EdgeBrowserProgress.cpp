#include "platform/EdgeBrowserEngine.h"

// The load progress of the top-level page, as the engine estimates it. The engine notifies its
// estimate while a load runs and the end of the load separately; either may change what
// Progress reports.

namespace {

void OnProgressNotified(WebKitWebView*, GParamSpec*, TEdgeBrowser* self) {
    g_signal_emit_by_name(self, "progress-changed");
}

} // namespace

void WatchLoadProgress(TEdgeBrowser* self) {
    WebKitWebView* view = self->engine->view;
    g_signal_connect(view, "notify::estimated-load-progress", G_CALLBACK(OnProgressNotified), self);
    g_signal_connect(view, "notify::is-loading", G_CALLBACK(OnProgressNotified), self);
}

double _TEdgeBrowser::Progress() const {
    WebKitWebView* view = CreatedView(this);
    if (!view || !webkit_web_view_is_loading(view))
        return 0;
    return webkit_web_view_get_estimated_load_progress(view);
}
