#include "tests/support/Input.h"

#include "tests/support/MainLoop.h"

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

void Input::AwaitFrames(GtkNative* window) {
    if (!gtk_widget_get_mapped(GTK_WIDGET(window)))
        return;
    int ticks = 0;
    guint id = gtk_widget_add_tick_callback(
        GTK_WIDGET(window),
        [](GtkWidget*, GdkFrameClock*, gpointer data) -> gboolean {
            ++*static_cast<int*>(data);
            return G_SOURCE_CONTINUE;
        },
        &ticks, nullptr);
    RunUntil([&] { return ticks >= 2; }, 1);
    gtk_widget_remove_tick_callback(GTK_WIDGET(window), id);
}

namespace {

unsigned releasesAnywhere = 0;

// Counts each event as its surface receives it. A controller on the window, even one that only
// looks in the capture phase, would stand in the way: a search entry's input method then takes
// none of the keys it has seen.
gboolean CountEvent(GSignalInvocationHint*, guint, const GValue* values, gpointer) {
    auto* surface = GDK_SURFACE(g_value_get_object(&values[0]));
    auto* event = static_cast<GdkEvent*>(g_value_peek_pointer(&values[1]));
    GdkEventType type = event ? gdk_event_get_event_type(event) : GDK_EVENT_LAST;
    releasesAnywhere += type == GDK_BUTTON_RELEASE;
    GtkNative* native = gtk_native_get_for_surface(surface);
    auto* r = native ? static_cast<ReceivedEvents*>(
                           g_object_get_data(G_OBJECT(native), "test-received-events"))
                     : nullptr;
    if (r) {
        r->presses += type == GDK_BUTTON_PRESS;
        r->releases += type == GDK_BUTTON_RELEASE;
        // A key's release may go to a window its press opened: the press is what shows the key
        // arrived.
        r->keys += type == GDK_KEY_PRESS;
        r->scrolls += type == GDK_SCROLL;
        r->motions += type == GDK_MOTION_NOTIFY || type == GDK_ENTER_NOTIFY;
    }
    return TRUE; // stays for every later event
}

} // namespace

void CountReceivedEvents(GtkWidget* window, ReceivedEvents* received) {
    static const gulong hook = g_signal_add_emission_hook(
        g_signal_lookup("event", GDK_TYPE_SURFACE), 0, CountEvent, nullptr, nullptr);
    (void)hook;
    g_object_set_data(G_OBJECT(window), "test-received-events", received);
}

unsigned ReleasesAnywhere() { return releasesAnywhere; }
