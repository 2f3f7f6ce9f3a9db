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

GtkNative* Input::Active() {
    if (!gdk_display_get_default())
        return nullptr;
    GListModel* toplevels = gtk_window_get_toplevels();
    GtkNative* active = nullptr;
    for (guint i = 0; i < g_list_model_get_n_items(toplevels) && !active; ++i) {
        auto* window = GTK_WINDOW(g_list_model_get_item(toplevels, i));
        if (gtk_window_is_active(window))
            active = GTK_NATIVE(window);
        g_object_unref(window);
    }
    return active;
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

void CountReceivedEvents(GtkWidget* window, ReceivedEvents* received) {
    GtkEventController* all = gtk_event_controller_legacy_new();
    gtk_event_controller_set_propagation_phase(all, GTK_PHASE_CAPTURE);
    g_signal_connect(
        all, "event",
        G_CALLBACK(+[](GtkEventControllerLegacy*, GdkEvent* event, ReceivedEvents* r) -> gboolean {
            GdkEventType type = gdk_event_get_event_type(event);
            r->buttons += type == GDK_BUTTON_PRESS || type == GDK_BUTTON_RELEASE;
            // A key's release may go to a window its press opened: the press
            // is what shows the key arrived.
            r->keys += type == GDK_KEY_PRESS;
            r->scrolls += type == GDK_SCROLL;
            r->motions += type == GDK_MOTION_NOTIFY || type == GDK_ENTER_NOTIFY;
            return FALSE;
        }),
        received);
    gtk_widget_add_controller(window, all);
}
