#include "platform/EdgeBrowser.h"

#include "platform/EdgeBrowserEngine.h"
#include "platform/ErrorPage.h"
#include "platform/Signals.h"
#include "platform/SysUtils.h"

#include <jsc/jsc.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

G_DEFINE_TYPE(TEdgeBrowser, t_edge_browser, GTK_TYPE_WIDGET)

enum {
    SIGNAL_NAVIGATION_COMPLETED,
    SIGNAL_CAPTURE_COMPLETED,
    SIGNAL_PROGRESS_CHANGED,
    SIGNAL_LOCATION_CHANGED,
    SIGNAL_DOCUMENT_TITLE_CHANGED,
    SIGNAL_FIND_CHANGED,
    SIGNAL_FIND_ENDED,
    SIGNAL_PAGE_FULLSCREEN_CHANGED,
    SIGNAL_CLOSE_ALLOWED,
    N_SIGNALS
};
static guint signals[N_SIGNALS];

namespace {

// The engine must be at least the release the program was built against.
bool EngineRuntimeSupported() {
    unsigned major = webkit_get_major_version(), minor = webkit_get_minor_version();
    return major > WEBKIT_MAJOR_VERSION ||
           (major == WEBKIT_MAJOR_VERSION && minor >= WEBKIT_MINOR_VERSION);
}

TWebErrorStatus StatusOf(const GError* error) {
    if (error->domain == G_RESOLVER_ERROR)
        return wesHostNameNotResolved;
    if (error->domain == G_TLS_ERROR)
        return wesCertificateIsInvalid;
    if (error->domain == G_IO_ERROR) {
        switch (error->code) {
        case G_IO_ERROR_CONNECTION_REFUSED:
            return wesCannotConnect;
        case G_IO_ERROR_TIMED_OUT:
            return wesTimeout;
        case G_IO_ERROR_HOST_UNREACHABLE:
        case G_IO_ERROR_NETWORK_UNREACHABLE:
            return wesServerUnreachable;
        case G_IO_ERROR_CONNECTION_CLOSED:
            return wesConnectionAborted;
        case G_IO_ERROR_CANCELLED:
            return wesOperationCanceled;
        default:
            return wesUnexpectedError;
        }
    }
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        g_error_matches(error, WEBKIT_POLICY_ERROR,
                        WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
        return wesOperationCanceled;
    return wesUnknown;
}

// A load that was stopped or handed over (to a newer navigation, to a download) shows nothing.
bool ShowsErrorPage(const GError* error) {
    return !g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) &&
           !g_error_matches(error, WEBKIT_POLICY_ERROR,
                            WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) &&
           !g_error_matches(error, WEBKIT_MEDIA_ERROR, WEBKIT_MEDIA_ERROR_WILL_HANDLE_LOAD);
}

// The completion names the document that completed. The page may begin another navigation
// before its title's answer comes, which changes the engine's address at once; the other
// document may even complete first, in a web process of its own, while this one is busy.
void RaiseNavigationCompleted(TEdgeBrowser* self, const std::shared_ptr<PendingCompletion>& done) {
    EdgeBrowserEngine* engine = self->engine;
    std::erase(engine->completions, done);
    done->raised = true;
    if (done->document == engine->commits)
        engine->title = done->title;
    engine->completedUri = done->uri;
    engine->completedTitle = done->title;
    engine->completing = true;
    g_signal_emit(self, signals[SIGNAL_NAVIGATION_COMPLETED], 0, gboolean(done->isSuccess),
                  int(done->status));
    if (self->engine)
        self->engine->completing = false;
}

// Completions are raised in their order, each once its title has come. One whose document has
// been replaced by a newer one is not waited for longer than a stuck page is: its process may
// never answer again.
constexpr guint ReplacedTitleWaitMs = 3000;

void RaiseReadyCompletions(TEdgeBrowser* self) {
    while (self->engine && !self->engine->completions.empty()) {
        std::shared_ptr<PendingCompletion> first = self->engine->completions.front();
        if (!first->answered && !first->overdue)
            return;
        RaiseNavigationCompleted(self, first);
    }
}

gboolean OnReplacedTitleWait(gpointer data) {
    auto* self = T_EDGE_BROWSER(data);
    self->engine->replacedTitleWait = 0;
    for (const auto& pending : self->engine->completions)
        if (pending->document < self->engine->commits)
            pending->overdue = true;
    RaiseReadyCompletions(self);
    return G_SOURCE_REMOVE;
}

// A new document is shown while earlier ones still wait for their titles.
void WaitForReplacedTitles(TEdgeBrowser* self) {
    EdgeBrowserEngine* engine = self->engine;
    if (engine->completions.empty())
        return;
    g_clear_handle_id(&engine->replacedTitleWait, g_source_remove);
    engine->replacedTitleWait = g_timeout_add(ReplacedTitleWaitMs, OnReplacedTitleWait, self);
}

struct TitleQuestion {
    TEdgeBrowser* browser; // holds a reference
    std::shared_ptr<PendingCompletion> completion;
};

void OnTitleEvaluated(GObject* source, GAsyncResult* result, gpointer data) {
    auto* question = static_cast<TitleQuestion*>(data);
    TEdgeBrowser* self = question->browser;
    PendingCompletion& pending = *question->completion;
    GError* error = nullptr;
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (self->engine && self->engine->view && !pending.raised) {
        if (value && jsc_value_is_string(value)) {
            char* title = jsc_value_to_string(value);
            pending.title = title;
            g_free(title);
        } else if (const char* known = webkit_web_view_get_title(self->engine->view);
                   known && pending.document == self->engine->commits) {
            pending.title = known;
        }
        pending.answered = true;
        RaiseReadyCompletions(self);
    }
    g_clear_object(&value);
    g_clear_error(&error);
    g_object_unref(self);
    delete question;
}

// The engine reports FINISHED before it reports the new document's title, so the title is
// asked of the document itself, in a script world of our own that the page cannot tamper with.
void CompleteNavigation(TEdgeBrowser* self) {
    EdgeBrowserEngine* engine = self->engine;
    auto pending = std::make_shared<PendingCompletion>(
        PendingCompletion{engine->isSuccess, engine->webErrorStatus, engine->documentUri,
                          engine->title, engine->commits});
    engine->completions.push_back(pending);
    webkit_web_view_evaluate_javascript(
        engine->view, "document.title", -1, "velmo", nullptr, nullptr, OnTitleEvaluated,
        new TitleQuestion{T_EDGE_BROWSER(g_object_ref(self)), pending});
}

void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, TEdgeBrowser* self) {
    EdgeBrowserEngine* engine = self->engine;
    if (event == WEBKIT_LOAD_STARTED) {
        engine->provisional = true;
        CommandStarted(self);
        if (engine->errorPageStarting) {
            engine->errorPageStarting = false; // keeps the failure it stands for
        } else {
            engine->isSuccess = true;
            engine->webErrorStatus = wesUnknown;
        }
    } else if (event == WEBKIT_LOAD_COMMITTED) {
        engine->provisional = false;
        engine->typedAddress.clear();
        const char* uri = webkit_web_view_get_uri(engine->view);
        engine->documentUri = uri ? uri : "";
        ++engine->commits;
        WaitForReplacedTitles(self);
    } else if (event == WEBKIT_LOAD_FINISHED) {
        if (engine->skipNextFinished) {
            engine->skipNextFinished = false;
            return;
        }
        CompleteNavigation(self);
    }
}

// The likely address is offered only where the engine could not take the typed text for an
// address it can load; a real address that failed (no answer, say) needs no other.
std::string OfferFor(const std::string& typed, const GError* error) {
    if (typed.empty() ||
        !g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI))
        return {};
    return LikelyAddress(typed);
}

// Handles every failure itself, so that each failed navigation completes exactly once.
gboolean OnLoadFailed(WebKitWebView* view, WebKitLoadEvent, char* failingUri, GError* error,
                      TEdgeBrowser* self) {
    EdgeBrowserEngine* engine = self->engine;
    engine->isSuccess = false;
    engine->webErrorStatus = StatusOf(error);
    engine->lastErrorCode = brNavigationFailed;
    engine->errorPageStarting = false;
    engine->provisional = false;
    if (ShowsErrorPage(error)) {
        engine->skipNextFinished = true;
        engine->errorPageStarting = true;
        std::string likely = OfferFor(engine->typedAddress, error);
        webkit_web_view_load_alternate_html(view,
                                            ErrorPageHtml(failingUri, error->message,
                                                          "This page could not be loaded",
                                                          "Problem loading page", likely)
                                                .c_str(),
                                            failingUri, nullptr);
    }
    return TRUE;
}

void OnTitleChanged(WebKitWebView* view, GParamSpec*, TEdgeBrowser* self) {
    const char* title = webkit_web_view_get_title(view);
    self->engine->title = title ? title : "";
    // What a completion not yet raised will name, should a new document come before its answer.
    bool completing = webkit_web_view_is_loading(view);
    for (const auto& pending : self->engine->completions)
        if (pending->document == self->engine->commits) {
            completing = true;
            if (title)
                pending->title = title;
        }
    // Within a load the completion names the title, together with the address: a caption
    // shown before it would be a document whose address the box does not show yet.
    if (!completing)
        g_signal_emit(self, signals[SIGNAL_DOCUMENT_TITLE_CHANGED], 0);
}

// The address changed while no load is in progress: a navigation within the document, which
// raises no load events. The engine changes its address as soon as a load is asked for, before
// it reports the load's start; a navigation within the document while the page is still loading
// is looked at once the load is over.
gboolean CheckSameDocumentNavigation(gpointer data) {
    auto* self = T_EDGE_BROWSER(data);
    EdgeBrowserEngine* engine = self->engine;
    engine->uriCheck = 0;
    const char* uri = webkit_web_view_get_uri(engine->view);
    if (engine->provisional || webkit_web_view_is_loading(engine->view) || !uri ||
        engine->documentUri == uri)
        return G_SOURCE_REMOVE;
    engine->documentUri = uri;
    g_signal_emit(self, signals[SIGNAL_LOCATION_CHANGED], 0);
    return G_SOURCE_REMOVE;
}

// Looked at once the engine has told everything that came with the change.
void OnUriChanged(WebKitWebView*, GParamSpec*, TEdgeBrowser* self) {
    if (!self->engine->uriCheck)
        self->engine->uriCheck =
            g_idle_add_full(G_PRIORITY_HIGH, CheckSameDocumentNavigation, self, nullptr);
}

// Until its engine is made the browser is held weakly: a window closed meanwhile takes it along,
// and no engine is made for it.
gboolean CreateEngine(gpointer data) {
    auto* self = static_cast<TEdgeBrowser*>(g_weak_ref_get(static_cast<GWeakRef*>(data)));
    if (!self)
        return G_SOURCE_REMOVE;
    EdgeBrowserEngine* engine = self->engine;
    if (!engine->disposed) {
        WebKitWebContext* context = NewWebContext();
        engine->view =
            WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
        g_object_unref(context);
        gtk_widget_set_hexpand(GTK_WIDGET(engine->view), TRUE);
        gtk_widget_set_vexpand(GTK_WIDGET(engine->view), TRUE);
        gtk_widget_set_parent(GTK_WIDGET(engine->view), GTK_WIDGET(self));
        g_signal_connect(engine->view, "load-changed", G_CALLBACK(OnLoadChanged), self);
        g_signal_connect(engine->view, "load-failed", G_CALLBACK(OnLoadFailed), self);
        g_signal_connect(engine->view, "notify::title", G_CALLBACK(OnTitleChanged), self);
        g_signal_connect(engine->view, "notify::uri", G_CALLBACK(OnUriChanged), self);
        g_signal_connect(engine->view, "notify::is-loading", G_CALLBACK(OnUriChanged), self);
        WatchLoadProgress(self);
        WatchFind(self);
        WatchNewWindowRequests(self);
        WatchDownloads(self);
        WatchWebProcess(self);
        WatchScriptDialogs(self);
        WatchClosing(self);
        WatchMemory(self);
        WatchFullscreenRequests(self);
        WatchPrintRequests(self);
        WatchPermissionRequests(self);
        engine->state = TBrowserState::Created;
        if (engine->hasRemembered) {
            engine->hasRemembered = false;
            self->Navigate(std::exchange(engine->remembered, {}));
        }
    }
    g_object_unref(self);
    return G_SOURCE_REMOVE;
}

// A "javascript:" address, read as the engine's address parser reads it: blanks and control
// characters ahead of it are skipped and tabs and line breaks anywhere are dropped.
bool IsScriptAddress(const std::string& address) {
    std::string scheme;
    for (char c : address) {
        if (c == '\t' || c == '\n' || c == '\r' || (scheme.empty() && guchar(c) <= ' '))
            continue;
        scheme += g_ascii_tolower(c);
        if (scheme.size() == 11)
            break;
    }
    return scheme == "javascript:";
}

} // namespace

void ShowOwnPage(TEdgeBrowser* self, const std::string& html, const std::string& address,
                 TWebErrorStatus status) {
    EdgeBrowserEngine* engine = self->engine;
    engine->isSuccess = false;
    engine->webErrorStatus = status;
    engine->lastErrorCode = brNavigationFailed;
    engine->skipNextFinished = false;
    engine->errorPageStarting = true;
    webkit_web_view_load_alternate_html(engine->view, html.c_str(), address.c_str(), nullptr);
}

TBrowserState _TEdgeBrowser::State() const { return engine->state; }

int _TEdgeBrowser::LastErrorCode() const { return engine->lastErrorCode; }

void _TEdgeBrowser::Navigate(const std::string& address) {
    // Such an address runs its script inside the current page, as that site: whoever talks a
    // person into pasting one gets the person's session there.
    if (IsScriptAddress(address)) {
        Keep(this, brScriptAddressRefused);
        return;
    }
    if (CreatedView(this)) {
        engine->typedAddress = address;
        RunCommand(this, [address](WebKitWebView* view) {
            webkit_web_view_load_uri(view, address.c_str());
        });
        Keep(this, brOk);
        return;
    }
    if (!Trim(address).empty()) {
        engine->remembered = address;
        engine->hasRemembered = true;
    }
    if (engine->state == TBrowserState::NotCreated && EngineRuntimeSupported()) {
        engine->state = TBrowserState::Creating;
        // Ahead of the window's first paint: the engine then launches its processes while the
        // window draws, instead of after it (about 15 ms sooner to the first page here).
        auto* browser = g_new0(GWeakRef, 1);
        g_weak_ref_init(browser, this);
        g_idle_add_full(G_PRIORITY_HIGH, CreateEngine, browser, [](gpointer data) {
            g_weak_ref_clear(static_cast<GWeakRef*>(data));
            g_free(data);
        });
    }
}

void _TEdgeBrowser::GoBack() {
    if (WebKitWebView* view = CreatedView(this); view && webkit_web_view_can_go_back(view))
        RunCommand(this, webkit_web_view_go_back);
}

void _TEdgeBrowser::GoForward() {
    if (WebKitWebView* view = CreatedView(this); view && webkit_web_view_can_go_forward(view))
        RunCommand(this, webkit_web_view_go_forward);
}

void _TEdgeBrowser::Refresh() {
    if (CreatedView(this))
        RunCommand(this, webkit_web_view_reload);
}

void _TEdgeBrowser::RefreshBypassingCache() {
    if (CreatedView(this))
        RunCommand(this, webkit_web_view_reload_bypass_cache);
}

void _TEdgeBrowser::Stop() {
    if (WebKitWebView* view = CreatedView(this))
        webkit_web_view_stop_loading(view);
}

void _TEdgeBrowser::SetFocus() {
    if (WebKitWebView* view = CreatedView(this))
        gtk_widget_grab_focus(GTK_WIDGET(view));
}

// A load held by a page's dialog goes nowhere until the person answers it: Escape is the
// dialog's then.
bool _TEdgeBrowser::IsLoading() const {
    WebKitWebView* view = CreatedView(this);
    return view && webkit_web_view_is_loading(view) && !engine->scriptDialog;
}

std::string _TEdgeBrowser::LocationURL() const {
    WebKitWebView* view = CreatedView(this);
    const char* uri = !view                ? nullptr
                      : engine->completing ? engine->completedUri.c_str()
                                           : webkit_web_view_get_uri(view);
    if (!uri || g_ascii_strcasecmp(uri, "about:blank") == 0)
        return {};
    return uri;
}

std::string _TEdgeBrowser::DocumentTitle() const {
    if (!CreatedView(this))
        return {};
    return engine->completing ? engine->completedTitle : engine->title;
}

void _TEdgeBrowser::SetZoomFactor(double factor) {
    WebKitWebView* view = CreatedView(this);
    if (!view)
        return;
    // The engine takes any factor unchecked: 0 breaks the page's metrics, negatives are taken
    // as they come, and below a quarter text is no longer readable. A factor of 0 is the
    // smallest zoom, so that the page never keeps a zoom other than the one asked for.
    if (!(factor >= 0) || !std::isfinite(factor)) {
        Keep(this, brInvalidArgument);
        return;
    }
    webkit_web_view_set_zoom_level(view, std::max(factor, MinZoomFactor));
    Keep(this, brOk);
}

static void t_edge_browser_init(TEdgeBrowser* self) { self->engine = new EdgeBrowserEngine; }

static void t_edge_browser_dispose(GObject* object) {
    TEdgeBrowser* self = T_EDGE_BROWSER(object);
    self->engine->disposed = true;
    CancelDownloads(self);
    g_clear_handle_id(&self->engine->watchdog, g_source_remove);
    g_clear_handle_id(&self->engine->memoryWatch, g_source_remove);
    g_clear_handle_id(&self->engine->replacedTitleWait, g_source_remove);
    g_clear_handle_id(&self->engine->uriCheck, g_source_remove);
    ForgetScriptDialog(self);
    ClosePrintDialog(self);
    ClosePermissionQuestions(self);
    ForgetClosing(self);
    if (self->engine->view) {
        g_signal_handlers_disconnect_by_data(self->engine->view, self);
        g_signal_handlers_disconnect_by_data(
            webkit_web_view_get_find_controller(self->engine->view), self);
        gtk_widget_unparent(GTK_WIDGET(self->engine->view));
        self->engine->view = nullptr;
    }
    G_OBJECT_CLASS(t_edge_browser_parent_class)->dispose(object);
}

static void t_edge_browser_finalize(GObject* object) {
    TEdgeBrowser* self = T_EDGE_BROWSER(object);
    delete self->engine;
    self->engine = nullptr;
    G_OBJECT_CLASS(t_edge_browser_parent_class)->finalize(object);
}

static void t_edge_browser_class_init(TEdgeBrowserClass* klass) {
    GObjectClass* object_class = G_OBJECT_CLASS(klass);
    object_class->dispose = t_edge_browser_dispose;
    object_class->finalize = t_edge_browser_finalize;
    gtk_widget_class_set_layout_manager_type(GTK_WIDGET_CLASS(klass), GTK_TYPE_BIN_LAYOUT);
    gtk_widget_class_set_css_name(GTK_WIDGET_CLASS(klass), "edge-browser");
    signals[SIGNAL_NAVIGATION_COMPLETED] =
        g_signal_new("navigation-completed", G_TYPE_FROM_CLASS(klass), G_SIGNAL_RUN_LAST, 0,
                     nullptr, nullptr, nullptr, G_TYPE_NONE, 2, G_TYPE_BOOLEAN, G_TYPE_INT);
    signals[SIGNAL_CAPTURE_COMPLETED] =
        g_signal_new("capture-completed", G_TYPE_FROM_CLASS(klass), G_SIGNAL_RUN_LAST, 0, nullptr,
                     nullptr, nullptr, G_TYPE_NONE, 1, G_TYPE_INT);
    signals[SIGNAL_PROGRESS_CHANGED] = NewSignal(klass, "progress-changed");
    signals[SIGNAL_LOCATION_CHANGED] = NewSignal(klass, "location-changed");
    signals[SIGNAL_DOCUMENT_TITLE_CHANGED] = NewSignal(klass, "document-title-changed");
    signals[SIGNAL_FIND_CHANGED] = NewSignal(klass, "find-changed");
    signals[SIGNAL_FIND_ENDED] = NewSignal(klass, "find-ended");
    signals[SIGNAL_PAGE_FULLSCREEN_CHANGED] = NewSignal(klass, "page-fullscreen-changed");
    signals[SIGNAL_CLOSE_ALLOWED] = NewSignal(klass, "close-allowed");
}
