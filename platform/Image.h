#pragma once

#include <gtk/gtk.h>

// A picture button: draws its picture at the picture's own size from its top-left corner and
// raises "click" when pressed and released with the primary button, or when an assistive
// technology presses it (its "click" action). It never takes the keyboard focus. Properties:
// "picture" (a resource path of a 32 x 32 PNG; a sibling NAME@2x.png is used on scale-2
// monitors) and "cursor-name" (a CSS cursor name).
G_BEGIN_DECLS
#define T_TYPE_IMAGE (t_image_get_type())
G_DECLARE_FINAL_TYPE(TImage, t_image, T, IMAGE, GtkButton)
G_END_DECLS

struct _TImage {
    GtkButton parent_instance;
    GdkTexture* picture;
    GdkTexture* picture2x;
    int width, height; // in logical pixels, from the 1x picture
};
