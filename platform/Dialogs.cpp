#include "platform/Dialogs.h"

#include "platform/Application.h"

// GtkMessageDialog is the message box GTK 4.8 has; its successor arrives in 4.10.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

void MessageBox(const std::string& text, GtkMessageType type) {
    GtkWidget* box = gtk_message_dialog_new(Application->MainForm(), GTK_DIALOG_MODAL, type,
                                            GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(box), Application->Title().c_str());
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_signal_connect_swapped(box, "response", G_CALLBACK(g_main_loop_quit), loop);
    gtk_window_present(GTK_WINDOW(box));
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    gtk_window_destroy(GTK_WINDOW(box));
}

G_GNUC_END_IGNORE_DEPRECATIONS
