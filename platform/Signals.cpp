/*
 * Creates signals with no arguments, no return value and no class handler.
 */
#include "platform/Signals.h"

guint NewSignal(gpointer klass, const char* name) {
    return g_signal_new(name, G_TYPE_FROM_CLASS(klass), G_SIGNAL_RUN_LAST, 0, nullptr, nullptr,
                        nullptr, G_TYPE_NONE, 0);
}
