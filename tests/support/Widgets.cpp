/*
 * Test helpers that find widgets in a tree by a test and read back what a widget draws. FindButton
 * and FindLabel pass their own matcher to FindWidget, which tries the root before its children.
 * Drawn captures the widget into a snapshot through a paintable, renders that with the window's
 * renderer into a texture and copies the texture into a plain byte buffer.
 */
#include "tests/support/Widgets.h"

GtkWidget* FindWidget(GtkWidget* root, const std::function<bool(GtkWidget*)>& matches) {
    if (matches(root))
        return root;
    // Children are tried in order and each subtree is searched fully before the next sibling, so
    // the first match in an earlier subtree wins.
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
    // A button with no label gives null, which must not be compared with the std::string.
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

DrawnPixels Drawn(GtkWidget* widget) {
    DrawnPixels drawn;
    int width = gtk_widget_get_width(widget), height = gtk_widget_get_height(widget);
    GdkPaintable* paintable = gtk_widget_paintable_new(widget);
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable, snapshot, width, height);
    g_object_unref(paintable);
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    // With nothing drawn the result stays 0 by 0 with no bytes; the snapshot is already freed and
    // the paintable released, so nothing is held.
    if (!node)
        return drawn;
    GskRenderer* renderer = gtk_native_get_renderer(gtk_widget_get_native(widget));
    graphene_rect_t area = GRAPHENE_RECT_INIT(0, 0, float(width), float(height));
    GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &area);
    gsk_render_node_unref(node);
    // The size is taken from the texture rather than the widget, so the buffer matches whatever
    // the renderer produced.
    drawn.width = gdk_texture_get_width(texture);
    drawn.height = gdk_texture_get_height(texture);
    drawn.bytes.resize(size_t(drawn.width) * drawn.height * 4);
    // The stride is width times four, so rows are packed with no padding, which is what
    // DrawnPixels::At indexes.
    gdk_texture_download(texture, drawn.bytes.data(), size_t(drawn.width) * 4);
    g_object_unref(texture);
    return drawn;
}
