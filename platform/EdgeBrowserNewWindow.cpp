#include "platform/EdgeBrowserEngine.h"

#include <memory>

// Requests of a page for a new window. There is one window: what a person asked to open in a
// new one (a link with a target, a script run by a click, the context menu) is loaded in this
// one, as any other navigation. A window a script opens by itself, a pop-up, opens nothing.
//
// Such a request comes from the page, not from the person: it may open only what the page could
// load in its own frame. A page cannot show a local file or make a document of its own up as a
// top-level page; loaded here as if typed, it could do both.

namespace {

// The origin of an address as scheme, host and port, or empty when it has none.
std::string Origin(const char* address) {
    GUri* uri = address ? g_uri_parse(address, G_URI_FLAGS_NONE, nullptr) : nullptr;
    if (!uri)
        return {};
    std::string origin;
    if (const char* host = g_uri_get_host(uri))
        origin = std::string(g_uri_get_scheme(uri)) + "://" + host + ":" +
                 std::to_string(g_uri_get_port(uri));
    g_uri_unref(uri);
    return origin;
}

// Web addresses, the empty page, and a page's own blobs; nothing a page could not load itself.
bool PageMayOpen(const char* address, const char* pageAddress) {
    if (!address)
        return false;
    std::string text = address;
    if (text == "about:blank" || text.starts_with("about:blank#") ||
        text.starts_with("about:blank?"))
        return true;
    const char* scheme = g_uri_peek_scheme(address); // in lower case
    std::string kind = scheme ? scheme : "";
    if (kind == "http" || kind == "https")
        return true;
    if (kind != "blob")
        return false;
    std::string origin = Origin(address + 5), own = Origin(pageAddress);
    return !origin.empty() && origin == own && !own.starts_with("blob");
}

GtkWidget* OnCreate(WebKitWebView* view, WebKitNavigationAction* action, TEdgeBrowser* self) {
    WebKitURIRequest* asked = webkit_navigation_action_get_request(action);
    if (!webkit_navigation_action_is_user_gesture(action) ||
        !PageMayOpen(webkit_uri_request_get_uri(asked), webkit_web_view_get_uri(view)))
        return nullptr;
    // The request itself is loaded, so that its method, body and referrer stay as the page made
    // them.
    std::shared_ptr<WebKitURIRequest> request(WEBKIT_URI_REQUEST(g_object_ref(asked)),
                                              g_object_unref);
    RunCommand(self, [request](WebKitWebView* target) {
        webkit_web_view_load_request(target, request.get());
    });
    Keep(self, brOk);
    return nullptr; // no new view: the page's window.open returns null
}

void OnOpenLink(GSimpleAction*, GVariant* address, TEdgeBrowser* self) {
    const char* link = g_variant_get_string(address, nullptr);
    if (WebKitWebView* view = CreatedView(self);
        view && PageMayOpen(link, webkit_web_view_get_uri(view)))
        self->Navigate(link);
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
