/*
 * Translates GDK key values and modifier masks into the key codes and shift flags that the
 * window's handlers use.
 */
#include "platform/Keys.h"

TKeyCode KeyCodeFromKeyval(guint keyval) {
    switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
        return VK_RETURN;
    default:
        break;
    }
    // Upper-casing folds letters, so keyval "a" gives 'A', which is 65. Keys such as F1 give 0.
    guint upper = gdk_keyval_to_upper(keyval);
    if ((upper >= 'A' && upper <= 'Z') || (upper >= '0' && upper <= '9'))
        return static_cast<TKeyCode>(upper);
    return 0;
}

TShiftState ShiftStateFromModifiers(GdkModifierType state) {
    TShiftState shift = 0;
    if (state & GDK_SHIFT_MASK)
        shift |= ssShift;
    if (state & GDK_ALT_MASK)
        shift |= ssAlt;
    if (state & GDK_CONTROL_MASK)
        shift |= ssCtrl;
    return shift;
}
