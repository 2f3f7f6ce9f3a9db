#include "platform/Dialogs.h"

#include "platform/Application.h"

// GtkMessageDialog is the message box GTK 4.8 has; its successor arrives in 4.10.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace {

void OnAnswered(GtkDialog* box, int, gpointer application) {
    gtk_window_destroy(GTK_WINDOW(box));
    if (application)
        g_application_release(G_APPLICATION(application));
}

} // namespace

// The box is answered through its response: the caller goes on at once, so that nothing the
// main loop runs while the box is open can free what the caller still uses. The application
// stays up until the box is answered, so that a message shown as the window closes is read.
void MessageBox(const std::string& text, GtkMessageType type) {
    GtkWidget* box = gtk_message_dialog_new(Application->MainForm(), GTK_DIALOG_MODAL, type,
                                            GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(box), Application->Title().c_str());
    GApplication* application = g_application_get_default();
    if (application)
        g_application_hold(application);
    g_signal_connect(box, "response", G_CALLBACK(OnAnswered), application);
    gtk_window_present(GTK_WINDOW(box));
}

G_GNUC_END_IGNORE_DEPRECATIONS
