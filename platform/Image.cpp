/*
 * A GTK button subclass that shows nothing but a resource picture at its own size, and raises its
 * own "click" signal whenever the button's "clicked" fires. Setting "picture" loads a 1x texture
 * and an optional @2x sibling, takes width and height from the 1x one and queues a resize. measure
 * reports that size, and snapshot draws whichever texture suits the monitor's scale into it. The
 * instance owns both textures and releases them on each new picture and in dispose.
 */
#include "platform/Image.h"

#include "platform/Signals.h"

#include <string>

G_DEFINE_TYPE(TImage, t_image, GTK_TYPE_BUTTON)

enum { PROP_PICTURE = 1, PROP_CURSOR_NAME, N_PROPS };
enum { SIGNAL_CLICK, N_SIGNALS };
// Filled once by class_init; OnClicked reads the id from here to emit "click".
static guint signals[N_SIGNALS];

// A missing resource gives null rather than a texture, so an absent file, such as a picture with
// no 2x sibling, simply counts as no picture.
static GdkTexture* LoadTexture(const std::string& path) {
    if (!g_resources_get_info(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr, nullptr,
                              nullptr))
        return nullptr;
    return gdk_texture_new_from_resource(path.c_str());
}

// Replaces both textures. A null or empty path leaves no picture and a 0 x 0 size.
static void SetPicture(TImage* self, const char* path) {
    g_clear_object(&self->picture);
    g_clear_object(&self->picture2x);
    self->width = self->height = 0;
    if (path && *path) {
        std::string one(path);
        self->picture = LoadTexture(one);
        auto dot = one.rfind('.');
        if (dot != std::string::npos)
            self->picture2x = LoadTexture(one.substr(0, dot) + "@2x" + one.substr(dot));
    }
    // The size comes from the 1x texture only, so with no 1x texture the widget measures 0 x 0.
    if (self->picture) {
        self->width = gdk_texture_get_width(self->picture);
        self->height = gdk_texture_get_height(self->picture);
    }
    // measure reads width and height, so the layout has to be redone after they change.
    gtk_widget_queue_resize(GTK_WIDGET(self));
}

static void t_image_set_property(GObject* object, guint id, const GValue* value, GParamSpec* spec) {
    TImage* self = T_IMAGE(object);
    switch (id) {
    case PROP_PICTURE:
        SetPicture(self, g_value_get_string(value));
        break;
    case PROP_CURSOR_NAME:
        gtk_widget_set_cursor_from_name(GTK_WIDGET(self), g_value_get_string(value));
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
    }
}

// Minimum and natural are both the picture's size, so the layout can neither shrink nor stretch
// the widget. The baseline outputs are left untouched.
static void t_image_measure(GtkWidget* widget, GtkOrientation orientation, int, int* minimum,
                            int* natural, int*, int*) {
    TImage* self = T_IMAGE(widget);
    *minimum = *natural = orientation == GTK_ORIENTATION_HORIZONTAL ? self->width : self->height;
}

static void t_image_snapshot(GtkWidget* widget, GtkSnapshot* snapshot) {
    TImage* self = T_IMAGE(widget);
    // The 2x source fills the same logical box, so at scale 2 every device pixel is drawn
    // from a source pixel instead of an upscaled one.
    GdkTexture* texture = self->picture;
    if (self->picture2x && gtk_widget_get_scale_factor(widget) >= 2)
        texture = self->picture2x;
    if (!texture)
        return;
    // The box is in logical pixels, so a 64 x 64 2x texture is drawn into the same 32 x 32 area as
    // the 1x one.
    graphene_rect_t box = GRAPHENE_RECT_INIT(0, 0, float(self->width), float(self->height));
    gtk_snapshot_append_texture(snapshot, texture, &box);
}

static void OnClicked(TImage* self) { g_signal_emit(self, signals[SIGNAL_CLICK], 0); }

// A button underneath, so that assistive technologies can press it as a mouse does; but the
// picture is all it shows, at its own size, and it never takes the keyboard focus.
static void t_image_init(TImage* self) {
    GtkWidget* widget = GTK_WIDGET(self);
    gtk_widget_set_layout_manager(widget, nullptr); // sized by measure, not by a child
    gtk_widget_set_focusable(widget, FALSE);
    gtk_widget_set_focus_on_click(widget, FALSE);
    // A mouse press and an accessible activation both arrive as "clicked", and OnClicked turns
    // each into this class's "click".
    g_signal_connect(self, "clicked", G_CALLBACK(OnClicked), nullptr);
}

static void t_image_dispose(GObject* object) {
    TImage* self = T_IMAGE(object);
    g_clear_object(&self->picture);
    g_clear_object(&self->picture2x);
    G_OBJECT_CLASS(t_image_parent_class)->dispose(object);
}

static void t_image_class_init(TImageClass* klass) {
    GObjectClass* object_class = G_OBJECT_CLASS(klass);
    GtkWidgetClass* widget_class = GTK_WIDGET_CLASS(klass);
    object_class->set_property = t_image_set_property;
    object_class->dispose = t_image_dispose;
    widget_class->measure = t_image_measure;
    widget_class->snapshot = t_image_snapshot;

    auto flags = GParamFlags(G_PARAM_WRITABLE | G_PARAM_STATIC_STRINGS);
    g_object_class_install_property(
        object_class, PROP_PICTURE,
        g_param_spec_string("picture", nullptr, nullptr, nullptr, flags));
    g_object_class_install_property(
        object_class, PROP_CURSOR_NAME,
        g_param_spec_string("cursor-name", nullptr, nullptr, nullptr, flags));
    signals[SIGNAL_CLICK] = NewSignal(klass, "click");
    gtk_widget_class_set_css_name(widget_class, "picture-button");
    gtk_widget_class_set_accessible_role(widget_class, GTK_ACCESSIBLE_ROLE_BUTTON);
}
