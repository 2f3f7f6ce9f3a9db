#pragma once

// Private to the web view's own sources: the engine state behind TEdgeBrowser.

#include "platform/EdgeBrowser.h"

#include <webkit/webkit.h>

#include <deque>
#include <functional>
#include <memory>
#include <map>
#include <string>
#include <vector>

// A completed navigation waiting for its document's title.
struct PendingCompletion {
    bool isSuccess;
    TWebErrorStatus status;
    std::string uri;       // the address of the document that completed
    std::string title;     // its title as known so far
    unsigned document;     // the number of documents committed before it completed
    bool answered = false; // its title has come
    bool overdue = false;  // replaced by a newer document, and waited for long enough
    bool raised = false;
};

struct EdgeBrowserEngine {
    TBrowserState state = TBrowserState::NotCreated;
    WebKitWebView* view = nullptr;
    int lastErrorCode = brOk;
    bool disposed = false;

    // The address asked for before the engine existed, visited once it does.
    std::string remembered;
    bool hasRemembered = false;

    // Outcome of the top-level navigation in progress.
    bool isSuccess = true;
    TWebErrorStatus webErrorStatus = wesUnknown;
    // A failed load is followed by its own FINISHED and then by a whole load cycle for the
    // error page; the navigation completes when that second cycle finishes.
    bool skipNextFinished = false;
    bool errorPageStarting = false;

    // The title of the current document as last learnt from the engine.
    std::string title;
    // The address of the document last committed, or as a same-document navigation left it.
    std::string documentUri;
    // Between a load's start and its commit the engine's address is the one being asked for.
    bool provisional = false;
    guint uriCheck = 0; // the look at a changed address, once the engine has told all
    // The text last given to Navigate, until a document commits: what a person typed.
    std::string typedAddress;
    // The documents committed so far, and the completions waiting for their titles, in order.
    unsigned commits = 0;
    std::deque<std::shared_ptr<PendingCompletion>> completions;
    guint replacedTitleWait = 0;
    // While the completion is raised: the address and title of the document that completed.
    bool completing = false;
    std::string completedUri, completedTitle;

    // Find in page: the text searched for, the matches counted and the current one (0 if none).
    std::string findText;
    int findCount = 0;
    int findIndex = 0;

    // Downloads still running, and how far they are (0 when none runs).
    std::vector<struct Download*> downloads;
    double downloadProgress = 0;

    // A navigation command asked for and not yet begun by the web process, and the watch on
    // it: the web process that does not begin it in time is ended and the command repeated.
    std::function<void(WebKitWebView*)> pendingCommand;
    guint watchdog = 0;
    bool probed = false;
    bool pageAnswered = false;
    // Counts the watches (one for each command, another once the person has let the page go),
    // so that a late event of an earlier watch is told from one of the current watch.
    unsigned watch = 0;
    // The page asks the person whether to leave it for the pending command: the watch waits.
    bool askingPerson = false;

    // The script dialog shown over the page, answered before the next navigation command.
    GtkWidget* scriptDialog = nullptr;
    // When the page's last dialog closed, and whether the person blocked its dialogs; both
    // forgotten with its document.
    gint64 lastDialogClosed = 0;
    bool dialogsBlocked = false;
    // The scheme, host and port of the document shown, named in its dialogs.
    std::string pageOrigin;

    // The window asked to close: the page is given a little while to let it go.
    bool closing = false;
    guint closeWait = 0;
    bool insideTryClose = false;
    bool closedAtOnce = false;

    // The watch on the web processes' memory, and the processes last found.
    guint memoryWatch = 0;
    std::vector<int> webProcesses;
    unsigned memoryTicks = 0;

    // Whether the page shows one of its elements on the whole screen.
    bool pageFullscreen = false;

    // The print dialog shown, if any; the settings last chosen in it; how long a page that
    // cancelled its print dialog is not listened to, and until when.
    GtkWidget* printDialog = nullptr;
    GtkPrintSettings* printSettings = nullptr;
    GtkPageSetup* pageSetup = nullptr;
    int printPauseSeconds = 0;
    gint64 printRefusedUntil = 0;

    // The person's answers to the pages' requests (a site and a kind of request to whether it
    // was allowed), kept as long as the window, and the questions still open.
    std::map<std::string, bool> permissions;
    std::vector<struct PermissionQuestion*> questions;
};

// Stores a result and reports whether it is a success.
inline bool Keep(TEdgeBrowser* browser, int result) {
    browser->engine->lastErrorCode = result;
    return result == brOk;
}

// The engine's answers to what a page does beyond showing itself, each in a file of its own.
// Downloads (EdgeBrowserDownload.cpp): asked for, written beside their target, moved into place.
void WatchDownloads(TEdgeBrowser* browser);
void CancelDownloads(TEdgeBrowser* browser);
// The web process (EdgeBrowserProcess.cpp): its end is shown, and a stuck one is replaced.
void WatchWebProcess(TEdgeBrowser* browser);
void RunCommand(TEdgeBrowser* browser, std::function<void(WebKitWebView*)> command);
void CommandStarted(TEdgeBrowser* browser);
// A dialog the page showed, and whether it asks the person before the page is left; the
// person's answer to that question (leave or stay).
void ScriptDialogShown(TEdgeBrowser* browser, bool question);
void QuestionAnswered(TEdgeBrowser* browser, bool leave);
// Script dialogs (EdgeBrowserScriptDialog.cpp): drawn over the page and answered by the person.
void WatchScriptDialogs(TEdgeBrowser* browser);
// Whether the question before the page is left is open.
bool ScriptQuestionOpen(const TEdgeBrowser* browser);
// Answers the open dialog, if any, as a person leaving the page would: a dialog is cancelled, the
// question before leaving is answered with leave.
void CloseScriptDialog(TEdgeBrowser* browser);
// Answers the open dialog, if any, as cancelled and tells nobody: the view is going away.
void ForgetScriptDialog(TEdgeBrowser* browser);
// Closing (EdgeBrowserClose.cpp): the page's question before the window closes.
void WatchClosing(TEdgeBrowser* browser);
void CloseQuestionShown(TEdgeBrowser* browser);
void CloseQuestionAnswered(TEdgeBrowser* browser, bool leave);
void ForgetClosing(TEdgeBrowser* browser);
// Memory (EdgeBrowserMemory.cpp): the web processes' ceiling.
WebKitWebContext* NewWebContext();
void WatchMemory(TEdgeBrowser* browser);
// Whether the web process that just ended was ended for its memory, or died holding most of it.
bool EndedForMemory();
// Completes the navigation in progress as failed with a page of our own standing for it.
void ShowOwnPage(TEdgeBrowser* browser, const std::string& html, const std::string& address,
                 TWebErrorStatus status);

// The engine's view when created, null otherwise: commands on an uncreated engine do nothing.
inline WebKitWebView* CreatedView(const TEdgeBrowser* browser) {
    return browser->engine->state == TBrowserState::Created ? browser->engine->view : nullptr;
}

// Each engine concern connects itself to the view when the engine has been created.
void WatchLoadProgress(TEdgeBrowser* browser);
// Records how far the running download is and tells the window (EdgeBrowserProgress.cpp).
void SetDownloadProgress(TEdgeBrowser* browser, double progress);
void WatchNewWindowRequests(TEdgeBrowser* browser);
// Find in page (EdgeBrowserFind.cpp): a search ends when another document loads.
void WatchFind(TEdgeBrowser* browser);
// A page's full screen (EdgeBrowserFullscreen.cpp).
void WatchFullscreenRequests(TEdgeBrowser* browser);
// Makes a dialog modal to the browser's window and closed with it; the window can still be
// closed while the dialog shows (EdgeBrowserPrint.cpp).
void MakeModalToWindow(TEdgeBrowser* browser, GtkWindow* dialog);
// Printing (EdgeBrowserPrint.cpp).
void WatchPrintRequests(TEdgeBrowser* browser);
void ClosePrintDialog(TEdgeBrowser* browser);
// A page's requests for notifications, location, camera and microphone
// (EdgeBrowserPermission.cpp).
void WatchPermissionRequests(TEdgeBrowser* browser);
void ClosePermissionQuestions(TEdgeBrowser* browser);
