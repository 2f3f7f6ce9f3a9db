#include "platform/EdgeBrowserEngine.h"

#include "platform/Application.h"

#include <algorithm>

// A page's requests to show notifications, to know where the person is, or to use the camera
// or the microphone. The engine refuses them all without a word; here the person is asked, in
// a dialog modal to the window that names the site as the address box shows it. The answer
// holds for that site and that kind of request as long as the window; it is never written
// down. Closing the dialog denies the request.

struct PermissionQuestion {
    TEdgeBrowser* browser;
    std::string key;                                // the site and the kind of request
    std::vector<WebKitPermissionRequest*> requests; // owned; all answered by this question
    GtkWidget* dialog;
};

namespace {

// What a request asks for, in words that follow "The site ... wants to"; empty for a request
// this window does not ask about, which the engine then refuses.
std::string KindOf(WebKitPermissionRequest* request) {
    if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request))
        return "show notifications";
    if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request))
        return "know your location";
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
        if (webkit_user_media_permission_is_for_display_device(media))
            return {};
        bool camera = webkit_user_media_permission_is_for_video_device(media);
        bool microphone = webkit_user_media_permission_is_for_audio_device(media);
        if (camera && microphone)
            return "use your camera and microphone";
        if (camera)
            return "use your camera";
        if (microphone)
            return "use your microphone";
    }
    return {};
}

// The site of the page shown: scheme, host and port, as the address box writes them.
std::string SiteOf(WebKitWebView* view) {
    const char* uri = webkit_web_view_get_uri(view);
    GUri* parsed = uri ? g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr) : nullptr;
    if (!parsed)
        return uri ? uri : "";
    std::string site = std::string(g_uri_get_scheme(parsed)) + "://";
    if (const char* host = g_uri_get_host(parsed))
        site += host;
    if (g_uri_get_port(parsed) > 0)
        site += ":" + std::to_string(g_uri_get_port(parsed));
    g_uri_unref(parsed);
    return site;
}

void Answer(WebKitPermissionRequest* request, bool allowed) {
    if (allowed)
        webkit_permission_request_allow(request);
    else
        webkit_permission_request_deny(request);
}

// Answers every request the question stands for and forgets it; the dialog goes with it.
void Settle(PermissionQuestion* question, bool allowed) {
    for (WebKitPermissionRequest* request : question->requests) {
        Answer(request, allowed);
        g_object_unref(request);
    }
    question->requests.clear();
    if (EdgeBrowserEngine* engine = question->browser->engine)
        std::erase(engine->questions, question);
}

void OnQuestionDestroyed(GtkWidget*, PermissionQuestion* question) {
    Settle(question, false);
    g_object_unref(question->browser);
    delete question;
}

// GtkMessageDialog is the message box GTK 4.8 has; its successor arrives in 4.10.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

void OnQuestionAnswered(GtkDialog* dialog, int response, PermissionQuestion* question) {
    bool allowed = response == GTK_RESPONSE_ACCEPT;
    if (response == GTK_RESPONSE_ACCEPT || response == GTK_RESPONSE_REJECT)
        question->browser->engine->permissions[question->key] = allowed;
    Settle(question, allowed);
    gtk_window_destroy(GTK_WINDOW(dialog));
}

void Ask(TEdgeBrowser* self, const std::string& site, const std::string& kind,
         const std::string& key, WebKitPermissionRequest* request) {
    GtkWidget* dialog =
        gtk_message_dialog_new(nullptr, GtkDialogFlags(0), GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
                               "%s wants to %s.", site.c_str(), kind.c_str());
    MakeModalToWindow(self, GTK_WINDOW(dialog));
    gtk_window_set_title(GTK_WINDOW(dialog), Application->Title().c_str());
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "Deny", GTK_RESPONSE_REJECT, "Allow",
                           GTK_RESPONSE_ACCEPT, nullptr);
    auto* question = new PermissionQuestion{T_EDGE_BROWSER(g_object_ref(self)),
                                            key,
                                            {WEBKIT_PERMISSION_REQUEST(g_object_ref(request))},
                                            dialog};
    self->engine->questions.push_back(question);
    g_signal_connect(dialog, "response", G_CALLBACK(OnQuestionAnswered), question);
    g_signal_connect(dialog, "destroy", G_CALLBACK(OnQuestionDestroyed), question);
    gtk_window_present(GTK_WINDOW(dialog));
}

G_GNUC_END_IGNORE_DEPRECATIONS

gboolean OnPermissionRequest(WebKitWebView* view, WebKitPermissionRequest* request,
                             TEdgeBrowser* self) {
    std::string kind = KindOf(request);
    if (kind.empty())
        return FALSE;
    std::string site = SiteOf(view), key = site + " " + kind;
    EdgeBrowserEngine* engine = self->engine;
    if (auto known = engine->permissions.find(key); known != engine->permissions.end()) {
        Answer(request, known->second);
        return TRUE;
    }
    // The same request again while its question is open waits for the same answer.
    for (PermissionQuestion* question : engine->questions) {
        if (question->key == key) {
            question->requests.push_back(WEBKIT_PERMISSION_REQUEST(g_object_ref(request)));
            return TRUE;
        }
    }
    Ask(self, site, kind, key, request);
    return TRUE;
}

} // namespace

void WatchPermissionRequests(TEdgeBrowser* self) {
    g_signal_connect(self->engine->view, "permission-request", G_CALLBACK(OnPermissionRequest),
                     self);
}

void ClosePermissionQuestions(TEdgeBrowser* self) {
    // Each dialog denies what it stood for as it goes.
    while (!self->engine->questions.empty())
        gtk_window_destroy(GTK_WINDOW(self->engine->questions.back()->dialog));
}
