#include "platform/EdgeBrowserEngine.h"

// The load progress of the top-level page, as the engine estimates it, or else a download's.
// The engine notifies its estimate while a load runs and the end of the load separately; either
// may change what Progress reports.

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

void SetDownloadProgress(TEdgeBrowser* self, double progress) {
    if (self->engine->downloadProgress == progress)
        return;
    self->engine->downloadProgress = progress;
    g_signal_emit_by_name(self, "progress-changed");
}

double _TEdgeBrowser::Progress() const {
    WebKitWebView* view = CreatedView(this);
    if (!view)
        return 0;
    if (!webkit_web_view_is_loading(view))
        return engine->downloadProgress;
    return webkit_web_view_get_estimated_load_progress(view);
}
