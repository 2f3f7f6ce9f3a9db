/*
 * Asks mutter's DisplayConfig service on the session bus for its current state. It finds the first
 * monitor's current mode and whether that mode lists the requested scale. If so, it applies a
 * layout with only that monitor at that scale. Success also needs GDK's first monitor to report
 * that scale factor within RunUntil's default 15 seconds.
 */
#include "tests/support/Monitor.h"

#include "tests/support/MainLoop.h"

#include <gtk/gtk.h>

#include <string>

bool SetMonitorScale(int scale) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    // There is no session bus to reach, so nothing can be asked.
    if (!bus)
        return false;
    auto call = [&](const char* method, GVariant* parameters) {
        return g_dbus_connection_call_sync(bus, "org.gnome.Mutter.DisplayConfig",
                                           "/org/gnome/Mutter/DisplayConfig",
                                           "org.gnome.Mutter.DisplayConfig", method, parameters,
                                           nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    };
    GVariant* state = call("GetCurrentState", nullptr);
    if (!state) {
        g_object_unref(bus);
        return false;
    }
    // The first monitor and its current mode: serial, monitors ((connector, ...), modes, ...).
    guint32 serial = 0;
    GVariant* monitors = nullptr;
    // The serial is sent back in ApplyMonitorsConfig, so the request refers to this state.
    g_variant_get(state, "(u@a((ssss)a(siiddada{sv})a{sv})@a(iiduba(ssss)a{sv})a{sv})", &serial,
                  &monitors, nullptr, nullptr);
    std::string connector, mode;
    bool offered = false;
    // With no monitors listed, offered stays false and nothing is applied.
    if (g_variant_n_children(monitors) > 0) {
        GVariant* monitor = g_variant_get_child_value(monitors, 0);
        const char* name = nullptr;
        GVariant* modes = nullptr;
        // The &s format borrows the string from the variant, so the name is copied into connector
        // before monitor is unreferenced.
        g_variant_get(monitor, "((&ssss)@a(siiddada{sv})@a{sv})", &name, nullptr, nullptr, nullptr,
                      &modes, nullptr);
        connector = name;
        for (gsize i = 0; i < g_variant_n_children(modes); ++i) {
            GVariant* entry = g_variant_get_child_value(modes, i);
            const char* id = nullptr;
            GVariant *scales = nullptr, *properties = nullptr;
            g_variant_get(entry, "(&siidd@ad@a{sv})", &id, nullptr, nullptr, nullptr, nullptr,
                          &scales, &properties);
            gboolean current = FALSE;
            // A mode without "is-current" leaves current FALSE and is skipped.
            g_variant_lookup(properties, "is-current", "b", &current);
            if (current) {
                mode = id;
                gsize count = 0;
                const double* offeredScales =
                    static_cast<const double*>(g_variant_get_fixed_array(scales, &count, 8));
                for (gsize s = 0; s < count; ++s)
                    offered = offered || offeredScales[s] == scale;
            }
            g_variant_unref(scales);
            g_variant_unref(properties);
            g_variant_unref(entry);
        }
        g_variant_unref(modes);
        g_variant_unref(monitor);
    }
    g_variant_unref(monitors);
    g_variant_unref(state);
    bool applied = false;
    if (offered) {
        // Method 1 applies the layout until the compositor ends, asking nobody to confirm it.
        GVariant* reply =
            call("ApplyMonitorsConfig",
                 g_variant_new_parsed("(%u, uint32 1, [(0, 0, %d, uint32 0, true, [(%s, %s, "
                                      "@a{sv} {})])], @a{sv} {})",
                                      serial, double(scale), connector.c_str(), mode.c_str()));
        applied = reply != nullptr;
        if (reply)
            g_variant_unref(reply);
    }
    g_object_unref(bus);
    GListModel* screens = gdk_display_get_monitors(gdk_display_get_default());
    // When nothing was applied, && skips the wait.
    return applied && RunUntil([&] {
               // g_list_model_get_item returns a new reference, or null when the list is empty.
               GdkMonitor* first = GDK_MONITOR(g_list_model_get_item(screens, 0));
               bool seen = first && gdk_monitor_get_scale_factor(first) == scale;
               if (first)
                   g_object_unref(first);
               return seen;
           });
}
