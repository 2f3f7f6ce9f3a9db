#pragma once

#include <gdk/gdk.h>

// Key codes and shift states in the form the window's handlers are written against.
using TKeyCode = unsigned short;
constexpr TKeyCode VK_RETURN = 13;

enum TShiftFlag : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
using TShiftState = unsigned;

// Return, keypad Enter and ISO Enter are all VK_RETURN; other keys map to their upper-case
// letter or digit where they have one, and to 0 otherwise.
TKeyCode KeyCodeFromKeyval(guint keyval);
TShiftState ShiftStateFromModifiers(GdkModifierType state);
