#include "platform/EdgeBrowserEngine.h"

// Closing the window goes through the page: the engine runs its beforeunload handler, which may
// ask the person whether to leave, and says "close" once the page lets the view go. A page that
// does not answer in time (stuck in a script, its process gone) never keeps the window open;
// a question open before the person is waited for as long as the person takes.

namespace {

constexpr guint CloseWaitMs = 2000;

void AllowClose(TEdgeBrowser* self) {
    EdgeBrowserEngine* engine = self->engine;
    engine->closing = false;
    g_clear_handle_id(&engine->closeWait, g_source_remove);
    if (engine->insideTryClose)
        engine->closedAtOnce = true; // TryClose says so itself
    else
        g_signal_emit_by_name(self, "close-allowed");
}

gboolean OnCloseWait(gpointer data) {
    auto* self = T_EDGE_BROWSER(data);
    self->engine->closeWait = 0;
    if (!ScriptQuestionOpen(self))
        AllowClose(self);
    return G_SOURCE_REMOVE;
}

void WaitForThePage(TEdgeBrowser* self) {
    g_clear_handle_id(&self->engine->closeWait, g_source_remove);
    self->engine->closeWait = g_timeout_add(CloseWaitMs, OnCloseWait, self);
}

// The engine also says "close" for a page's own window.close(); only a close we asked for counts.
void OnClose(WebKitWebView*, TEdgeBrowser* self) {
    if (self->engine->closing)
        AllowClose(self);
}

} // namespace

bool _TEdgeBrowser::TryClose() {
    WebKitWebView* view = CreatedView(this);
    if (!view)
        return true;
    if (engine->closing)
        return false; // already asked; the answer is on its way
    engine->closing = true;
    engine->closedAtOnce = false;
    // A page whose process is gone lets the view go within the call.
    engine->insideTryClose = true;
    webkit_web_view_try_close(view);
    engine->insideTryClose = false;
    if (engine->closedAtOnce)
        return true;
    if (!ScriptQuestionOpen(this))
        WaitForThePage(this);
    return false;
}

void WatchClosing(TEdgeBrowser* self) {
    g_signal_connect(self->engine->view, "close", G_CALLBACK(OnClose), self);
}

void CloseQuestionShown(TEdgeBrowser* self) {
    if (self->engine->closing)
        g_clear_handle_id(&self->engine->closeWait, g_source_remove);
}

// Stay keeps the window; after Leave the page has its usual time to let the view go.
void CloseQuestionAnswered(TEdgeBrowser* self, bool leave) {
    if (!self->engine->closing)
        return;
    if (leave)
        WaitForThePage(self);
    else
        self->engine->closing = false;
}

void ForgetClosing(TEdgeBrowser* self) {
    g_clear_handle_id(&self->engine->closeWait, g_source_remove);
    self->engine->closing = false;
}
