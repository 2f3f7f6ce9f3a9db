#pragma once

#include <gtk/gtk.h>

#include <string>

// A modal message box captioned with the application title; returns when it is dismissed.
void MessageBox(const std::string& text, GtkMessageType type);
