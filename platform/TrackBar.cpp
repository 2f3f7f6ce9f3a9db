/*
 * Extends GtkScale with a whole-number position, a "change" signal and a boolean "tab-stop"
 * property. Class init installs the focus override, the property accessors and the signal made by
 * NewSignal. Instance init connects OnValueChanged to the range's value-changed, so both
 * SetPosition and dragging pass through it. OnValueChanged compares the rounded value with the
 * stored position, and only a new one updates position and emits "change".
 */
#include "platform/TrackBar.h"

#include "platform/Signals.h"

#include <climits>
#include <cmath>

G_DEFINE_TYPE(TTrackBar, t_track_bar, GTK_TYPE_SCALE)

enum { PROP_TAB_STOP = 1 };
enum { SIGNAL_CHANGE, N_SIGNALS };
static guint signals[N_SIGNALS];

// std::lround rounds halves away from zero: a value of 2.5 gives 3 and -2.5 gives -3.
int Position(TTrackBar* trackBar) {
    return int(std::lround(gtk_range_get_value(GTK_RANGE(trackBar))));
}

void SetPosition(TTrackBar* trackBar, int position) {
    gtk_range_set_value(GTK_RANGE(trackBar), position);
}

static gboolean t_track_bar_focus(GtkWidget* widget, GtkDirectionType direction) {
    TTrackBar* self = T_TRACK_BAR(widget);
    bool tabbing = direction == GTK_DIR_TAB_FORWARD || direction == GTK_DIR_TAB_BACKWARD;
    // Returning FALSE without chaining up lets GTK move Tab focus past the slider. Arrow and other
    // directions still reach the parent's handler.
    if (tabbing && !self->tab_stop)
        return FALSE;
    return GTK_WIDGET_CLASS(t_track_bar_parent_class)->focus(widget, direction);
}

static void t_track_bar_set_property(GObject* object, guint id, const GValue* value,
                                     GParamSpec* spec) {
    if (id == PROP_TAB_STOP)
        T_TRACK_BAR(object)->tab_stop = g_value_get_boolean(value);
    else
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
}

static void t_track_bar_get_property(GObject* object, guint id, GValue* value, GParamSpec* spec) {
    if (id == PROP_TAB_STOP)
        g_value_set_boolean(value, T_TRACK_BAR(object)->tab_stop);
    else
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
}

// The range reports every value it passes through while dragging, many of them rounding to
// the same position; only a new position is a change.
static void OnValueChanged(TTrackBar* self) {
    int position = Position(self);
    if (position == self->position)
        return;
    self->position = position;
    g_signal_emit(self, signals[SIGNAL_CHANGE], 0);
}

static void t_track_bar_init(TTrackBar* self) {
    self->tab_stop = TRUE;
    // Starting from INT_MIN means the first reported value that rounds to anything other than
    // INT_MIN, 0 included, raises "change".
    self->position = INT_MIN;
    g_signal_connect(self, "value-changed", G_CALLBACK(OnValueChanged), nullptr);
}

static void t_track_bar_class_init(TTrackBarClass* klass) {
    GObjectClass* object_class = G_OBJECT_CLASS(klass);
    object_class->set_property = t_track_bar_set_property;
    object_class->get_property = t_track_bar_get_property;
    GTK_WIDGET_CLASS(klass)->focus = t_track_bar_focus;
    g_object_class_install_property(
        object_class, PROP_TAB_STOP,
        g_param_spec_boolean("tab-stop", nullptr, nullptr, TRUE,
                             GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));
    signals[SIGNAL_CHANGE] = NewSignal(klass, "change");
}
