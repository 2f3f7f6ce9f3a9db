/*
 * Polls the toplevel windows every 50 ms from the main loop. Each visible message dialog that is
 * not yet noted and not transient for a file chooser has its title and text recorded in seen_, and
 * a reference kept in noted_. Each poll then sends GTK_RESPONSE_OK to every noted box still
 * visible, when answerWhen is empty or returns true. The destructor removes the source and drops
 * the references.
 */
#include "tests/support/MessageBoxes.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <utility>

// The message dialog and dialog response calls are deprecated in GTK 4.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

MessageBoxWatcher::MessageBoxWatcher(std::function<bool()> answerWhen)
    : answerWhen_(std::move(answerWhen)) {
    source_ = g_timeout_add(50, Poll, this);
}

MessageBoxWatcher::~MessageBoxWatcher() {
    g_source_remove(source_);
    for (void* box : noted_)
        g_object_unref(box);
}

int MessageBoxWatcher::Poll(void* data) {
    auto* self = static_cast<MessageBoxWatcher*>(data);
    GListModel* toplevels = gtk_window_get_toplevels();
    for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
        auto* window = GTK_WINDOW(g_list_model_get_item(toplevels, i));
        // A question of the file chooser is its own, answered by whoever drives it.
        bool chooserQuestion = GTK_IS_FILE_CHOOSER_DIALOG(gtk_window_get_transient_for(window));
        // This check keeps a box from being recorded again on later polls.
        bool noted = std::ranges::find(self->noted_, window) != self->noted_.end();
        if (GTK_IS_MESSAGE_DIALOG(window) && gtk_widget_get_visible(GTK_WIDGET(window)) &&
            !chooserQuestion && !noted) {
            char* text = nullptr;
            g_object_get(window, "text", &text, nullptr);
            const char* title = gtk_window_get_title(window);
            self->seen_.push_back({title ? title : "", text ? text : ""});
            g_free(text);
            // The reference keeps the object alive after its window closes, so later polls and
            // AnyOpen can still ask whether it is visible.
            self->noted_.push_back(g_object_ref(window));
        }
        g_object_unref(window);
    }
    // A box is answered again on every poll for as long as it stays visible.
    for (void* box : self->noted_)
        if (gtk_widget_get_visible(GTK_WIDGET(box)) && (!self->answerWhen_ || self->answerWhen_()))
            gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
    return G_SOURCE_CONTINUE;
}

bool MessageBoxWatcher::AnyOpen() const {
    return std::ranges::any_of(noted_,
                               [](void* box) { return gtk_widget_get_visible(GTK_WIDGET(box)); });
}

G_GNUC_END_IGNORE_DEPRECATIONS
