#pragma once

#include "tests/support/Input.h"

#include <functional>

typedef struct _XDisplay Display;

// Real keyboard and mouse input sent through the X server (XTest), so that events reach the
// window exactly as a user's would.
class XInput : public Input {
  public:
    XInput();
    ~XInput() override;

    // Gives the window the X input focus; there is no window manager to do it.
    void Focus(GtkWindow* window) override;
    void Key(const std::string& keysym, const std::vector<const char*>& modifiers = {},
             bool repeatWhileHeld = false) override;
    void Type(const std::string& text) override;
    void MoveTo(GtkWidget* widget, double x = -1, double y = -1) override;
    void Click(GtkWidget* widget, double x = -1, double y = -1) override;
    // The same at (x, y) of an X window, which may belong to another program.
    void MoveTo(unsigned long window, int x, int y);
    void Click(unsigned long window, int x, int y);
    void Button(int button, const std::vector<const char*>& modifiers = {}) override;
    void Press(int button) override;
    void Release(int button) override;
    // Waits until the X server has handled what was sent.
    void Sync();

    struct Received;

  private:
    // Sends events and waits until the window has received as many of them as were sent: a
    // window still shown that does not receive them fails the test. Without a window of this
    // program to receive them (another program's), only the X server is waited for.
    void Deliver(GtkNative* window, unsigned Received::*kind, unsigned count,
                 const std::function<void()>& send);

    Display* display_;
    GtkNative* under_ = nullptr; // the window the pointer was last moved over, held weakly
};
