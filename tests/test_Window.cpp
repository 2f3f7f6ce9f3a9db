#include "tests/support/FormFixture.h"

namespace {

using Window = FormFixture;

// Runs under a window manager: without one nothing ever maximises a window.
TEST_F(Window, OpensMaximised) {
    gtk_window_present(GTK_WINDOW(form));
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(form));
    ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(form)); }));
    GdkMonitor* monitor =
        gdk_display_get_monitor_at_surface(display, gtk_native_get_surface(GTK_NATIVE(form)));
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    EXPECT_TRUE(RunUntil([&] { return gtk_window_is_maximized(GTK_WINDOW(form)); }, 10));
    // Far larger than the 704 x 455 it is designed at: the whole width of the screen.
    EXPECT_TRUE(RunUntil([&] { return gtk_widget_get_width(GTK_WIDGET(form)) == area.width; }, 10))
        << gtk_widget_get_width(GTK_WIDGET(form)) << " of " << area.width;
    EXPECT_GT(gtk_widget_get_height(GTK_WIDGET(form)), 455 + 100);
}

} // namespace
