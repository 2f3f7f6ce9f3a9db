#pragma once

// Private to the web view's own sources: the engine state behind TEdgeBrowser.

#include "platform/EdgeBrowser.h"

#include <webkit/webkit.h>

#include <string>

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
};

// Stores a result and reports whether it is a success.
inline bool Keep(TEdgeBrowser* browser, int result) {
    browser->engine->lastErrorCode = result;
    return result == brOk;
}

// The engine's view when created, null otherwise: commands on an uncreated engine do nothing.
inline WebKitWebView* CreatedView(const TEdgeBrowser* browser) {
    return browser->engine->state == TBrowserState::Created ? browser->engine->view : nullptr;
}

// Each engine concern connects itself to the view when the engine has been created.
void WatchLoadProgress(TEdgeBrowser* browser);
void WatchNewWindowRequests(TEdgeBrowser* browser);
