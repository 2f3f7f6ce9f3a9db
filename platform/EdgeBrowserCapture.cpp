/*
 * Writes a picture of the view's visible part to a file. The engine's snapshot arrives in
 * OnSnapshot, is encoded and written on a worker thread, and Finish reports the result once: it
 * keeps it, shows a message box on failure and raises "capture-completed". A timeout fails the
 * capture when the picture is late. The timeout, the snapshot answer and the task share one
 * Capture, which is freed only after the capture is reported and the engine has answered,
 * whichever happens last.
 */
#include "platform/EdgeBrowser.h"

#include "platform/Dialogs.h"
#include "platform/EdgeBrowserEngine.h"
#include "platform/FileReplace.h"
#include "platform/PictureEncoding.h"

namespace {

struct Capture {
    TEdgeBrowser* browser; // holds a reference
    std::string fileName;
    TPreviewFormat format;
    GdkTexture* picture = nullptr;
    std::string reason;
    guint timeout = 0;
    bool finished = false;         // the capture has been reported
    bool snapshotAnswered = false; // the engine has answered, and will not again
};

// A page that holds its web process never delivers its picture; the capture fails after this.
constexpr guint SnapshotWaitSeconds = 10;

// Called from Finish and from a late OnSnapshot; only the second of the two calls frees the
// capture and drops the browser reference taken in CapturePreview.
void Release(Capture* capture) {
    if (!capture->finished || !capture->snapshotAnswered)
        return;
    g_clear_object(&capture->picture);
    g_object_unref(capture->browser);
    delete capture;
}

// Runs on the worker thread. On failure EncodePicture or ReplaceFileContents fills
// capture->reason, which Finish later shows.
void EncodeAndWrite(GTask* task, gpointer, gpointer data, GCancellable*) {
    auto* capture = static_cast<Capture*>(data);
    GBytes* bytes = EncodePicture(capture->picture, capture->format, capture->reason);
    bool written = false;
    if (bytes) {
        gsize size = 0;
        const void* contents = g_bytes_get_data(bytes, &size);
        written = ReplaceFileContents(capture->fileName, contents, size, capture->reason);
        g_bytes_unref(bytes);
    }
    g_task_return_boolean(task, written);
}

void Finish(Capture* capture, bool written) {
    TEdgeBrowser* self = capture->browser;
    capture->finished = true;
    // Removes the pending timeout so OnSnapshotLate cannot report the capture a second time.
    g_clear_handle_id(&capture->timeout, g_source_remove);
    int result = written ? brOk : brCaptureFailed;
    Keep(self, result);
    if (!written)
        MessageBox("Could not save the picture to \u201c" + capture->fileName +
                       "\u201d: " + capture->reason,
                   GTK_MESSAGE_ERROR);
    g_signal_emit_by_name(self, "capture-completed", result);
    // Balances the hold taken in CapturePreview, so the application may quit once the file is done
    // or has failed.
    if (GApplication* application = g_application_get_default())
        g_application_release(application);
    Release(capture);
}

gboolean OnSnapshotLate(gpointer data) {
    auto* capture = static_cast<Capture*>(data);
    // Returning G_SOURCE_REMOVE removes this source, so the id is zeroed first and Finish does not
    // remove it again.
    capture->timeout = 0;
    capture->reason = "The page did not deliver its picture within " +
                      std::to_string(SnapshotWaitSeconds) + " seconds.";
    Finish(capture, false);
    return G_SOURCE_REMOVE;
}

void OnWritten(GObject*, GAsyncResult* result, gpointer data) {
    Finish(static_cast<Capture*>(data), g_task_propagate_boolean(G_TASK(result), nullptr));
}

// The picture is encoded and written off the main thread, so the window stays responsive.
void OnSnapshot(GObject* view, GAsyncResult* result, gpointer data) {
    auto* capture = static_cast<Capture*>(data);
    GError* error = nullptr;
    capture->snapshotAnswered = true;
    GdkTexture* picture =
        webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (capture->finished) { // too late: the capture has already failed
        g_clear_object(&picture);
        g_clear_error(&error);
        Release(capture);
        return;
    }
    g_clear_handle_id(&capture->timeout, g_source_remove);
    capture->picture = picture;
    if (!capture->picture) {
        // A null picture comes with an error set, and its message becomes the reason shown.
        capture->reason = error->message;
        g_error_free(error);
        Finish(capture, false);
        return;
    }
    GTask* task = g_task_new(nullptr, nullptr, OnWritten, capture);
    // No destroy notify: the capture outlives the task and is freed by Release after OnWritten
    // calls Finish.
    g_task_set_task_data(task, capture, nullptr);
    g_task_run_in_thread(task, EncodeAndWrite);
    g_object_unref(task);
}

} // namespace

void _TEdgeBrowser::CapturePreview(const std::string& FileName, TPreviewFormat Format) {
    WebKitWebView* view = CreatedView(this);
    if (!view)
        return;
    // Until the file is complete the application stays up, even when its window is closed.
    if (GApplication* application = g_application_get_default())
        g_application_hold(application);
    auto* capture = new Capture{T_EDGE_BROWSER(g_object_ref(this)), FileName, Format};
    capture->timeout = g_timeout_add_seconds(SnapshotWaitSeconds, OnSnapshotLate, capture);
    webkit_web_view_get_snapshot(view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE,
                                 nullptr, OnSnapshot, capture);
}
