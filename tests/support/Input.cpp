#include "tests/support/Input.h"

#include "tests/support/WaylandInput.h"
#include "tests/support/XInput.h"

#include <gdk/wayland/gdkwayland.h>

void Input::Click(GtkWidget* widget, double x, double y) {
    MoveTo(widget, x, y);
    Press(1);
    Release(1);
}

std::unique_ptr<Input> Input::ForDisplay() {
    if (GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default()))
        return std::make_unique<WaylandInput>();
    return std::make_unique<XInput>();
}

void Input::SurfacePoint(GtkWidget* widget, double& x, double& y) {
    GtkNative* native = gtk_widget_get_native(widget);
    if (x < 0)
        x = gtk_widget_get_width(widget) / 2.0;
    if (y < 0)
        y = gtk_widget_get_height(widget) / 2.0;
    double wx = 0, wy = 0;
    gtk_widget_translate_coordinates(widget, GTK_WIDGET(native), x, y, &wx, &wy);
    double sx = 0, sy = 0;
    gtk_native_get_surface_transform(native, &sx, &sy);
    x = wx + sx;
    y = wy + sy;
}
