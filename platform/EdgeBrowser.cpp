#include "platform/EdgeBrowser.h"

#include "platform/EdgeBrowserEngine.h"
#include "platform/ErrorPage.h"
#include "platform/SysUtils.h"

#include <jsc/jsc.h>

#include <algorithm>
#include <cmath>
#include <utility>

G_DEFINE_TYPE(TEdgeBrowser, t_edge_browser, GTK_TYPE_WIDGET)

enum { SIGNAL_NAVIGATION_COMPLETED, SIGNAL_CAPTURE_COMPLETED, SIGNAL_PROGRESS_CHANGED, N_SIGNALS };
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

void RaiseNavigationCompleted(TEdgeBrowser* self, bool isSuccess, TWebErrorStatus status) {
    g_signal_emit(self, signals[SIGNAL_NAVIGATION_COMPLETED], 0, gboolean(isSuccess), int(status));
}

struct PendingCompletion {
    TEdgeBrowser* browser; // holds a reference
    bool isSuccess;
    TWebErrorStatus status;
};

void OnTitleEvaluated(GObject* source, GAsyncResult* result, gpointer data) {
    auto* pending = static_cast<PendingCompletion*>(data);
    TEdgeBrowser* self = pending->browser;
    GError* error = nullptr;
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (self->engine && self->engine->view) {
        if (value && jsc_value_is_string(value)) {
            char* title = jsc_value_to_string(value);
            self->engine->title = title;
            g_free(title);
        } else if (const char* known = webkit_web_view_get_title(self->engine->view)) {
            self->engine->title = known;
        }
        RaiseNavigationCompleted(self, pending->isSuccess, pending->status);
    }
    g_clear_object(&value);
    g_clear_error(&error);
    g_object_unref(self);
    delete pending;
}

// The engine reports FINISHED before it reports the new document's title, so the title is
// asked of the document itself, in a script world of our own that the page cannot tamper with.
void CompleteNavigation(TEdgeBrowser* self) {
    EdgeBrowserEngine* engine = self->engine;
    auto* pending = new PendingCompletion{T_EDGE_BROWSER(g_object_ref(self)), engine->isSuccess,
                                          engine->webErrorStatus};
    webkit_web_view_evaluate_javascript(engine->view, "document.title", -1, "velmo", nullptr,
                                        nullptr, OnTitleEvaluated, pending);
}

void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, TEdgeBrowser* self) {
    EdgeBrowserEngine* engine = self->engine;
    if (event == WEBKIT_LOAD_STARTED) {
        CommandStarted(self);
        if (engine->errorPageStarting) {
            engine->errorPageStarting = false; // keeps the failure it stands for
        } else {
            engine->isSuccess = true;
            engine->webErrorStatus = wesUnknown;
        }
    } else if (event == WEBKIT_LOAD_FINISHED) {
        if (engine->skipNextFinished) {
            engine->skipNextFinished = false;
            return;
        }
        CompleteNavigation(self);
    }
}

// Handles every failure itself, so that each failed navigation completes exactly once.
gboolean OnLoadFailed(WebKitWebView* view, WebKitLoadEvent, char* failingUri, GError* error,
                      TEdgeBrowser* self) {
    EdgeBrowserEngine* engine = self->engine;
    engine->isSuccess = false;
    engine->webErrorStatus = StatusOf(error);
    engine->lastErrorCode = brNavigationFailed;
    engine->errorPageStarting = false;
    if (ShowsErrorPage(error)) {
        engine->skipNextFinished = true;
        engine->errorPageStarting = true;
        webkit_web_view_load_alternate_html(view, ErrorPageHtml(failingUri, error->message).c_str(),
                                            failingUri, nullptr);
    }
    return TRUE;
}

void OnTitleChanged(WebKitWebView* view, GParamSpec*, TEdgeBrowser* self) {
    const char* title = webkit_web_view_get_title(view);
    self->engine->title = title ? title : "";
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
        WatchLoadProgress(self);
        WatchNewWindowRequests(self);
        WatchDownloads(self);
        WatchWebProcess(self);
        WatchMemory(self);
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

std::string _TEdgeBrowser::LocationURL() const {
    WebKitWebView* view = CreatedView(this);
    const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
    if (!uri || g_ascii_strcasecmp(uri, "about:blank") == 0)
        return {};
    return uri;
}

std::string _TEdgeBrowser::DocumentTitle() const {
    return CreatedView(this) ? engine->title : std::string();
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
    ForgetScriptDialog(self);
    if (self->engine->view) {
        g_signal_handlers_disconnect_by_data(self->engine->view, self);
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
    signals[SIGNAL_PROGRESS_CHANGED] =
        g_signal_new("progress-changed", G_TYPE_FROM_CLASS(klass), G_SIGNAL_RUN_LAST, 0, nullptr,
                     nullptr, nullptr, G_TYPE_NONE, 0);
}
