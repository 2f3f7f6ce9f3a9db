#include "platform/EdgeBrowserEngine.h"

#include <memory>

// The pages one way in the engine's back-forward list, for the window's history menus.
namespace {

WebKitBackForwardListItem* HistoryItem(const TEdgeBrowser* self, int direction, int index) {
    WebKitWebView* view = CreatedView(self);
    if (!view || direction == 0 || index < 0 || index >= _TEdgeBrowser::MaxHistoryItems)
        return nullptr;
    int distance = index + 1;
    return webkit_back_forward_list_get_nth_item(webkit_web_view_get_back_forward_list(view),
                                                 direction < 0 ? -distance : distance);
}

} // namespace

std::vector<std::string> _TEdgeBrowser::HistoryTitles(int direction) const {
    std::vector<std::string> titles;
    for (int index = 0; index < MaxHistoryItems; ++index) {
        WebKitBackForwardListItem* item = HistoryItem(this, direction, index);
        if (!item)
            break;
        const char* title = webkit_back_forward_list_item_get_title(item);
        titles.push_back(title && *title ? title : webkit_back_forward_list_item_get_uri(item));
    }
    return titles;
}

// Through the same command path as back and forward, so that a stuck page is left as well.
void _TEdgeBrowser::GoToHistory(int direction, int index) {
    WebKitBackForwardListItem* item = HistoryItem(this, direction, index);
    if (!item)
        return;
    std::shared_ptr<WebKitBackForwardListItem> held(
        WEBKIT_BACK_FORWARD_LIST_ITEM(g_object_ref(item)), g_object_unref);
    RunCommand(this, [held](WebKitWebView* view) {
        webkit_web_view_go_to_back_forward_list_item(view, held.get());
    });
}
