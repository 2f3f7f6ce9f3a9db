#include "platform/EdgeBrowserEngine.h"

#include <algorithm>

// Find in page over the engine's find controller. The engine counts the matches but does not
// say which of them is current, so the current one is counted here: the first on a new search,
// then one on or back with each step, wrapping around as the search does.
namespace {

constexpr guint32 FindOptions =
    WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;

WebKitFindController* FindController(const TEdgeBrowser* self) {
    WebKitWebView* view = CreatedView(self);
    return view ? webkit_web_view_get_find_controller(view) : nullptr;
}

void RaiseFindChanged(TEdgeBrowser* self) { g_signal_emit_by_name(self, "find-changed"); }

void OnCountedMatches(WebKitFindController*, guint count, TEdgeBrowser* self) {
    EdgeBrowserEngine* engine = self->engine;
    if (engine->findText.empty())
        return; // the answer to a search that has ended since
    engine->findCount = int(std::min<guint>(count, G_MAXINT));
    engine->findIndex =
        engine->findCount == 0 ? 0 : std::clamp(engine->findIndex, 1, engine->findCount);
    RaiseFindChanged(self);
}

void OnFailedToFind(WebKitFindController*, TEdgeBrowser* self) {
    EdgeBrowserEngine* engine = self->engine;
    if (engine->findText.empty())
        return;
    engine->findCount = 0;
    engine->findIndex = 0;
    RaiseFindChanged(self);
}

// Another document has nothing of the search that was made in the last one.
void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, TEdgeBrowser* self) {
    if (event != WEBKIT_LOAD_COMMITTED)
        return;
    EdgeBrowserEngine* engine = self->engine;
    engine->findText.clear();
    engine->findCount = 0;
    engine->findIndex = 0;
    g_signal_emit_by_name(self, "find-ended");
}

// Moves the current match one step, wrapping around at either end.
void Step(TEdgeBrowser* self, int step) {
    EdgeBrowserEngine* engine = self->engine;
    WebKitFindController* finder = FindController(self);
    if (!finder || engine->findText.empty())
        return;
    if (engine->findCount > 0)
        engine->findIndex =
            (engine->findIndex - 1 + step + engine->findCount) % engine->findCount + 1;
    if (step > 0)
        webkit_find_controller_search_next(finder);
    else
        webkit_find_controller_search_previous(finder);
    RaiseFindChanged(self);
}

} // namespace

void WatchFind(TEdgeBrowser* self) {
    WebKitFindController* finder = webkit_web_view_get_find_controller(self->engine->view);
    g_signal_connect(finder, "counted-matches", G_CALLBACK(OnCountedMatches), self);
    g_signal_connect(finder, "failed-to-find-text", G_CALLBACK(OnFailedToFind), self);
    g_signal_connect(self->engine->view, "load-changed", G_CALLBACK(OnLoadChanged), self);
}

void _TEdgeBrowser::Find(const std::string& text) {
    WebKitFindController* finder = FindController(this);
    if (!finder)
        return;
    if (text.empty()) {
        FindFinish();
        return;
    }
    engine->findText = text;
    engine->findCount = 0;
    engine->findIndex = 1; // until the count says there is none
    webkit_find_controller_count_matches(finder, text.c_str(), FindOptions, G_MAXUINT);
    webkit_find_controller_search(finder, text.c_str(), FindOptions, G_MAXUINT);
}

void _TEdgeBrowser::FindNext() { Step(this, 1); }

void _TEdgeBrowser::FindPrevious() { Step(this, -1); }

void _TEdgeBrowser::FindFinish() {
    engine->findText.clear();
    engine->findCount = 0;
    engine->findIndex = 0;
    if (WebKitFindController* finder = FindController(this))
        webkit_find_controller_search_finish(finder);
    RaiseFindChanged(this);
}

int _TEdgeBrowser::FindMatchCount() const { return engine->findCount; }

int _TEdgeBrowser::FindMatchIndex() const { return engine->findIndex; }
