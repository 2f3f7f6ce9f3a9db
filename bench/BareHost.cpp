// The engine with nothing around it: one window, one web view, one address. The benchmark
// measures Velmo's start-up against it, so it draws through the same rendering path as Velmo;
// with --engine-defaults it leaves the choice to the toolkit and the engine instead.
#include "platform/RenderingPath.h"

#include <webkit/webkit.h>

#include <cstdio>

int main(int argc, char** argv) {
    // --maximized: the window maximised, as a person reading in it keeps it. --engine-defaults:
    // no rendering path of Velmo's.
    bool maximized = false, engineDefaults = false;
    int argument = 1;
    for (; argument < argc - 1; ++argument) {
        if (g_strcmp0(argv[argument], "--maximized") == 0)
            maximized = true;
        else if (g_strcmp0(argv[argument], "--engine-defaults") == 0)
            engineDefaults = true;
        else
            break;
    }
    if (argument != argc - 1) {
        std::fprintf(stderr, "usage: %s [--maximized] [--engine-defaults] ADDRESS\n", argv[0]);
        return 2;
    }
    const char* address = argv[argument];
    if (!engineDefaults)
        ChooseRenderingPath();
    gtk_init();
    GtkWidget* window = gtk_window_new();
    // Velmo's window size, so both engines draw the same area.
    gtk_window_set_default_size(GTK_WINDOW(window), 704, 455);
    if (maximized)
        gtk_window_maximize(GTK_WINDOW(window));
    GtkWidget* view = webkit_web_view_new();
    gtk_window_set_child(GTK_WINDOW(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), address);

    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_signal_connect_swapped(window, "destroy", G_CALLBACK(g_main_loop_quit), loop);
    gtk_window_present(GTK_WINDOW(window));
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    return 0;
}
