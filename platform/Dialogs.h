#pragma once

#include <gtk/gtk.h>

#include <string>

// A modal message box captioned with the application title. It returns at once; the box stays
// until it is answered.
void MessageBox(const std::string& text, GtkMessageType type);
