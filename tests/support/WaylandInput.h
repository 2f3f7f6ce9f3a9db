#pragma once

#include "tests/support/Input.h"

#include <gio/gio.h>

#include <functional>

// Real keyboard and mouse input sent through the Wayland compositor's remote desktop service
// (mutter's org.gnome.Mutter.RemoteDesktop), so that events reach the window exactly as a
// user's would. The compositor gives no global window positions: the pointer is placed by
// relative moves, from where the window last saw it.
class WaylandInput : public Input {
  public:
    WaylandInput();
    ~WaylandInput() override;

    // Waits until the compositor has given the window the keyboard, clicking into it if needed.
    void Focus(GtkWindow* window) override;
    void Key(const std::string& keysym, const std::vector<const char*>& modifiers = {},
             bool repeatWhileHeld = false) override;
    void Type(const std::string& text) override;
    void MoveTo(GtkWidget* widget, double x = -1, double y = -1) override;
    void Press(int button) override;
    void Release(int button) override;
    void Button(int button, const std::vector<const char*>& modifiers = {}) override;

    struct Pointer;

  private:
    // Brings the pointer over the window, wherever the compositor put it.
    bool Locate(Pointer* pointer);
    void Call(const char* method, GVariant* parameters);
    void Keysym(unsigned keysym, bool pressed);
    void Settle();
    void Deliver(GtkNative* window, unsigned Pointer::*kind, unsigned count,
                 const std::function<void()>& send);

    // The session belongs to the bus connection that made it and lives as long as the process.
    static const char* session_;
    // The window the pointer was last moved over.
    GtkNative* under_ = nullptr;
};
