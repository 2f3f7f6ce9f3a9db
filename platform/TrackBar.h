#pragma once

#include <gtk/gtk.h>

// A slider over whole positions. Keyboard focus reaches it by a click but not by Tab when
// "tab-stop" is false. Signal "change" is raised each time the position, rounded to a whole
// number, actually changes: never for a report of the same position.
G_BEGIN_DECLS
#define T_TYPE_TRACK_BAR (t_track_bar_get_type())
G_DECLARE_FINAL_TYPE(TTrackBar, t_track_bar, T, TRACK_BAR, GtkScale)
G_END_DECLS

struct _TTrackBar {
    GtkScale parent_instance;
    gboolean tab_stop;
    int position; // the last position reported through "change"
};

int Position(TTrackBar* trackBar);
// Moves the slider to a position, kept within its range; a new position raises "change".
void SetPosition(TTrackBar* trackBar, int position);
