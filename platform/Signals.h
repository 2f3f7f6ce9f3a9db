#pragma once

#include <glib-object.h>

// Installs on the class a signal that carries nothing but its sender and whose handlers return
// nothing, run in the last stage of emission; its id.
guint NewSignal(gpointer klass, const char* name);
