#include "tests/support/Widgets.h"

GtkWidget* FindWidget(GtkWidget* root, const std::function<bool(GtkWidget*)>& matches) {
    if (matches(root))
        return root;
    for (GtkWidget* child = gtk_widget_get_first_child(root); child;
         child = gtk_widget_get_next_sibling(child))
        if (GtkWidget* found = FindWidget(child, matches))
            return found;
    return nullptr;
}

bool IsButtonLabelled(GtkWidget* widget, const std::string& label) {
    if (!GTK_IS_BUTTON(widget))
        return false;
    const char* text = gtk_button_get_label(GTK_BUTTON(widget));
    return text && label == text;
}

bool IsLabelReading(GtkWidget* widget, const std::string& text) {
    return GTK_IS_LABEL(widget) && text == gtk_label_get_text(GTK_LABEL(widget));
}

GtkWidget* FindButton(GtkWidget* root, const std::string& label) {
    return FindWidget(root, [&](GtkWidget* widget) { return IsButtonLabelled(widget, label); });
}

GtkWidget* FindLabel(GtkWidget* root, const std::string& text) {
    return FindWidget(root, [&](GtkWidget* widget) { return IsLabelReading(widget, text); });
}
