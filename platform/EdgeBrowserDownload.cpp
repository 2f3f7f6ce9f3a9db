#include "platform/EdgeBrowser.h"

#include "platform/Dialogs.h"
#include "platform/EdgeBrowserEngine.h"
#include "platform/FileReplace.h"
#include "platform/SaveDialog.h"

#include <glib/gstdio.h>

#include <algorithm>
#include <utility>

// Left to itself the engine writes every download into the download folder unasked, and deletes
// a file of the same name there without saving anything. Here every download is asked for with
// the system's save dialog, written to a temporary file beside the chosen name and moved into
// place only once complete, with the guarantees of a replaced file.
struct Download {
    TEdgeBrowser* browser; // null once the window is gone
    WebKitDownload* download;
    std::string suggested; // the server's name for it
    std::string fileName;  // the name the user confirmed
    std::string temporary; // what the engine writes, beside it
    bool failed = false;
    std::string reason;
    guint askLater = 0; // the question queued and not yet asked
    // While the dialog shows the download may end (the server fails it, the window closes); it
    // is then forgotten once the dialog is answered.
    bool asking = false;
    bool endedWhileAsking = false;
    bool moving = false; // the finished file is being moved into place off the main thread
};

namespace {

// The folder the dialog opens in: the user's download folder, or the home folder without one.
std::string DownloadFolder() {
    const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    if (folder && g_file_test(folder, G_FILE_TEST_IS_DIR))
        return folder;
    return g_get_home_dir();
}

// The server's name for the file, made harmless: only its last path component, no control
// characters, no leading dots or blanks (no hidden file, no "..").
std::string SafeName(const std::string& suggested) {
    std::string name = suggested;
    size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    std::erase_if(name, [](char c) { return guchar(c) < ' ' || c == 0x7f; });
    name.erase(0, name.find_first_not_of(". "));
    return name.empty() ? "download" : name;
}

void Forget(Download* download) {
    g_clear_handle_id(&download->askLater, g_source_remove);
    if (TEdgeBrowser* self = download->browser) {
        std::erase(self->engine->downloads, download);
        SetDownloadProgress(self, 0);
    }
    g_signal_handlers_disconnect_by_data(download->download, download);
    g_object_unref(download->download);
    delete download;
}

void OnProgress(WebKitDownload* engineDownload, GParamSpec*, Download* download) {
    if (download->browser && !download->temporary.empty())
        SetDownloadProgress(download->browser,
                            webkit_download_get_estimated_progress(engineDownload));
}

void OnFailed(WebKitDownload*, GError* error, Download* download) {
    download->failed = true;
    if (!g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER))
        download->reason = error->message;
}

std::string FailureMessage(const Download* download) {
    return "Could not save the download to \u201c" + download->fileName +
           "\u201d: " + download->reason;
}

// Tells the window's person why a download failed, unless the window is gone.
void ForgetAndReport(Download* download) {
    bool shown = download->browser != nullptr;
    std::string message = download->reason.empty() ? std::string() : FailureMessage(download);
    Forget(download);
    if (shown && !message.empty())
        MessageBox(message, GTK_MESSAGE_ERROR);
}

// Moving a whole file into place waits for the disk (the data is synced before the move), so it
// is done off the main thread, as a capture's file is.
void MoveInThread(GTask* task, gpointer, gpointer data, GCancellable*) {
    auto* download = static_cast<Download*>(data);
    g_task_return_boolean(task,
                          MoveIntoPlace(download->temporary, download->fileName, download->reason));
}

void OnMoved(GObject*, GAsyncResult*, gpointer data) {
    auto* download = static_cast<Download*>(data);
    download->moving = false;
    ForgetAndReport(download);
}

// Called after a failure too: only a complete download is moved into place.
void OnFinished(WebKitDownload*, Download* download) {
    if (download->asking) {
        download->endedWhileAsking = true;
        return;
    }
    if (!download->failed && !download->temporary.empty()) {
        // The engine is done with the download; closing the window meanwhile leaves the move
        // alone, as the file is complete.
        download->moving = true;
        g_signal_handlers_disconnect_by_data(download->download, download);
        GTask* task = g_task_new(nullptr, nullptr, OnMoved, download);
        g_task_set_task_data(task, download, nullptr);
        g_task_run_in_thread(task, MoveInThread);
        g_object_unref(task);
        return;
    }
    if (!download->temporary.empty())
        g_unlink(download->temporary.c_str());
    ForgetAndReport(download);
}

// The person's answer; the download may have ended meanwhile, or its window gone.
void OnAnswered(Download* download, TSaveDialog* dialog, bool confirmed) {
    download->asking = false;
    confirmed = confirmed && download->browser;
    if (confirmed)
        download->fileName = dialog->FileName();
    if (download->endedWhileAsking) {
        // A failure the person has not been told of yet is told now, for the name confirmed.
        if (!confirmed)
            download->reason.clear();
        ForgetAndReport(download);
        return;
    }
    if (confirmed)
        download->temporary = TemporaryFileBeside(download->fileName, download->reason);
    if (download->temporary.empty()) {
        webkit_download_cancel(download->download);
        return;
    }
    webkit_download_set_allow_overwrite(download->download, TRUE);
    webkit_download_set_destination(download->download, download->temporary.c_str());
}

// Asks where the download goes, modal to the window; the engine waits for the answer.
gboolean AskWhere(gpointer data) {
    auto* download = static_cast<Download*>(data);
    download->askLater = 0;
    TEdgeBrowser* self = download->browser;
    if (!self) // the window has closed and cancelled it; it is forgotten once it has finished
        return G_SOURCE_REMOVE;
    // A window closed while the engine's answers still hold the browser has not cancelled it yet:
    // nobody is there to be asked.
    GtkRoot* window = gtk_widget_get_root(GTK_WIDGET(self));
    if (!window) {
        webkit_download_cancel(download->download);
        return G_SOURCE_REMOVE;
    }
    auto* dialog = T_SAVE_DIALOG(
        g_object_new(T_TYPE_SAVE_DIALOG, "transient-for", GTK_WINDOW(window), nullptr));
    dialog->Propose(DownloadFolder(), SafeName(download->suggested));
    download->asking = true;
    dialog->Show([download, dialog](bool confirmed) { OnAnswered(download, dialog, confirmed); });
    g_object_unref(dialog); // the dialog holds itself while it shows
    return G_SOURCE_REMOVE;
}

gboolean OnDecideDestination(WebKitDownload*, char* suggested, Download* download) {
    download->suggested = suggested ? suggested : "";
    download->askLater = g_idle_add(AskWhere, download);
    return TRUE; // decided once the dialog is answered
}

void OnDownloadStarted(WebKitNetworkSession*, WebKitDownload* engineDownload, TEdgeBrowser* self) {
    if (self->engine->disposed ||
        webkit_download_get_web_view(engineDownload) != self->engine->view)
        return;
    auto* download = new Download{self, WEBKIT_DOWNLOAD(g_object_ref(engineDownload))};
    self->engine->downloads.push_back(download);
    g_signal_connect(engineDownload, "decide-destination", G_CALLBACK(OnDecideDestination),
                     download);
    g_signal_connect(engineDownload, "notify::estimated-progress", G_CALLBACK(OnProgress),
                     download);
    g_signal_connect(engineDownload, "failed", G_CALLBACK(OnFailed), download);
    g_signal_connect(engineDownload, "finished", G_CALLBACK(OnFinished), download);
}

// A response of a type the engine cannot show would be fetched and dropped without a word; it
// becomes a download instead, as an attachment does.
gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, TEdgeBrowser*) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return FALSE;
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (webkit_response_policy_decision_is_mime_type_supported(response))
        return FALSE;
    webkit_policy_decision_download(decision);
    return TRUE;
}

} // namespace

void WatchDownloads(TEdgeBrowser* self) {
    WebKitNetworkSession* session = webkit_web_view_get_network_session(self->engine->view);
    g_signal_connect_object(session, "download-started", G_CALLBACK(OnDownloadStarted), self,
                            GConnectFlags(0));
    g_signal_connect(self->engine->view, "decide-policy", G_CALLBACK(OnDecidePolicy), self);
}

// Closing the window ends every download still running: its temporary file goes at once, and
// a file already at its name stays as it was.
void CancelDownloads(TEdgeBrowser* self) {
    for (Download* download : std::exchange(self->engine->downloads, {})) {
        download->browser = nullptr;
        if (download->moving) // complete: it is moved into place, without a word
            continue;
        if (!download->temporary.empty()) {
            g_unlink(download->temporary.c_str());
            download->temporary.clear();
        }
        download->failed = true;
        webkit_download_cancel(download->download);
    }
}
