#include "tests/support/XInput.h"

#include "tests/support/MainLoop.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/x11/gdkx.h>

#include <map>
#include <stdexcept>
#include <vector>

XInput::XInput() : display_(XOpenDisplay(nullptr)) {
    if (!display_)
        throw std::runtime_error("no X display");
}

XInput::~XInput() { XCloseDisplay(display_); }

// The X window of a window or of a popover, such as a menu.
static Window XidOf(GtkNative* native) {
    return gdk_x11_surface_get_xid(gtk_native_get_surface(native));
}

void XInput::Sync() {
    XSync(display_, False);
    RunFor(0.05);
}

void XInput::Focus(GtkWindow* window) {
    RunUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(window)); });
    XSetInputFocus(display_, XidOf(GTK_NATIVE(window)), RevertToParent, CurrentTime);
    Sync();
    RunUntil([&] { return gtk_window_is_active(window); }, 5);
}

static KeyCode CodeOf(Display* display, const char* keysym) {
    KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysym));
    if (!code)
        throw std::runtime_error(std::string("no key for ") + keysym);
    return code;
}

void XInput::Key(const std::string& keysym, const std::vector<const char*>& modifiers,
                 bool repeatWhileHeld) {
    auto code = [&](const char* name) { return CodeOf(display_, name); };
    for (const char* m : modifiers)
        XTestFakeKeyEvent(display_, code(m), True, 0);
    XTestFakeKeyEvent(display_, code(keysym.c_str()), True, 0);
    if (repeatWhileHeld) {
        // Auto-repeat as the server does it: further presses without a release.
        for (int i = 0; i < 2; ++i)
            XTestFakeKeyEvent(display_, code(keysym.c_str()), True, 0);
    }
    XTestFakeKeyEvent(display_, code(keysym.c_str()), False, 0);
    for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m)
        XTestFakeKeyEvent(display_, code(*m), False, 0);
    Sync();
}

void XInput::Type(const std::string& text) {
    static const std::map<char, std::pair<const char*, bool>> symbols = {
        {'.', {"period", false}},  {'-', {"minus", false}}, {'_', {"minus", true}},
        {' ', {"space", false}},   {'/', {"slash", false}}, {'~', {"grave", true}},
        {',', {"comma", false}},   {'+', {"equal", true}},  {'=', {"equal", false}},
        {':', {"semicolon", true}}};
    KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
    for (char c : text) {
        std::string name(1, c);
        bool shifted = g_ascii_isupper(c);
        if (auto symbol = symbols.find(c); symbol != symbols.end()) {
            name = symbol->second.first;
            shifted = symbol->second.second;
        } else if (!g_ascii_isalnum(c)) {
            throw std::runtime_error("cannot type " + name);
        }
        KeyCode key = XKeysymToKeycode(display_, XStringToKeysym(name.c_str()));
        if (shifted)
            XTestFakeKeyEvent(display_, shift, True, 0);
        XTestFakeKeyEvent(display_, key, True, 0);
        XTestFakeKeyEvent(display_, key, False, 0);
        if (shifted)
            XTestFakeKeyEvent(display_, shift, False, 0);
    }
    Sync();
}

void XInput::MoveTo(GtkWidget* widget, double x, double y) {
    SurfacePoint(widget, x, y);
    MoveTo(XidOf(gtk_widget_get_native(widget)), int(x), int(y));
}

void XInput::MoveTo(unsigned long window, int x, int y) {
    int rootX = 0, rootY = 0;
    Window child;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), x, y, &rootX, &rootY,
                          &child);
    XTestFakeMotionEvent(display_, -1, rootX, rootY, 0);
    Sync();
}

void XInput::Button(int button, const std::vector<const char*>& modifiers) {
    for (const char* m : modifiers)
        XTestFakeKeyEvent(display_, CodeOf(display_, m), True, 0);
    XTestFakeButtonEvent(display_, button, True, 0);
    XTestFakeButtonEvent(display_, button, False, 0);
    for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m)
        XTestFakeKeyEvent(display_, CodeOf(display_, *m), False, 0);
    Sync();
}

void XInput::Press(int button) {
    XTestFakeButtonEvent(display_, button, True, 0);
    Sync();
}

void XInput::Release(int button) {
    XTestFakeButtonEvent(display_, button, False, 0);
    Sync();
}

void XInput::Click(GtkWidget* widget, double x, double y) {
    MoveTo(widget, x, y);
    Press(1);
    Release(1);
}

void XInput::Click(unsigned long window, int x, int y) {
    MoveTo(window, x, y);
    Press(1);
    Release(1);
}
