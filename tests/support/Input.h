#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

// Real keyboard and mouse input that reaches the window as a user's would, through whichever
// display server GDK opened: the X server (XInput) or the Wayland compositor (WaylandInput).
class Input {
  public:
    virtual ~Input() = default;

    // Makes the window the one that receives keys.
    virtual void Focus(GtkWindow* window) = 0;
    // Presses and releases a key by keysym name ("Return", "KP_Enter", "a"), holding the
    // modifier keysyms listed in modifiers ("Shift_L", "Control_L") around it.
    virtual void Key(const std::string& keysym, const std::vector<const char*>& modifiers = {},
                     bool repeatWhileHeld = false) = 0;
    // Types text as on a US keyboard: letters, digits and the characters of file names.
    virtual void Type(const std::string& text) = 0;
    // Moves the pointer over the widget at (x, y) in its own coordinates, or its centre.
    virtual void MoveTo(GtkWidget* widget, double x = -1, double y = -1) = 0;
    virtual void Click(GtkWidget* widget, double x = -1, double y = -1);
    // Presses or releases a mouse button as X numbers them (1 left, 2 middle, 3 right).
    virtual void Press(int button) = 0;
    virtual void Release(int button) = 0;
    // Presses and releases a button where the pointer is, holding the modifier keysyms: 4 and 5
    // turn the wheel up and down, 8 and 9 are the side buttons (back and forward).
    virtual void Button(int button, const std::vector<const char*>& modifiers = {}) = 0;

    // The input of the display GDK opened.
    static std::unique_ptr<Input> ForDisplay();

  protected:
    // The window of this program that has the keyboard, or null.
    static GtkNative* Active();
    // Waits until the window has drawn what the input so far changed, as a person's hand is
    // slower than a frame: a widget that a key showed (a bar revealed, say) is then ready for the
    // keys that follow, and a window just shown has its final layout. A window that draws no
    // frame is waited for no longer than a second.
    static void AwaitFrames(GtkNative* window);
    // The widget's point (x, y), or its centre, in the coordinates of its native's surface.
    static void SurfacePoint(GtkWidget* widget, double& x, double& y);
};

// The key, button, wheel and pointer-motion events a window has received.
struct ReceivedEvents {
    unsigned keys = 0, presses = 0, releases = 0, scrolls = 0, motions = 0;
};

// Counts into received, which lives as long as the window, every event the window's surface
// receives, before GTK hands it to any widget.
void CountReceivedEvents(GtkWidget* window, ReceivedEvents* received);
// The button releases of every window of this program: a release goes to whichever window the
// press gave the pointer to (a menu the press opened, say).
unsigned ReleasesAnywhere();
