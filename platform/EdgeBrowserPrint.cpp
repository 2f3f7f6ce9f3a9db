#include "platform/EdgeBrowserEngine.h"

#include "platform/Dialogs.h"

#include <gtk/gtkunixprint.h>

#include <algorithm>

// Printing through the engine's print operation. The print dialog is our own, modal to the
// window and answered through its response signal: the engine's own dialog runs a main loop of
// its own, and one opened for a page's print() has no parent, so it stays over the next page
// and keeps the program running after the window has closed. The dialog closes with the
// window.
//
// A page may call print() over and over. Once the person has cancelled a page's dialog, that
// page's calls are ignored for a pause that doubles with each cancel, up to a minute, so that
// the person can leave the page; a navigation forgets it.

namespace {

constexpr int FirstPrintPause = 2, LongestPrintPause = 60;

struct PrintRequest {
    TEdgeBrowser* browser;
    WebKitPrintOperation* operation; // owned
    bool fromPage;
};

void OnPrintFailed(WebKitPrintOperation*, GError* error, gpointer) {
    MessageBox(std::string("The page could not be printed: ") + error->message, GTK_MESSAGE_ERROR);
}

void OnPrintResponse(GtkDialog* dialog, int response, PrintRequest* request) {
    EdgeBrowserEngine* engine = request->browser->engine;
    GtkPrintUnixDialog* printDialog = GTK_PRINT_UNIX_DIALOG(dialog);
    if (response == GTK_RESPONSE_OK) {
        GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(printDialog);
        g_set_object(&engine->printSettings, settings);
        g_object_unref(settings);
        g_set_object(&engine->pageSetup, gtk_print_unix_dialog_get_page_setup(printDialog));
        if (GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(printDialog))
            gtk_print_settings_set_printer(engine->printSettings, gtk_printer_get_name(printer));
        webkit_print_operation_set_print_settings(request->operation, engine->printSettings);
        webkit_print_operation_set_page_setup(request->operation, engine->pageSetup);
        g_signal_connect(request->operation, "failed", G_CALLBACK(OnPrintFailed), nullptr);
        webkit_print_operation_print(request->operation);
    } else if (request->fromPage) {
        engine->printPauseSeconds =
            engine->printPauseSeconds == 0
                ? FirstPrintPause
                : std::min(engine->printPauseSeconds * 2, LongestPrintPause);
        engine->printRefusedUntil =
            g_get_monotonic_time() + gint64(engine->printPauseSeconds) * G_USEC_PER_SEC;
    }
    gtk_window_destroy(GTK_WINDOW(dialog));
}

void OnPrintDialogDestroyed(GtkWidget*, PrintRequest* request) {
    if (request->browser->engine)
        request->browser->engine->printDialog = nullptr;
    g_object_unref(request->operation);
    g_object_unref(request->browser);
    delete request;
}

void ShowPrintDialog(TEdgeBrowser* self, WebKitPrintOperation* operation, bool fromPage) {
    EdgeBrowserEngine* engine = self->engine;
    if (engine->printDialog)
        return; // one dialog at a time: the person answers the one shown
    GtkWidget* dialog = gtk_print_unix_dialog_new(nullptr, nullptr);
    auto* printDialog = GTK_PRINT_UNIX_DIALOG(dialog);
    gtk_print_unix_dialog_set_manual_capabilities(
        printDialog,
        GtkPrintCapabilities(GTK_PRINT_CAPABILITY_GENERATE_PDF | GTK_PRINT_CAPABILITY_GENERATE_PS |
                             GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_COPIES |
                             GTK_PRINT_CAPABILITY_COLLATE | GTK_PRINT_CAPABILITY_REVERSE |
                             GTK_PRINT_CAPABILITY_SCALE | GTK_PRINT_CAPABILITY_NUMBER_UP));
    gtk_print_unix_dialog_set_embed_page_setup(printDialog, TRUE);
    if (engine->printSettings)
        gtk_print_unix_dialog_set_settings(printDialog, engine->printSettings);
    if (engine->pageSetup)
        gtk_print_unix_dialog_set_page_setup(printDialog, engine->pageSetup);
    MakeModalToWindow(self, GTK_WINDOW(dialog));
    auto* request = new PrintRequest{T_EDGE_BROWSER(g_object_ref(self)),
                                     WEBKIT_PRINT_OPERATION(g_object_ref(operation)), fromPage};
    g_signal_connect(dialog, "response", G_CALLBACK(OnPrintResponse), request);
    g_signal_connect(dialog, "destroy", G_CALLBACK(OnPrintDialogDestroyed), request);
    engine->printDialog = dialog;
    gtk_window_present(GTK_WINDOW(dialog));
}

// The page's print(): answered here, so the engine opens no dialog of its own.
gboolean OnPagePrint(WebKitWebView*, WebKitPrintOperation* operation, TEdgeBrowser* self) {
    if (g_get_monotonic_time() >= self->engine->printRefusedUntil)
        ShowPrintDialog(self, operation, true);
    return TRUE;
}

void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, TEdgeBrowser* self) {
    if (event == WEBKIT_LOAD_COMMITTED) {
        self->engine->printPauseSeconds = 0;
        self->engine->printRefusedUntil = 0;
    }
}

} // namespace

void MakeModalToWindow(TEdgeBrowser* self, GtkWindow* dialog) {
    gtk_window_set_transient_for(dialog, GTK_WINDOW(gtk_widget_get_root(GTK_WIDGET(self))));
    gtk_window_set_modal(dialog, TRUE);
    gtk_window_set_destroy_with_parent(dialog, TRUE);
    // GTK ignores the close of a window beneath a modal dialog of the same window group; in a
    // group of its own the dialog stays modal to the window, and closing the window, whatever
    // the page asked, still closes it and ends the program.
    GtkWindowGroup* group = gtk_window_group_new();
    gtk_window_group_add_window(group, dialog);
    g_object_unref(group);
}

void WatchPrintRequests(TEdgeBrowser* self) {
    g_signal_connect(self->engine->view, "print", G_CALLBACK(OnPagePrint), self);
    g_signal_connect(self->engine->view, "load-changed", G_CALLBACK(OnLoadChanged), self);
}

void ClosePrintDialog(TEdgeBrowser* self) {
    if (self->engine->printDialog)
        gtk_window_destroy(GTK_WINDOW(self->engine->printDialog));
    g_clear_object(&self->engine->printSettings);
    g_clear_object(&self->engine->pageSetup);
}

void _TEdgeBrowser::Print() {
    if (WebKitWebView* view = CreatedView(this)) {
        WebKitPrintOperation* operation = webkit_print_operation_new(view);
        ShowPrintDialog(this, operation, false);
        g_object_unref(operation);
    }
}
