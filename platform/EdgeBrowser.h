#pragma once

#include <gtk/gtk.h>

#include <string>

// The web view. It is inert until the first Navigate, which starts creating the engine; the
// engine comes to life asynchronously and then visits the last address asked for meanwhile.
// Until then every other command does nothing and reads return empty text. Engine failures
// are kept in LastErrorCode, never raised.
//
// Signal "navigation-completed" (gboolean IsSuccess, gint WebErrorStatus): raised once for
// every completed top-level navigation, successful or not, whatever started it.
// Signal "capture-completed" (gint Result): raised when a capture has written its file or
// failed, with the result also kept in LastErrorCode.
// Signal "progress-changed": raised whenever Progress or IsLoading may have changed.
// Signal "close-allowed": raised when the page has let the view go after TryClose.
G_BEGIN_DECLS
#define T_TYPE_EDGE_BROWSER (t_edge_browser_get_type())
G_DECLARE_FINAL_TYPE(TEdgeBrowser, t_edge_browser, T, EDGE_BROWSER, GtkWidget)
G_END_DECLS

enum class TBrowserState { NotCreated, Creating, Created };

// How a navigation failed, in the web view's own terms.
enum TWebErrorStatus : int {
    wesUnknown = 0,
    wesCertificateIsInvalid = 5,
    wesServerUnreachable = 6,
    wesTimeout = 7,
    wesConnectionAborted = 9,
    wesCannotConnect = 12,
    wesHostNameNotResolved = 13,
    wesOperationCanceled = 14,
    wesUnexpectedError = 16,
};

// Result codes kept in LastErrorCode.
enum TBrowserResult : int {
    brOk = 0,
    brNavigationFailed = 1,
    brInvalidArgument = 2,
    brCaptureFailed = 3,
    // A "javascript:" address given to Navigate: it would run inside the current page.
    brScriptAddressRefused = 4,
};

// Picture formats of a page capture.
enum class TPreviewFormat { PNG, JPEG };

struct EdgeBrowserEngine;

struct _TEdgeBrowser {
    GtkWidget parent_instance;
    EdgeBrowserEngine* engine; // C++ state; the instance itself is C memory

    TBrowserState State() const;
    int LastErrorCode() const;

    // A "javascript:" address is refused (brScriptAddressRefused) and nothing is sent. A page
    // that keeps the engine from carrying out a navigation command (a script that never ends, a
    // loop of script dialogs) has its web process ended and the command carried out in a fresh
    // one, within a few seconds.
    void Navigate(const std::string& address);
    void GoBack();
    void GoForward();
    void Refresh();
    // Reloads the current page from the network, past every cache.
    void RefreshBypassingCache();
    // Stops the load in progress, if any.
    void Stop();
    // Whether a top-level load is in progress; not while a dialog of the page waits for the
    // person's answer.
    bool IsLoading() const;

    // Asks the page whether it may be closed: it may ask the person first ("Stay on Page",
    // "Leave Page"). True when the view may close at once (no engine, or no page to ask);
    // otherwise "close-allowed" follows once the page lets the view go, or when it has not
    // answered within two seconds, and never after Stay.
    bool TryClose();

    // Writes a picture of what the view shows, at the view's size, to a file in the given
    // format; the writing completes after the call has returned. Does nothing, and creates no
    // file, while the engine is not created. A failure leaves an existing file as it was and is
    // shown in a message box naming the file and the reason.
    void CapturePreview(const std::string& FileName, TPreviewFormat Format);

    // How far the top-level load has come, from above 0 to 1, from its start until it completes
    // or fails; while no page loads, how far the running download is; 0 while neither runs.
    double Progress() const;

    std::string LocationURL() const;
    std::string DocumentTitle() const;

    // The page zoom, 1.0 being the page's own size. Setting it before the engine exists does
    // nothing and is not remembered. A factor below MinZoomFactor, 0 included, is raised to it;
    // a negative factor is refused (brInvalidArgument) and the page keeps its zoom.
    void SetZoomFactor(double factor);
    static constexpr double MinZoomFactor = 0.25;
};
