/*
 * Sends key, button and pointer events through XTest on its own Xlib connection, then runs the
 * GLib main loop until the GTK window has counted them. The counts live on each window as object
 * data, created the first time the window is used. Deliver records a count, runs the sender, syncs
 * with the server and waits for the count to grow by as many events as were sent. MoveTo on a
 * widget records in under_, held weakly, the window under the pointer; Button, Press and Release
 * send to that window, so a MoveTo should come first.
 */
#include "tests/support/XInput.h"

#include "tests/support/MainLoop.h"

// Before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/x11/gdkx.h>

#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

// The key, button and wheel events a window has received, counted on the window itself.
struct XInput::Received : ReceivedEvents {};

namespace {

// Stored under "test-received" and freed with the window. Counting is hooked up only on the first
// call, so events before then are not counted, and later calls return the same counter.
XInput::Received* Tracked(GtkNative* native) {
    GObject* window = G_OBJECT(native);
    if (auto* received = static_cast<XInput::Received*>(g_object_get_data(window, "test-received")))
        return received;
    auto* received = new XInput::Received;
    g_object_set_data_full(window, "test-received", received,
                           [](gpointer r) { delete static_cast<XInput::Received*>(r); });
    CountReceivedEvents(GTK_WIDGET(native), received);
    return received;
}

} // namespace

XInput::XInput() : display_(XOpenDisplay(nullptr)) {
    if (!display_)
        throw std::runtime_error("no X display");
}

XInput::~XInput() {
    g_clear_weak_pointer(&under_);
    XCloseDisplay(display_);
}

void XInput::Deliver(GtkNative* window, unsigned Received::*kind, unsigned count,
                     const std::function<void()>& send) {
    Received* received = window ? Tracked(window) : nullptr;
    // Without a window there is no counter, and only the sending and the sync below happen.
    unsigned before = received ? received->*kind : 0;
    if (window) // a window that a handler closes keeps its count readable
        g_object_ref(window);
    send();
    // Syncing first makes the server handle the fake events before the wait begins.
    Sync();
    if (window) {
        // The count is measured against the earlier value. Example: keys at 3 and Key with one
        // modifier (count 2) waits until keys reaches 5, for at most 5 in RunUntil's unit.
        bool delivered = RunUntil([&] { return received->*kind - before >= count; }, 5);
        // A window that is no longer mapped, for example one closed by a handler, is not failed
        // for missing events.
        if (!delivered && gtk_widget_get_mapped(GTK_WIDGET(window)))
            ADD_FAILURE() << "the " << G_OBJECT_TYPE_NAME(window) << " received "
                          << received->*kind - before << " of " << count << " events sent";
        AwaitFrames(window);
        // Drops the reference taken before sending, once the wait and the frames are done.
        g_object_unref(window);
    }
}

// The X window of a window or of a popover, such as a menu.
static Window XidOf(GtkNative* native) {
    return gdk_x11_surface_get_xid(gtk_native_get_surface(native));
}

// False keeps events already queued on this connection rather than discarding them.
void XInput::Sync() { XSync(display_, False); }

void XInput::Focus(GtkWindow* window) {
    if (!RunUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(window)); }))
        ADD_FAILURE() << "the window never showed";
    // Sets the focus directly on the window's X window, with no window manager involved.
    XSetInputFocus(display_, XidOf(GTK_NATIVE(window)), RevertToParent, CurrentTime);
    Sync();
    // Focus counts only once GTK reports the window as active, not when the server takes the
    // request.
    if (!RunUntil([&] { return gtk_window_is_active(window); }, 5))
        ADD_FAILURE() << "the window never took the focus";
}

static KeyCode CodeOf(Display* display, const char* keysym) {
    // An unknown name or a keysym on no key gives keycode 0, which is turned into an exception
    // instead of being sent.
    KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysym));
    if (!code)
        throw std::runtime_error(std::string("no key for ") + keysym);
    return code;
}

void XInput::Key(const std::string& keysym, const std::vector<const char*>& modifiers,
                 bool repeatWhileHeld) {
    auto code = [&](const char* name) { return CodeOf(display_, name); };
    // The count equals the number of press events sent below. Example: Key("a", {"Control_L"},
    // true) gives 1 + 1 + 2 = 4.
    unsigned count = modifiers.size() + 1 + (repeatWhileHeld ? 2 : 0);
    Deliver(Active(), &Received::keys, count, [&] {
        for (const char* m : modifiers)
            XTestFakeKeyEvent(display_, code(m), True, 0);
        XTestFakeKeyEvent(display_, code(keysym.c_str()), True, 0);
        if (repeatWhileHeld) {
            // Auto-repeat as the server does it: further presses without a release.
            for (int i = 0; i < 2; ++i)
                XTestFakeKeyEvent(display_, code(keysym.c_str()), True, 0);
        }
        XTestFakeKeyEvent(display_, code(keysym.c_str()), False, 0);
        // Modifiers are released in reverse order of pressing, so the first one pressed stays held
        // the longest.
        for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m)
            XTestFakeKeyEvent(display_, code(*m), False, 0);
    });
}

void XInput::Type(const std::string& text) {
    // Each punctuation character maps to a keysym name and to whether Shift is held for it;
    // anything else must be a letter or a digit.
    static const std::map<char, std::pair<const char*, bool>> symbols = {
        {'.', {"period", false}},  {'-', {"minus", false}}, {'_', {"minus", true}},
        {' ', {"space", false}},   {'/', {"slash", false}}, {'~', {"grave", true}},
        {',', {"comma", false}},   {'+', {"equal", true}},  {'=', {"equal", false}},
        {':', {"semicolon", true}}};
    KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
    unsigned count = 0;
    std::vector<std::pair<KeyCode, bool>> keys;
    for (char c : text) {
        // Letters and digits use the character itself as the keysym name, and upper-case letters
        // are shifted.
        std::string name(1, c);
        bool shifted = g_ascii_isupper(c);
        if (auto symbol = symbols.find(c); symbol != symbols.end()) {
            name = symbol->second.first;
            shifted = symbol->second.second;
        } else if (!g_ascii_isalnum(c)) {
            // Throws while the keys are being collected, before any event has been sent.
            throw std::runtime_error("cannot type " + name);
        }
        keys.emplace_back(XKeysymToKeycode(display_, XStringToKeysym(name.c_str())), shifted);
        // A shifted character counts its Shift press as well. Example: "A." counts 2 + 1 = 3.
        count += shifted ? 2 : 1;
    }
    Deliver(Active(), &Received::keys, count, [&] {
        for (auto [key, shifted] : keys) {
            if (shifted)
                XTestFakeKeyEvent(display_, shift, True, 0);
            XTestFakeKeyEvent(display_, key, True, 0);
            XTestFakeKeyEvent(display_, key, False, 0);
            if (shifted)
                XTestFakeKeyEvent(display_, shift, False, 0);
        }
    });
}

// The window learns of the move before anything else is sent, as a hand's move comes before
// its click. Only a pointer that moves gives the window something to learn; one that the window
// does not learn of in time is left to the clicks that follow, which are checked.
void XInput::MoveTo(GtkWidget* widget, double x, double y) {
    GtkNative* native = gtk_widget_get_native(widget);
    AwaitFrames(native);
    SurfacePoint(widget, x, y);
    Window window = XidOf(native), child, root;
    int rootX = 0, rootY = 0, nowX = 0, nowY = 0, winX = 0, winY = 0;
    unsigned mask = 0;
    // Converts the point in the window to root coordinates so that it can be compared with the
    // pointer.
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), int(x), int(y), &rootX,
                          &rootY, &child);
    // The pointer's present position on the root window.
    XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &nowX, &nowY, &winX, &winY,
                  &mask);
    Received* received = Tracked(native);
    unsigned before = received->motions;
    MoveTo(window, int(x), int(y));
    // A pointer already at the target sends no motion, so waiting would only run out the time.
    // Example: pointer at (300, 200) and a target of (300, 200) skips the wait.
    if (nowX != rootX || nowY != rootY)
        RunUntil([&] { return received->motions != before; }, 2);
    // Set after the call above, because that overload always clears under_.
    g_set_weak_pointer(&under_, native);
}

void XInput::MoveTo(unsigned long window, int x, int y) {
    int rootX = 0, rootY = 0;
    Window child;
    // XTest moves the pointer in root coordinates, so the window point is converted first.
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), x, y, &rootX, &rootY,
                          &child);
    XTestFakeMotionEvent(display_, -1, rootX, rootY, 0);
    Sync();
    g_clear_weak_pointer(&under_); // another program's window, unless a widget's says otherwise
}

void XInput::Button(int button, const std::vector<const char*>& modifiers) {
    // The wheel's notches come as scroll events, the other buttons as a press and a release.
    bool wheel = button >= 4 && button <= 7;
    // Without under_, Deliver only sends and syncs, and nothing is checked.
    Deliver(under_, wheel ? &Received::scrolls : &Received::presses, 1, [&] {
        for (const char* m : modifiers)
            XTestFakeKeyEvent(display_, CodeOf(display_, m), True, 0);
        XTestFakeButtonEvent(display_, button, True, 0);
        XTestFakeButtonEvent(display_, button, False, 0);
        for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m)
            XTestFakeKeyEvent(display_, CodeOf(display_, *m), False, 0);
    });
}

void XInput::Press(int button) {
    Deliver(under_, &Received::presses, 1,
            [&] { XTestFakeButtonEvent(display_, button, True, 0); });
}

void XInput::Release(int button) {
    // The release is counted across this program's windows rather than on under_, so it may arrive
    // at any of them.
    unsigned before = ReleasesAnywhere();
    XTestFakeButtonEvent(display_, button, False, 0);
    Sync();
    // under_ is also null before any MoveTo and once its window is finalized, because it is held
    // weakly.
    if (!under_)
        return; // another program's window
    bool delivered = RunUntil([&] { return ReleasesAnywhere() != before; }, 5);
    // under_ is checked again because the window may be finalized while the loop runs, which
    // clears the weak pointer.
    if (!delivered && under_ && gtk_widget_get_mapped(GTK_WIDGET(under_)))
        ADD_FAILURE() << "no window of this program received the button's release";
    if (under_)
        AwaitFrames(under_);
}

void XInput::Click(GtkWidget* widget, double x, double y) {
    MoveTo(widget, x, y);
    Press(1);
    Release(1);
}

void XInput::Click(unsigned long window, int x, int y) {
    // That MoveTo clears under_, so Press only sends and syncs, and Release returns right after
    // its sync.
    MoveTo(window, x, y);
    Press(1);
    Release(1);
}
