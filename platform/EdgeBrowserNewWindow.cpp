#include "platform/EdgeBrowserEngine.h"

// Requests of a page for a new window. There is one window: what a person asked to open in a
// new one (a link with a target, a script run by a click, the context menu) is loaded in this
// one, as any other navigation. A window a script opens by itself, a pop-up, opens nothing.

namespace {

GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction* action, TEdgeBrowser* self) {
    if (webkit_navigation_action_is_user_gesture(action)) {
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        self->Navigate(webkit_uri_request_get_uri(request));
    }
    return nullptr; // no new view: the page's window.open returns null
}

void OnOpenLink(GSimpleAction*, GVariant* address, TEdgeBrowser* self) {
    self->Navigate(g_variant_get_string(address, nullptr));
}

// The engine asks for its new window from the context menu as if no person had asked (no user
// gesture), so the menu's item is replaced by one that opens the link here directly.
gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu* menu, WebKitHitTestResult* hit,
                       TEdgeBrowser* self) {
    const char* link = webkit_hit_test_result_get_link_uri(hit);
    int position = 0;
    for (GList* item = webkit_context_menu_get_items(menu); item && link;
         item = item->next, ++position) {
        auto* stock = WEBKIT_CONTEXT_MENU_ITEM(item->data);
        if (webkit_context_menu_item_get_stock_action(stock) !=
            WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW)
            continue;
        GSimpleAction* action = g_simple_action_new("open-link-here", G_VARIANT_TYPE_STRING);
        g_signal_connect_object(action, "activate", G_CALLBACK(OnOpenLink), self,
                                G_CONNECT_DEFAULT);
        WebKitContextMenuItem* here = webkit_context_menu_item_new_from_gaction(
            G_ACTION(action), "Open Link in New _Window", g_variant_new_string(link));
        webkit_context_menu_remove(menu, stock);
        webkit_context_menu_insert(menu, here, position);
        g_object_unref(action);
        break;
    }
    return FALSE; // the menu shows
}

} // namespace

void WatchNewWindowRequests(TEdgeBrowser* self) {
    g_signal_connect(self->engine->view, "create", G_CALLBACK(OnCreate), self);
    g_signal_connect(self->engine->view, "context-menu", G_CALLBACK(OnContextMenu), self);
}
