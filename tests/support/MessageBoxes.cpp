#include "tests/support/MessageBoxes.h"

#include <gtk/gtk.h>

G_GNUC_BEGIN_IGNORE_DEPRECATIONS

MessageBoxWatcher::MessageBoxWatcher() {
    source_ = g_timeout_add(
        50,
        [](gpointer data) -> gboolean {
            auto* seen = static_cast<std::vector<struct Seen>*>(data);
            GListModel* toplevels = gtk_window_get_toplevels();
            for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
                auto* window = GTK_WINDOW(g_list_model_get_item(toplevels, i));
                // A question of the file chooser is its own, answered by whoever drives it.
                bool chooserQuestion =
                    GTK_IS_FILE_CHOOSER_DIALOG(gtk_window_get_transient_for(window));
                if (GTK_IS_MESSAGE_DIALOG(window) && gtk_widget_get_visible(GTK_WIDGET(window)) &&
                    !chooserQuestion) {
                    char* text = nullptr;
                    g_object_get(window, "text", &text, nullptr);
                    const char* title = gtk_window_get_title(window);
                    seen->push_back({title ? title : "", text ? text : ""});
                    g_free(text);
                    gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_OK);
                }
                g_object_unref(window);
            }
            return G_SOURCE_CONTINUE;
        },
        &seen_);
}

MessageBoxWatcher::~MessageBoxWatcher() { g_source_remove(source_); }

G_GNUC_END_IGNORE_DEPRECATIONS
