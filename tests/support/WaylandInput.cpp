#include "tests/support/WaylandInput.h"

#include "tests/support/MainLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

// The pointer as the window's surface last saw it, and the events of each kind the window has
// received, kept on the surface itself.
struct WaylandInput::Pointer : ReceivedEvents {
    unsigned reports = 0;
    bool inside = false;
    double x = 0, y = 0;
};

namespace {

const char* const Service = "org.gnome.Mutter.RemoteDesktop";

GDBusConnection* Bus() {
    static GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus)
        throw std::runtime_error("no session bus");
    return bus;
}

// Linux input event codes of the mouse buttons, by X's numbering (4 to 7 are the wheel).
unsigned ButtonCode(int button) {
    switch (button) {
    case 1:
        return 0x110; // BTN_LEFT
    case 2:
        return 0x112; // BTN_MIDDLE
    case 3:
        return 0x111; // BTN_RIGHT
    case 8:
        return 0x113; // BTN_SIDE
    case 9:
        return 0x114; // BTN_EXTRA
    default:
        throw std::runtime_error("no button " + std::to_string(button));
    }
}

WaylandInput::Pointer* Tracked(GtkNative* native) {
    GtkWidget* widget = GTK_WIDGET(native);
    if (auto* pointer = static_cast<WaylandInput::Pointer*>(
            g_object_get_data(G_OBJECT(widget), "test-pointer")))
        return pointer;
    auto* pointer = new WaylandInput::Pointer;
    g_object_set_data_full(G_OBJECT(widget), "test-pointer", pointer,
                           [](gpointer p) { delete static_cast<WaylandInput::Pointer*>(p); });
    GtkEventController* motion = gtk_event_controller_motion_new();
    gtk_event_controller_set_propagation_phase(motion, GTK_PHASE_CAPTURE);
    auto seen =
        +[](GtkEventControllerMotion* controller, double x, double y, WaylandInput::Pointer* p) {
            // Controller coordinates are the native widget's; the surface adds its shadow.
            GtkNative* n =
                GTK_NATIVE(gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller)));
            double sx = 0, sy = 0;
            gtk_native_get_surface_transform(n, &sx, &sy);
            p->reports++;
            p->inside = true;
            p->x = x + sx;
            p->y = y + sy;
        };
    g_signal_connect(motion, "enter", G_CALLBACK(seen), pointer);
    g_signal_connect(motion, "motion", G_CALLBACK(seen), pointer);
    g_signal_connect(
        motion, "leave",
        G_CALLBACK(+[](GtkEventControllerMotion*, WaylandInput::Pointer* p) { p->inside = false; }),
        pointer);
    gtk_widget_add_controller(widget, motion);
    CountReceivedEvents(widget, pointer);
    return pointer;
}

} // namespace

const char* WaylandInput::session_ = nullptr;

WaylandInput::WaylandInput() {
    if (session_)
        return;
    GError* error = nullptr;
    GVariant* created = g_dbus_connection_call_sync(
        Bus(), Service, "/org/gnome/Mutter/RemoteDesktop", Service, "CreateSession", nullptr,
        G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (!created)
        throw std::runtime_error(std::string("no remote desktop session: ") + error->message);
    const char* path = nullptr;
    g_variant_get(created, "(&o)", &path);
    session_ = g_strdup(path);
    g_variant_unref(created);
    Call("Start", nullptr);
    // The compositor drops the first keys of a fresh session; a key nobody sees goes first.
    // The seat has a pointer only once one has moved, and a window learns of it only at the
    // next crossing: a move now lets the windows of the test see the pointer come and go.
    Keysym(gdk_keyval_from_name("Shift_L"), true);
    Keysym(gdk_keyval_from_name("Shift_L"), false);
    Call("NotifyPointerMotionRelative", g_variant_new("(dd)", -100000.0, -100000.0));
    RunFor(0.2);
}

WaylandInput::~WaylandInput() { g_clear_weak_pointer(&under_); }

void WaylandInput::Call(const char* method, GVariant* parameters) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        Bus(), Service, session_, "org.gnome.Mutter.RemoteDesktop.Session", method, parameters,
        nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (!reply) {
        std::string message = std::string(method) + ": " + error->message;
        g_error_free(error);
        throw std::runtime_error(message);
    }
    g_variant_unref(reply);
}

void WaylandInput::Keysym(unsigned keysym, bool pressed) {
    Call("NotifyKeyboardKeysym", g_variant_new("(ub)", keysym, pressed));
}

// The compositor hands the events on in its own time; a round trip and a short run of the loop
// let the window handle them.
void WaylandInput::Settle() {
    gdk_display_sync(gdk_display_get_default());
    RunFor(0.05);
}

void WaylandInput::Focus(GtkWindow* window) {
    if (!RunUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(window)); }))
        ADD_FAILURE() << "the window never showed";
    gtk_window_present(window);
    if (RunUntil([&] { return gtk_window_is_active(window); }, 5))
        return;
    // Out of focus, the window takes it at a click, as under a user's hand.
    Click(GTK_WIDGET(window), 1, 1);
    if (!RunUntil([&] { return gtk_window_is_active(window); }, 5))
        ADD_FAILURE() << "the window never took the focus";
}

// Sends events and waits until the window has received as many of them as were sent: under
// load the compositor passes them on later than a fixed pause would allow.
void WaylandInput::Deliver(GtkNative* window, unsigned Pointer::*kind, unsigned count,
                           const std::function<void()>& send) {
    Pointer* pointer = window ? Tracked(window) : nullptr;
    unsigned before = pointer ? pointer->*kind : 0;
    // A window that a handler closes stops counting; its reference keeps the count readable.
    if (window)
        g_object_ref(window);
    send();
    // Once the window has them, its handlers have run: nothing else needs to happen first. A
    // window still shown that does not get them fails the test.
    bool delivered = pointer && RunUntil([&] { return pointer->*kind - before >= count; }, 5);
    if (pointer && !delivered && gtk_widget_get_mapped(GTK_WIDGET(window)))
        ADD_FAILURE() << "the " << G_OBJECT_TYPE_NAME(window) << " received "
                      << pointer->*kind - before << " of " << count << " events sent";
    if (window)
        g_object_unref(window);
    if (!delivered)
        Settle();
}

void WaylandInput::Key(const std::string& keysym, const std::vector<const char*>& modifiers,
                       bool repeatWhileHeld) {
    auto code = [](const char* name) {
        unsigned value = gdk_keyval_from_name(name);
        if (value == GDK_KEY_VoidSymbol)
            throw std::runtime_error(std::string("no key for ") + name);
        return value;
    };
    // The compositor passes a held key's further presses on as it sees fit: only the first
    // press of each key is counted on.
    unsigned count = modifiers.size() + 1;
    Deliver(Active(), &Pointer::keys, count, [&] {
        for (const char* m : modifiers)
            Keysym(code(m), true);
        Keysym(code(keysym.c_str()), true);
        if (repeatWhileHeld) {
            for (int i = 0; i < 2; ++i)
                Keysym(code(keysym.c_str()), true);
        }
        Keysym(code(keysym.c_str()), false);
        for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m)
            Keysym(code(*m), false);
    });
}

void WaylandInput::Type(const std::string& text) {
    // The compositor finds the key of each symbol and holds Shift where the symbol needs it.
    // Shift, where the compositor adds it, comes on top of the press of each symbol.
    Deliver(Active(), &Pointer::keys, text.size(), [&] {
        for (char c : text) {
            unsigned keysym = gdk_unicode_to_keyval(static_cast<unsigned char>(c));
            Keysym(keysym, true);
            Keysym(keysym, false);
        }
    });
}

bool WaylandInput::Locate(Pointer* pointer) {
    GdkMonitor* monitor =
        GDK_MONITOR(g_list_model_get_item(gdk_display_get_monitors(gdk_display_get_default()), 0));
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    g_object_unref(monitor);
    auto reached = [&](double seconds) {
        return RunUntil([&] { return pointer->inside; }, seconds);
    };
    // Pinned to the top left of the monitor, then moved to its middle, the pointer lands on a
    // maximised window, or a window or dialog the compositor centred.
    pointer->inside = false;
    Call("NotifyPointerMotionRelative", g_variant_new("(dd)", -100000.0, -100000.0));
    Call("NotifyPointerMotionRelative", g_variant_new("(dd)", area.width / 2.0, area.height / 2.0));
    if (reached(5))
        return true;
    // Anywhere else, the pointer sweeps the monitor row by row until the window sees it.
    const int step = 48;
    Call("NotifyPointerMotionRelative", g_variant_new("(dd)", -100000.0, -100000.0));
    for (int y = step / 2; y < area.height; y += step) {
        for (int x = 0; x < area.width; x += step) {
            Call("NotifyPointerMotionRelative", g_variant_new("(dd)", double(step), 0.0));
            if (reached(0.05))
                return true;
        }
        Call("NotifyPointerMotionRelative", g_variant_new("(dd)", -100000.0, double(step)));
    }
    return reached(3);
}

void WaylandInput::MoveTo(GtkWidget* widget, double x, double y) {
    SurfacePoint(widget, x, y);
    GtkNative* native = gtk_widget_get_native(widget);
    g_set_weak_pointer(&under_, native);
    Pointer* pointer = Tracked(native);
    // Waits for the window to report the pointer after a move; false when it reports nothing,
    // the pointer being elsewhere than the window last saw it.
    auto moved = [&](double dx, double dy) {
        unsigned before = pointer->reports;
        Call("NotifyPointerMotionRelative", g_variant_new("(dd)", dx, dy));
        return RunUntil([&] { return pointer->reports != before && pointer->inside; }, 5);
    };
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool located = pointer->inside && attempt == 0;
        if (!located)
            located = Locate(pointer);
        // Further rounds make up for a move the window reported in parts.
        for (int round = 0; located && round < 8; ++round) {
            if (std::fabs(pointer->x - x) < 0.5 && std::fabs(pointer->y - y) < 0.5) {
                Settle();
                return;
            }
            located = moved(x - pointer->x, y - pointer->y);
        }
    }
    throw std::runtime_error(std::string("the pointer does not reach the ") +
                             G_OBJECT_TYPE_NAME(native));
}

void WaylandInput::Press(int button) {
    Deliver(under_, &Pointer::presses, 1,
            [&] { Call("NotifyPointerButton", g_variant_new("(ib)", ButtonCode(button), TRUE)); });
}

void WaylandInput::Release(int button) {
    Deliver(under_, &Pointer::releases, 1,
            [&] { Call("NotifyPointerButton", g_variant_new("(ib)", ButtonCode(button), FALSE)); });
}

void WaylandInput::Button(int button, const std::vector<const char*>& modifiers) {
    for (const char* m : modifiers)
        Keysym(gdk_keyval_from_name(m), true);
    if (button == 4 || button == 5) {
        // The wheel is an axis to the compositor: one notch up is a step of -1.
        Deliver(under_, &Pointer::scrolls, 1, [&] {
            Call("NotifyPointerAxisDiscrete", g_variant_new("(ui)", 0u, button == 4 ? -1 : 1));
        });
    } else {
        Press(button);
        Release(button);
    }
    for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m)
        Keysym(gdk_keyval_from_name(*m), false);
    Settle();
}
