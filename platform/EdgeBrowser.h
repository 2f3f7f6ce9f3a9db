#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

// The web view. It is inert until the first Navigate, which starts creating the engine; the
// engine comes to life asynchronously and then visits the last address asked for meanwhile.
// Until then every other command does nothing and reads return empty text. Engine failures
// are kept in LastErrorCode, never raised.
//
// Signal "navigation-completed" (gboolean IsSuccess, gint WebErrorStatus): raised once for
// every completed top-level navigation, successful or not, whatever started it, in the order
// the navigations completed.
// Signal "capture-completed" (gint Result): raised when a capture has written its file or
// failed, with the result also kept in LastErrorCode.
// Signal "progress-changed": raised whenever Progress or IsLoading may have changed.
// Signal "location-changed": raised when the page's address changes without a new document (a
// fragment, the page's own history entries, back or forward within the page).
// Signal "document-title-changed": raised whenever DocumentTitle changes.
// Signal "find-changed": raised when FindMatchCount or FindMatchIndex may have changed.
// Signal "find-ended": raised when a search ends because another document was loaded.
// Signal "page-fullscreen-changed": raised when the page has taken the whole screen or given it
// back; PageFullscreen tells which.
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

    // Whether the page shows one of its elements on the whole screen. The page takes it only in
    // answer to a click or key of the person; leaving it is the person's (Escape) or the page's
    // own doing.
    bool PageFullscreen() const;

    // Asks the person, in the print dialog modal to the window, how to print the page, then
    // prints it. A page's own print() opens the same dialog; once the person has cancelled one,
    // that page's next print() calls are ignored for 2 s, then 4, 8, up to a minute, until the
    // next navigation.
    void Print();

    // Gives the keyboard focus to the page.
    void SetFocus();

    // While "navigation-completed" is raised, both name the document that completed, even when
    // the page has begun another navigation meanwhile.
    std::string LocationURL() const;
    std::string DocumentTitle() const;

    // Find in page: a search as the person types, letter case ignored, wrapping around at either
    // end; the current match is brought into view and highlighted. Empty text ends the search.
    void Find(const std::string& text);
    void FindNext();
    void FindPrevious();
    // Ends the search and clears its highlight.
    void FindFinish();
    // The number of matches of the current search, and the current one from 1 (0 when none).
    int FindMatchCount() const;
    int FindMatchIndex() const;

    // The pages one way in the history (direction -1 back, 1 forward), nearest first, at most
    // MaxHistoryItems, each by its title or, when untitled, its address.
    std::vector<std::string> HistoryTitles(int direction) const;
    // Goes straight to the page at the given place of HistoryTitles(direction).
    void GoToHistory(int direction, int index);
    static constexpr int MaxHistoryItems = 10;

    // The page zoom, 1.0 being the page's own size. Setting it before the engine exists does
    // nothing and is not remembered. A factor below MinZoomFactor, 0 included, is raised to it;
    // a negative factor is refused (brInvalidArgument) and the page keeps its zoom.
    void SetZoomFactor(double factor);
    static constexpr double MinZoomFactor = 0.25;
};
