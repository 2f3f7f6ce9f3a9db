#pragma once

#include "platform/EdgeBrowser.h"

#include <gtk/gtk.h>

#include <string>

// The bytes of a picture file in the format, with the encoders' own settings (gdk-pixbuf's JPEG
// quality is 75). An opaque picture, as a page's is, makes an RGB file; a PNG of a picture with
// transparency keeps its alpha. Null on failure, with reason in the encoder's words. Safe on any
// thread.
GBytes* EncodePicture(GdkTexture* picture, TPreviewFormat format, std::string& reason);
