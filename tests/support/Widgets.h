#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

// The first widget, the root itself or one below it in depth-first order, that matches, or null.
GtkWidget* FindWidget(GtkWidget* root, const std::function<bool(GtkWidget*)>& matches);
// Whether the widget is a button whose label reads exactly so; a button without one never is.
bool IsButtonLabelled(GtkWidget* widget, const std::string& label);
// Whether the widget is a label that reads exactly so.
bool IsLabelReading(GtkWidget* widget, const std::string& text);
// The button with that label in the widget, or null.
GtkWidget* FindButton(GtkWidget* root, const std::string& label);
// The label that reads exactly so in the widget, shown or not, or null.
GtkWidget* FindLabel(GtkWidget* root, const std::string& text);

// A widget as the screen shows it, drawn by its window's renderer: four bytes a pixel, blue,
// green, red and alpha, row after row.
struct DrawnPixels {
    int width = 0, height = 0;
    std::vector<guchar> bytes;

    const guchar* At(int x, int y) const { return &bytes[(size_t(y) * width + x) * 4]; }
};

// The widget's pixels; none while it has nothing drawn.
DrawnPixels Drawn(GtkWidget* widget);
