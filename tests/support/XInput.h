#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

typedef struct _XDisplay Display;

// Real keyboard and mouse input sent through the X server (XTest), so that events reach the
// window exactly as a user's would.
class XInput {
  public:
    XInput();
    ~XInput();

    // Gives the window the X input focus; there is no window manager to do it.
    void Focus(GtkWindow* window);
    // Presses and releases a key by keysym name ("Return", "KP_Enter", "a"), holding the
    // modifier keysyms listed in modifiers ("Shift_L", "Control_L") around it.
    void Key(const std::string& keysym, const std::vector<const char*>& modifiers = {},
             bool repeatWhileHeld = false);
    // Types text as on a US keyboard: letters, digits and the characters of file names.
    void Type(const std::string& text);
    // Moves the pointer over the widget at (x, y) in its own coordinates, or its centre.
    void MoveTo(GtkWidget* widget, double x = -1, double y = -1);
    void Click(GtkWidget* widget, double x = -1, double y = -1);
    // The same at (x, y) of an X window, which may belong to another program.
    void MoveTo(unsigned long window, int x, int y);
    void Click(unsigned long window, int x, int y);
    // Presses and releases a button where the pointer is, holding the modifier keysyms: 4 and 5
    // turn the wheel up and down, 8 and 9 are the side buttons (back and forward).
    void Button(int button, const std::vector<const char*>& modifiers = {});
    void Press(int button);
    void Release(int button);
    void Sync();

  private:
    Display* display_;
};
