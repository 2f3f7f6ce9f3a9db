#pragma once

#include <gtk/gtk.h>

// A slider that keyboard focus reaches by a click but not by Tab when "tab-stop" is false.
G_BEGIN_DECLS
#define T_TYPE_TRACK_BAR (t_track_bar_get_type())
G_DECLARE_FINAL_TYPE(TTrackBar, t_track_bar, T, TRACK_BAR, GtkScale)
G_END_DECLS

struct _TTrackBar {
    GtkScale parent_instance;
    gboolean tab_stop;
};

int Position(TTrackBar* trackBar);
