// The engine with nothing around it: one window, one web view, one address. The benchmark
// measures Velmo against it, so it draws through the same rendering path as Velmo.
#include "platform/RenderingPath.h"

#include <webkit/webkit.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s ADDRESS\n", argv[0]);
        return 2;
    }
    ChooseRenderingPath();
    gtk_init();
    GtkWidget* window = gtk_window_new();
    // Velmo's window size, so both engines draw the same area.
    gtk_window_set_default_size(GTK_WINDOW(window), 704, 455);
    GtkWidget* view = webkit_web_view_new();
    gtk_window_set_child(GTK_WINDOW(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);

    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_signal_connect_swapped(window, "destroy", G_CALLBACK(g_main_loop_quit), loop);
    gtk_window_present(GTK_WINDOW(window));
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    return 0;
}
