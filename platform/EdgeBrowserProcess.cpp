#include "platform/EdgeBrowser.h"

#include "platform/EdgeBrowserEngine.h"
#include "platform/ErrorPage.h"

#include <utility>
#include <vector>

// The engine leaves the web process to its host: a dead one leaves its last frame in the view
// and says nothing, and a page that never returns to its event loop (a script that never ends,
// a loop of script dialogs) holds every later navigation request. Here a dead process is shown
// as our own page, and a command the web process does not begin in time is carried out in a
// fresh one.
namespace {

// How long a navigation command may wait for the web process to begin it. The engine itself
// calls a process unresponsive after the same time.
constexpr guint CommandWaitMs = 3000;

void CloseScriptDialog(TEdgeBrowser* self);

// Ends the web process that holds the pending command and carries the command out in a fresh
// one. The engine reports the end as asked for by us, which shows nothing.
void Restart(TEdgeBrowser* self) {
    EdgeBrowserEngine* engine = self->engine;
    g_clear_handle_id(&engine->watchdog, g_source_remove);
    auto command = std::exchange(engine->pendingCommand, nullptr);
    if (!command || !engine->view)
        return;
    CloseScriptDialog(self);
    webkit_web_view_terminate_web_process(engine->view);
    command(engine->view);
}

gboolean OnWatchdog(gpointer data) {
    auto* self = T_EDGE_BROWSER(data);
    EdgeBrowserEngine* engine = self->engine;
    engine->watchdog = 0;
    // A page that answered and a process the engine calls responsive had a command that loads
    // nothing (a jump inside the same document, say): nothing is stuck.
    if (engine->pageAnswered && webkit_web_view_get_is_web_process_responsive(engine->view))
        engine->pendingCommand = nullptr;
    else
        Restart(self);
    return G_SOURCE_REMOVE;
}

// Asks the page for nothing, in a script world of our own: the answer comes only once the web
// process is back in its event loop.
struct Probe {
    GWeakRef browser;
};

void OnProbeAnswered(GObject* view, GAsyncResult* result, gpointer data) {
    auto* probe = static_cast<Probe*>(data);
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
    if (auto* self = static_cast<TEdgeBrowser*>(g_weak_ref_get(&probe->browser))) {
        if (value && self->engine->pendingCommand)
            self->engine->pageAnswered = true;
        g_object_unref(self);
    }
    g_clear_object(&value);
    g_weak_ref_clear(&probe->browser);
    delete probe;
}

void AskThePage(TEdgeBrowser* self) {
    auto* probe = new Probe;
    g_weak_ref_init(&probe->browser, self);
    webkit_web_view_evaluate_javascript(self->engine->view, "0", -1, "velmo", nullptr, nullptr,
                                        OnProbeAnswered, probe);
}

// The engine shows a script dialog as a widget over the page, which goes away only when one of
// its buttons is used; closing the dialog through the engine's call answers the page but leaves
// the widget in place.
GtkWidget* ShownDialog(GtkWidget* root) {
    if (g_str_equal(G_OBJECT_TYPE_NAME(root), "WebKitScriptDialogImpl"))
        return root;
    for (GtkWidget* child = gtk_widget_get_first_child(root); child;
         child = gtk_widget_get_next_sibling(child))
        if (GtkWidget* found = ShownDialog(child))
            return found;
    return nullptr;
}

void CollectButtons(GtkWidget* root, std::vector<GtkWidget*>& buttons) {
    if (GTK_IS_BUTTON(root))
        buttons.push_back(root);
    for (GtkWidget* child = gtk_widget_get_first_child(root); child;
         child = gtk_widget_get_next_sibling(child))
        CollectButtons(child, buttons);
}

// Answers the dialog the page has open, if any, as a user leaving the page would: a question
// is cancelled, and a page asking before it is left is left. Answering a dialog that is no
// longer open does nothing.
void CloseScriptDialog(TEdgeBrowser* self) {
    WebKitScriptDialog* dialog = std::exchange(self->engine->scriptDialog, nullptr);
    if (!dialog)
        return;
    bool leave =
        webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM;
    std::vector<GtkWidget*> buttons;
    if (GtkWidget* shown = ShownDialog(GTK_WIDGET(self->engine->view)))
        CollectButtons(shown, buttons);
    if (!buttons.empty()) {
        gtk_widget_activate(leave ? buttons.back() : buttons.front());
    } else {
        if (leave)
            webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
        webkit_script_dialog_close(dialog);
    }
    webkit_script_dialog_unref(dialog);
}

gboolean RestartLater(gpointer data) {
    Restart(T_EDGE_BROWSER(data));
    return G_SOURCE_REMOVE;
}

// A page answering a pending command with the next dialog will not let it through.
gboolean OnScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, TEdgeBrowser* self) {
    ForgetScriptDialog(self);
    self->engine->scriptDialog = webkit_script_dialog_ref(dialog);
    if (self->engine->pendingCommand)
        g_idle_add_full(G_PRIORITY_DEFAULT, RestartLater, g_object_ref(self), g_object_unref);
    return FALSE; // the engine shows it
}

void OnResponsiveChanged(WebKitWebView* view, GParamSpec*, TEdgeBrowser* self) {
    if (self->engine->pendingCommand && !webkit_web_view_get_is_web_process_responsive(view))
        Restart(self);
}

void OnTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                  TEdgeBrowser* self) {
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API)
        return; // ended by Restart, which carries its command out instead
    EdgeBrowserEngine* engine = self->engine;
    g_clear_handle_id(&engine->watchdog, g_source_remove);
    engine->pendingCommand = nullptr;
    bool memory = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT || EndedForMemory();
    const char* heading = memory ? "This page used too much memory" : "This page stopped working";
    const char* uri = webkit_web_view_get_uri(view);
    std::string address = uri ? uri : "";
    ShowOwnPage(self, ErrorPageHtml(address, "Reload the page to bring it back.", heading, heading),
                address, wesUnexpectedError);
}

} // namespace

void ForgetScriptDialog(TEdgeBrowser* self) {
    if (WebKitScriptDialog* dialog = std::exchange(self->engine->scriptDialog, nullptr))
        webkit_script_dialog_unref(dialog);
}

void WatchWebProcess(TEdgeBrowser* self) {
    WebKitWebView* view = self->engine->view;
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(OnTerminated), self);
    g_signal_connect(view, "notify::is-web-process-responsive", G_CALLBACK(OnResponsiveChanged),
                     self);
    g_signal_connect(view, "script-dialog", G_CALLBACK(OnScriptDialog), self);
}

void RunCommand(TEdgeBrowser* self, std::function<void(WebKitWebView*)> command) {
    EdgeBrowserEngine* engine = self->engine;
    engine->pendingCommand = std::move(command);
    engine->pageAnswered = false;
    g_clear_handle_id(&engine->watchdog, g_source_remove);
    CloseScriptDialog(self);
    if (!webkit_web_view_get_is_web_process_responsive(engine->view)) {
        Restart(self);
        return;
    }
    auto run = engine->pendingCommand; // the engine may report the start while it runs
    run(engine->view);
    if (!engine->pendingCommand)
        return; // begun at once
    AskThePage(self);
    engine->watchdog = g_timeout_add(CommandWaitMs, OnWatchdog, self);
}

void CommandStarted(TEdgeBrowser* self) {
    g_clear_handle_id(&self->engine->watchdog, g_source_remove);
    self->engine->pendingCommand = nullptr;
}
