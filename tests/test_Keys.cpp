/*
 * Checks the mapping from toolkit key values and modifier masks to the program's key codes and
 * shift-state bits, one function each.
 */
#include "platform/Keys.h"

#include <gtest/gtest.h>

// Main, keypad and ISO Enter must all map to the one return code.
TEST(KeyCodeFromKeyval, EveryEnterKeyIsReturn) {
    for (guint keyval : {GDK_KEY_Return, GDK_KEY_KP_Enter, GDK_KEY_ISO_Enter})
        EXPECT_EQ(KeyCodeFromKeyval(keyval), VK_RETURN) << keyval;
}

TEST(KeyCodeFromKeyval, LettersAndDigitsAreTheirCapitalOrDigit) {
    EXPECT_EQ(KeyCodeFromKeyval(GDK_KEY_a), 'A');
    EXPECT_EQ(KeyCodeFromKeyval(GDK_KEY_A), 'A');
    EXPECT_EQ(KeyCodeFromKeyval(GDK_KEY_7), '7');
    // Control characters typed with Ctrl never pass for Return.
    EXPECT_EQ(KeyCodeFromKeyval(GDK_KEY_m), 'M');
    // Keys without a mapping give 0.
    EXPECT_EQ(KeyCodeFromKeyval(GDK_KEY_Tab), 0);
}

TEST(ShiftStateFromModifiers, MapsEachModifier) {
    EXPECT_EQ(ShiftStateFromModifiers(GdkModifierType(0)), 0u);
    // Several modifiers combine bitwise into one state.
    EXPECT_EQ(ShiftStateFromModifiers(GdkModifierType(GDK_SHIFT_MASK | GDK_CONTROL_MASK)),
              unsigned(ssShift | ssCtrl));
    EXPECT_EQ(ShiftStateFromModifiers(GDK_ALT_MASK), unsigned(ssAlt));
}
