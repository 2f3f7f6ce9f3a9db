/*
 * Turns the default main context one blocking iteration at a time. A 10 ms timeout source makes
 * each iteration return, so the condition and the deadline are checked again.
 */
#include "tests/support/MainLoop.h"

#include <glib.h>

bool RunUntil(const std::function<bool()>& condition, double seconds) {
    gint64 deadline = g_get_monotonic_time() + gint64(seconds * G_USEC_PER_SEC);
    // A steady tick keeps the loop turning when nothing else is pending.
    guint tick = g_timeout_add(
        10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    // A condition already true returns at once, without running the loop.
    bool met = condition();
    while (!met && g_get_monotonic_time() <= deadline) {
        g_main_context_iteration(nullptr, TRUE);
        met = condition();
    }
    g_source_remove(tick);
    return met;
}

void RunFor(double seconds) {
    gint64 deadline = g_get_monotonic_time() + gint64(seconds * G_USEC_PER_SEC);
    // The extra second lets the deadline condition, not the time-out, end the wait.
    RunUntil([&] { return g_get_monotonic_time() >= deadline; }, seconds + 1);
}
