#include "platform/EdgeBrowser.h"

#include "platform/EdgeBrowserEngine.h"
#include "platform/ErrorPage.h"

#include <utility>

// The engine leaves the web process to its host: a dead one leaves its last frame in the view
// and says nothing, and a page that never returns to its event loop (a script that never ends,
// a loop of script dialogs) holds every later navigation request. Here a dead process is shown
// as our own page, and a command the web process does not begin in time is carried out in a
// fresh one.
//
// Every event of the watch (the time running out, the page's answer to our probe, a dialog seen
// while the command waits) carries the number of the watch it was made for and does nothing
// under a later one: a late event of an earlier command must neither end the process under a
// newer command nor let a stuck one through.
namespace {

// How long a navigation command may wait for the web process to begin it. The engine itself
// calls a process unresponsive after the same time.
constexpr guint CommandWaitMs = 3000;
// The page is asked for a sign of life this long before the wait ends: by then the command has
// reached it, and a page stuck in what the command runs first (its beforeunload handler, say)
// cannot answer. Asked together with the command, the page may answer before it runs it.
constexpr guint ProbeWaitMs = 1000;

// An event of the watch it was made for.
struct CommandEvent {
    GWeakRef browser;
    unsigned watch;
};

CommandEvent* NewEvent(TEdgeBrowser* self) {
    auto* event = new CommandEvent;
    g_weak_ref_init(&event->browser, self);
    event->watch = self->engine->watch;
    return event;
}

void FreeEvent(gpointer data) {
    auto* event = static_cast<CommandEvent*>(data);
    g_weak_ref_clear(&event->browser);
    delete event;
}

// The web view the event is for, with a reference, while its command still waits under the same
// watch; null once the view is gone, the command has begun or a newer watch has replaced it.
TEdgeBrowser* StillWaiting(CommandEvent* event) {
    auto* self = static_cast<TEdgeBrowser*>(g_weak_ref_get(&event->browser));
    if (self && self->engine && self->engine->pendingCommand && self->engine->watch == event->watch)
        return self;
    if (self)
        g_object_unref(self);
    return nullptr;
}

// Ends the web process that holds the pending command and carries the command out in a fresh
// one. The engine reports the end as asked for by us, which shows nothing.
void Restart(TEdgeBrowser* self) {
    EdgeBrowserEngine* engine = self->engine;
    g_clear_handle_id(&engine->watchdog, g_source_remove);
    auto command = std::exchange(engine->pendingCommand, nullptr);
    engine->askingPerson = false;
    if (!command || !engine->view)
        return;
    CloseScriptDialog(self);
    webkit_web_view_terminate_web_process(engine->view);
    command(engine->view);
}

// Asks the page for nothing, in a script world of our own: the answer comes only once the web
// process is back in its event loop.
void OnProbeAnswered(GObject* view, GAsyncResult* result, gpointer data) {
    auto* event = static_cast<CommandEvent*>(data);
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
    if (TEdgeBrowser* self = StillWaiting(event)) {
        if (value)
            self->engine->pageAnswered = true;
        g_object_unref(self);
    }
    g_clear_object(&value);
    FreeEvent(event);
}

void AskThePage(TEdgeBrowser* self) {
    webkit_web_view_evaluate_javascript(self->engine->view, "0", -1, "velmo", nullptr, nullptr,
                                        OnProbeAnswered, NewEvent(self));
}

// First asks the page for a sign of life, then judges by its answer.
gboolean OnWatchdog(gpointer data) {
    TEdgeBrowser* self = StillWaiting(static_cast<CommandEvent*>(data));
    if (!self)
        return G_SOURCE_REMOVE;
    EdgeBrowserEngine* engine = self->engine;
    engine->watchdog = 0;
    if (!engine->probed) {
        engine->probed = true;
        AskThePage(self);
        engine->watchdog = g_timeout_add_full(G_PRIORITY_DEFAULT, ProbeWaitMs, OnWatchdog,
                                              NewEvent(self), FreeEvent);
    } else if (engine->pageAnswered &&
               webkit_web_view_get_is_web_process_responsive(engine->view)) {
        // A page that answered and a process the engine calls responsive had a command that
        // loads nothing (a jump inside the same document, say): nothing is stuck.
        engine->pendingCommand = nullptr;
    } else {
        Restart(self);
    }
    g_object_unref(self);
    return G_SOURCE_REMOVE;
}

// Gives the pending command its time from now, under a watch of its own.
void Watch(TEdgeBrowser* self) {
    EdgeBrowserEngine* engine = self->engine;
    g_clear_handle_id(&engine->watchdog, g_source_remove);
    ++engine->watch;
    engine->probed = false;
    engine->pageAnswered = false;
    engine->watchdog = g_timeout_add_full(G_PRIORITY_DEFAULT, CommandWaitMs - ProbeWaitMs,
                                          OnWatchdog, NewEvent(self), FreeEvent);
}

gboolean RestartLater(gpointer data) {
    if (TEdgeBrowser* self = StillWaiting(static_cast<CommandEvent*>(data))) {
        Restart(self);
        g_object_unref(self);
    }
    return G_SOURCE_REMOVE;
}

void OnResponsiveChanged(WebKitWebView* view, GParamSpec*, TEdgeBrowser* self) {
    if (self->engine->pendingCommand && !self->engine->askingPerson &&
        !webkit_web_view_get_is_web_process_responsive(view))
        Restart(self);
}

void OnTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                  TEdgeBrowser* self) {
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API)
        return; // ended by Restart, which carries its command out instead
    EdgeBrowserEngine* engine = self->engine;
    g_clear_handle_id(&engine->watchdog, g_source_remove);
    engine->pendingCommand = nullptr;
    engine->askingPerson = false;
    CloseScriptDialog(self); // its page is gone
    bool memory = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT || EndedForMemory();
    const char* heading = memory ? "This page used too much memory" : "This page stopped working";
    const char* uri = webkit_web_view_get_uri(view);
    std::string address = uri ? uri : "";
    ShowOwnPage(self, ErrorPageHtml(address, "Reload the page to bring it back.", heading, heading),
                address, wesUnexpectedError);
}

} // namespace

// The question before the page is left, raised by the person's own command, is the person's to
// answer, however long that takes. Any other dialog shown while a command waits is the page
// answering the command with its next dialog: it will not let the command through.
void ScriptDialogShown(TEdgeBrowser* self, bool question) {
    EdgeBrowserEngine* engine = self->engine;
    if (!engine->pendingCommand)
        return;
    if (question) {
        engine->askingPerson = true;
        g_clear_handle_id(&engine->watchdog, g_source_remove);
        return;
    }
    g_idle_add_full(G_PRIORITY_DEFAULT, RestartLater, NewEvent(self), FreeEvent);
}

// Stay drops the command; after Leave the page has its usual time to begin it.
void QuestionAnswered(TEdgeBrowser* self, bool leave) {
    EdgeBrowserEngine* engine = self->engine;
    if (!engine->askingPerson)
        return;
    engine->askingPerson = false;
    if (leave)
        Watch(self);
    else
        CommandStarted(self);
}

void WatchWebProcess(TEdgeBrowser* self) {
    WebKitWebView* view = self->engine->view;
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(OnTerminated), self);
    g_signal_connect(view, "notify::is-web-process-responsive", G_CALLBACK(OnResponsiveChanged),
                     self);
}

void RunCommand(TEdgeBrowser* self, std::function<void(WebKitWebView*)> command) {
    EdgeBrowserEngine* engine = self->engine;
    CloseScriptDialog(self);
    engine->pendingCommand = std::move(command);
    ++engine->watch;
    engine->askingPerson = false;
    g_clear_handle_id(&engine->watchdog, g_source_remove);
    if (!webkit_web_view_get_is_web_process_responsive(engine->view)) {
        Restart(self);
        return;
    }
    auto run = engine->pendingCommand; // the engine may report the start while it runs
    run(engine->view);
    if (!engine->pendingCommand || engine->askingPerson)
        return; // begun at once, or the page asks the person first: the watch waits for the answer
    Watch(self);
}

void CommandStarted(TEdgeBrowser* self) {
    g_clear_handle_id(&self->engine->watchdog, g_source_remove);
    self->engine->pendingCommand = nullptr;
    self->engine->askingPerson = false;
}
